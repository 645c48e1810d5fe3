; MMC1 fixture (SUROM, 512 KB): PRG A18 comes from bit 4 of the CHR register that PPU A12
; selects in 4 KB CHR mode. Both halves carry the same code at $C000, so execution goes on
; whichever half is mapped; $8000 shows bank 3 of the half (its first byte: 3 or 19). The
; background is at $0000 and the sprites at $1000, so A12 rises and falls on every rendering
; line. The main loop keeps reading $8000 into a ring of 256 bytes, so the bank seen at each
; read shows in memory; after every 256 reads it sets the CHR registers to differ in bit 4 (PRG
; A18 follows the fetches) or to agree, in turn, at a point that drifts through the frame.

.segment "HEADER"
    .byte "NES", $1A, 32, 0, $10, $00, 0, 0, 0, 0, 0, 0, 0, 0

PPUCTRL   = $2000
PPUMASK   = $2001
PPUSTATUS = $2002
OAMADDR   = $2003
PPUSCROLL = $2005
PPUADDR   = $2006
PPUDATA   = $2007
OAMDMA    = $4014
OAM       = $0200
RING      = $0300

; Five serial writes of A to the register at `reg`.
.macro mmc1_store reg
    .repeat 5
        sta reg
        lsr a
    .endrepeat
.endmacro

.segment "ZEROPAGE"
frame: .res 1
ring:  .res 1
sum:   .res 1
toggles: .res 1
ptr:   .res 2

.segment "BANKS0"
.repeat 15, b
    .byte b
    .res $3FFF, $EA
.endrepeat

.segment "BANKS1"
.repeat 15, b
    .byte b + 16
    .res $3FFF, $EA
.endrepeat

.segment "CODE0"
.scope half0
    .include "mmc1_code.inc"
.endscope
.segment "VEC0"
    .word half0::nmi, half0::reset, half0::irq

.segment "CODE1"
.scope half1
    .include "mmc1_code.inc"
.endscope
.segment "VEC1"
    .word half1::nmi, half1::reset, half1::irq
