; Rendering off with the picture still changing, at a different dot each frame: v pointing
; into the palette (the backdrop shows the entry it points at) and away again, a palette write
; and a $2007 read there, greyscale and emphasis with rendering off, rendering switched on for
; a few lines and off again mid-line, v left in the palette over vertical blank and the
; pre-render line on some frames, the palette rewritten and sprite DMA in vertical blank.

.segment "HEADER"
    .byte "NES", $1A, 2, 1, $00, $00, 0, 0, 0, 0, 0, 0, 0, 0

.segment "ZEROPAGE"
frames:  .res 1
pending: .res 1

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
@clear:
    txa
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
    lda #$80
    sta $2000           ; NMI every frame
main:
    lda pending
    beq main
    lda #0
    sta pending
    lda frames          ; a wait that moves the writes below along the lines
    and #$3F
    tax
    inx
    ldy #2
    jsr delay
    lda #$3F            ; v into the palette: the backdrop is entry frames & $1F
    sta $2006
    lda frames
    and #$1F
    sta $2006
    ldy #6
    ldx #17
    jsr delay
    lda frames          ; a palette write there (v moves on by one)
    eor #$2A
    sta $2007
    ldy #4
    ldx #90
    jsr delay
    lda frames          ; greyscale and emphasis, rendering still off
    and #$E1
    sta $2001
    lda $2007           ; a read in the palette (v moves on again)
    ldy #3
    ldx #33
    jsr delay
    lda #$20            ; v away from the palette
    sta $2006
    lda #$00
    sta $2006
    lda frames
    and #$04
    beq @stay_off
    lda #$1E            ; rendering on for a few lines, then off mid-line
    sta $2001
    lda frames
    and #$3F
    tax
    inx
    ldy #2
    jsr delay
    lda #$00
    sta $2001
@stay_off:
    lda frames
    and #$08
    beq main
    lda #$3F            ; v into the palette until the next frame's vertical blank
    sta $2006
    lda frames
    lsr a
    and #$1F
    sta $2006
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
    bit $2002
    lda #$3F            ; the palette rewritten: entry i = frames + i
    sta $2006
    lda #$00
    sta $2006
    ldx #0
@pal:
    txa
    clc
    adc frames
    and #$3F
    sta $2007
    inx
    cpx #32
    bne @pal
    lda frames
    and #$10
    bne @keep_v         ; some frames start with v still in the palette
    lda #$20
    sta $2006
    lda #$00
    sta $2006
@keep_v:
    lda frames          ; rendering off, emphasis bits from the frame
    and #$E0
    sta $2001
    lda frames
    lsr a
    bcc @no_dma
    lda #$02
    sta $4014
@no_dma:
    inc pending
    pla
    tay
    pla
    tax
    pla
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
