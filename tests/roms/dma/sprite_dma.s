; Sprite DMA in the places games and edge cases put it, one arrangement a frame (frame bits):
; bit 0 adds a cycle before the DMA (odd or even start); bits 1-2: 0 early in vertical blank
; from RAM, 1 early from PRG ROM, 2 late in vertical blank so that it runs into the pre-render
; line, 3 in the visible lines with rendering off (from the main loop); bit 3 plays a looping
; DMC sample (its fetches fall inside the DMA); bit 4 keeps rendering off in vertical blank too.
; The sprite page changes every frame and holds zero bytes (open-bus decay). The OAM address
; at the DMA's start is frame bits 0-1 (so the attribute bytes' unused bits fall on other page
; bytes), later the sweep's pass count.
;
; From frame 64 on, a sweep: rendering off, the sample playing at the fastest rate, sprite DMA
; after sprite DMA from RAM or ROM with runs of reads of RAM, ROM and registers ($2002, $4016,
; $2007) between them whose lengths change every pass, so that the sample fetches fall at every
; position inside a sprite DMA and under every kind of read, on odd and even cycles. Frame bit
; 3 lets the sample end with its IRQ (the handler restarts it) instead of looping; the frame
; IRQ is on as well.

.segment "HEADER"
    .byte "NES", $1A, 2, 1, $01, $00, 0, 0, 0, 0, 0, 0, 0, 0

.segment "ZEROPAGE"
frames:  .res 1
mode:    .res 1
pending: .res 1
sweep_on: .res 1
pass:    .res 1

.segment "CODE"
reset:
    sei
    cld
    ldx #$FF
    txs
    lda #$40
    sta $4017
    lda #0
    sta $2000
    sta $2001
    sta $4010
    sta $4015
    tax
@zp:
    sta $00,x
    inx
    bne @zp
@clear:
    txa
    and #$0F
    sta $0200,x
    inx
    bne @clear
    bit $2002
@v1:
    bit $2002
    bpl @v1
@v2:
    bit $2002
    bpl @v2
    lda #$4F            ; DMC: loop, fastest rate
    sta $4010
    lda #$00            ; sample at $C000
    sta $4012
    lda #$01            ; 17 bytes
    sta $4013
    lda #$80
    sta $2000
main:
    lda frames
    cmp #64
    bcc @wait
    jmp sweep
@wait:
    lda pending
    beq main
    lda #0
    sta pending
    ldy #3              ; well into the visible lines
    ldx #40
    jsr delay
    lda frames
    lsr a
    bcc @even
@even:
    lda frames
    and #$03
    sta $2003
    lda #$02
    sta $4014
    jmp main

; About 5 * (X + 256 * (Y - 1)) cycles.
delay:
@l:
    dex
    bne @l
    dey
    bne @l
    rts

nmi:
    pha
    txa
    pha
    tya
    pha
    inc frames
    lda sweep_on
    beq @normal
    jsr sweep_pair
    jmp @done
@normal:
    ldx frames
    inc $0200,x         ; the page changes every frame
    lda frames
    lsr a
    and #$03
    sta mode
    lda frames
    and #$08
    beq @dmc_off
    lda #$10
@dmc_off:
    sta $4015
    lda frames
    and #$10
    bne @off
    lda mode
    cmp #3
    beq @off
    lda #$18
    bne @show
@off:
    lda #0
@show:
    sta $2001
    lda mode
    cmp #3
    bne @in_vblank
    inc pending
    jmp @done
@in_vblank:
    cmp #2
    bne @early
    lda frames
    and #$07
    asl a
    asl a
    adc #164
    tax
    ldy #2
    jsr delay
@early:
    lda frames
    lsr a
    bcc @even
@even:
    lda mode
    beq @ram
    lda #$E0            ; PRG ROM (this code)
    bne @go
@ram:
    lda #$02
@go:
    pha
    lda frames
    and #$03
    sta $2003
    pla
    sta $4014
@done:
    pla
    tay
    pla
    tax
    pla
    rti

sweep:
    lda #1
    sta sweep_on
    lda #0
    sta $2001
    sta $4017           ; frame IRQ on
    lda #$4F
    sta $4010
    lda #$10
    sta $4015
    cli
@pass:
    jsr sweep_dma
    jsr sweep_reads
    jmp @pass

; In vertical blank: two sprite DMAs, each after a run of reads, the first a cycle later on
; odd frames.
sweep_pair:
    lda frames
    lsr a
    bcs @odd
@odd:
    jsr sweep_reads
    jsr sweep_dma
    jsr sweep_reads
    jmp sweep_dma

; A sprite DMA from RAM or ROM (frame bit 2); frame bit 3 lets the sample end with its IRQ.
sweep_dma:
    lda frames
    and #$04
    beq @ram
    lda #$E0
    bne @go
@ram:
    lda #$02
@go:
    ldx pass
    stx $2003
    sta $4014
    lda frames
    and #$08
    beq @loop
    lda #$8F
    bne @set
@loop:
    lda #$4F
@set:
    sta $4010
    rts

; 1 to 16 rounds of reads of RAM, ROM and registers (25 cycles each), one cycle more on odd
; passes; the count changes every pass.
sweep_reads:
    ldx pass
    inc pass
    txa
    and #$0F
    tax
    inx
@reads:
    lda $0300,x
    lda $E000,x
    bit $2002
    lda $4016
    lda $2007
    dex
    bne @reads
    lda pass
    lsr a
    bcs @odd
@odd:
    rts

irq:
    pha
    lda $4015           ; acknowledges the frame IRQ
    lda #$10
    sta $4015           ; acknowledges the sample IRQ and restarts the sample
    pla
    rti

.segment "VECTORS"
    .word nmi, reset, irq
