; MMC3 fixture: the A12 scanline counter under the arrangements games use and the ones that
; catch a wrong count. Every 8 frames the next of eight $2000/$2001 settings: background $0000
; and sprites $1000, the reverse, 8x16 sprites (odd and even tiles, so slots alternate the
; pattern tables) over either background table, both tables at $1000, both at $0000, sprites
; alone and the background alone (with 8x16 sprites). Each frame the NMI sets the first IRQ 20-51
; lines down; the IRQ handler then, mid-line: acknowledges ($E000), moves the scroll, swaps a
; CHR bank, on odd-numbered pairs of frames turns rendering off, points v at $1000 and back
; (A12 rises with rendering off) and on again, and reloads the counter ($C000/$C001/$E001) for
; two more IRQs, the second with a latch change and no reload. The main loop reads $2002 now
; and then and rewrites the latch at a position that drifts through the frame.

.segment "HEADER"
    .byte "NES", $1A, 2, 1, $40, $00, 0, 0, 0, 0, 0, 0, 0, 0

PPUCTRL   = $2000
PPUMASK   = $2001
PPUSTATUS = $2002
OAMADDR   = $2003
PPUSCROLL = $2005
PPUADDR   = $2006
PPUDATA   = $2007
OAMDMA    = $4014
OAM       = $0200

.segment "ZEROPAGE"
frame:     .res 1
ctrl:      .res 1
mask:      .res 1
phase:     .res 1
irqs:      .res 1
seed:      .res 1
spin:      .res 2
ptr:       .res 2

.segment "FILLER"
    .res $2000, $00
    .res $2000, $01
    .res $2000, $02

.segment "CODE"
reset:
    sei
    cld
    ldx #$40
    stx $4017
    ldx #$FF
    txs
    inx
    stx PPUCTRL
    stx PPUMASK
    stx $E000           ; no IRQ yet
    txa
@zp:
    sta $00,x
    inx
    bne @zp
@v1: bit PPUSTATUS
    bpl @v1
@v2: bit PPUSTATUS
    bpl @v2

    ; CHR: 2 KB banks 0 and 2 at $0000, 1 KB banks 4-7 at $1000; PRG 0 and 1 at $8000/$A000.
    ldx #0
@banks:
    stx $8000
    lda bank_init,x
    sta $8001
    inx
    cpx #8
    bne @banks
    lda #0
    sta $A000           ; vertical mirroring
    lda #$80
    sta $A001           ; PRG RAM on

    ; Nametables 0 and 1: tile = position * 1 and * 3 (attribute bytes included).
    lda #$20
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldy #8
    ldx #0
@nt:
    txa
    cpy #5
    bcs @first
    sta ptr
    asl a
    clc
    adc ptr
@first:
    sta PPUDATA
    inx
    bne @nt
    dey
    bne @nt

    lda #$3F
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldx #0
@pal:
    lda palette,x
    sta PPUDATA
    inx
    cpx #32
    bne @pal

    ; 64 sprites from a small generator: Y, tile, attributes (priority and flips), X.
    lda #$5A
    sta seed
    ldx #0
@oam:
    jsr random
    and #$EF
    sta OAM,x
    jsr random
    sta OAM+1,x
    jsr random
    and #$E3
    sta OAM+2,x
    jsr random
    sta OAM+3,x
    inx
    inx
    inx
    inx
    bne @oam

    bit PPUSTATUS
    lda #$88
    sta ctrl
    sta PPUCTRL         ; NMI on
    cli
main:
    inc spin
    bne @same
    inc spin+1
@same:
    lda spin
    and #$3F
    bne main
    bit PPUSTATUS
    lda spin+1
    and #$07
    bne main
    ; The latch rewritten wherever this falls in the frame.
    lda frame
    and #$0F
    ora #$10
    sta $C000
    jmp main

random:
    lda seed
    asl a
    bcc @no
    eor #$1D
@no:
    sta seed
    rts

nmi:
    pha
    txa
    pha
    lda #0
    sta OAMADDR
    lda #>OAM
    sta OAMDMA
    ; The $2000 and $2001 settings of this group of 8 frames.
    lda frame
    lsr a
    lsr a
    lsr a
    and #7
    tax
    lda ctrl_table,x
    sta ctrl
    sta PPUCTRL
    lda mask_table,x
    sta mask
    sta PPUMASK
    lda frame
    sta PPUSCROLL
    lda #0
    sta PPUSCROLL
    ; First IRQ 20-51 lines down.
    lda frame
    and #31
    clc
    adc #20
    sta $C000
    sta $C001
    sta $E001
    lda #0
    sta phase
    inc frame
    ; Sprites move down one line a frame.
    ldx #0
@move:
    inc OAM,x
    inx
    inx
    inx
    inx
    bne @move
    pla
    tax
    pla
    rti

irq:
    pha
    txa
    pha
    sta $E000
    inc irqs
    inc phase
    ldx phase
    cpx #1
    bne @second
    lda frame
    asl a
    sta PPUSCROLL
    sta PPUSCROLL
    lda #2
    sta $8000
    lda #7
    sta $8001           ; $1000-$13FF from CHR page 7
    lda frame
    and #2
    beq @on
    lda #$00
    sta PPUMASK         ; rendering off mid-line
    lda #$10
    sta PPUADDR
    lda #$00
    sta PPUADDR         ; v (and A12) at $1000
    ldx #6
@wait:
    dex
    bne @wait
    lda #$20
    sta PPUADDR
    lda #$00
    sta PPUADDR
    lda mask
    sta PPUMASK         ; and on again
@on:
    lda #8
    sta $C000
    sta $C001
    sta $E001
    jmp @done
@second:
    cpx #2
    bne @third
    lda #2
    sta $8000
    lda #4
    sta $8001
    lda ctrl
    eor #$18
    sta PPUCTRL         ; both pattern tables swapped mid-frame
    lda #5
    sta $C000           ; latch only: the count runs on from 0 to the new latch
    sta $E001
    jmp @done
@third:
    lda ctrl
    sta PPUCTRL
@done:
    pla
    tax
    pla
    rti

.segment "RODATA"
bank_init:
    .byte 0, 2, 4, 5, 6, 7, 0, 1
ctrl_table:
    .byte $88, $90, $A0, $B0, $98, $80, $88, $B0
mask_table:
    .byte $1E, $1E, $1E, $1E, $1E, $1E, $16, $0A
palette:
    .byte $0F, $16, $27, $30, $0F, $1A, $2A, $3A, $0F, $12, $22, $32, $0F, $04, $14, $24
    .byte $0F, $06, $17, $28, $0F, $0A, $1B, $2C, $0F, $02, $13, $24, $0F, $08, $19, $3A

.segment "VECTORS"
    .word nmi, reset, irq

.segment "CHARS"
.repeat 512, t
    .repeat 8, r
        .byte <(t * 7 + r * 13)
    .endrepeat
    .repeat 8, r
        .byte <(t ^ (r * 37))
    .endrepeat
.endrepeat
