; Register accesses at every distance from the lines' deadlines, for the catch-up schedule:
; a loop whose length changes every pass reads $4015 (frame IRQ acknowledge), $4016, $4017 and
; the open-bus $4000, writes $4011, $4015, the board's PRG bank and RAM
; latch (which the picture processor never sees) and its CHR bank (which it does, mid-frame
; with rendering on every other 16 frames), and polls $2002; the frame counter is restarted
; by a $4017 write at a point that moves every frame, so the frame IRQ lands all over the
; loop; the sample IRQ (17 bytes at the fastest rate) fires a few times a frame; NMI every
; frame, strobing the controller port that the loop reads. The IRQ handler acknowledges the
; sample IRQ through $4010, lets interrupts in again for two instructions (taken again at once
; while the line stays up), then reads $4015 and restarts the sample.
.segment "HEADER"
    .byte "NES", $1A, 2, 1, $00, $50, 0, 0, 0, 0, 0, 0, 0, 0

.segment "ZEROPAGE"
frame:  .res 1
seen:   .res 1
phase:  .res 1
count:  .res 1
chr:    .res 1
irqs:   .res 1
ports:  .res 1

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
    tax
@clr:
    sta $00,x
    inx
    bne @clr
    sta $7EFA
    lda #1
    sta $7EFC
    lda #2
    sta $7EFE
    bit $2002
@v1: bit $2002
    bpl @v1
@v2: bit $2002
    bpl @v2
    lda #$8F            ; sample IRQ on, fastest rate, from $C000, 17 bytes
    sta $4010
    lda #0
    sta $4012
    lda #1
    sta $4013
    lda #$10
    sta $4015
    lda #$80
    sta $2000
    cli
loop:
    lda $4015
    sta $7EFA           ; PRG bank: not seen by the picture processor
    lda $4000           ; open bus
    sta $4011
    lda $4016           ; the port, strobed once a frame: ones after its eight buttons
    and #1
    clc
    adc ports
    sta ports
    lda chr
    sta $7EF0           ; CHR bank: seen while rendering
    clc
    adc #2
    and #6
    sta chr
    ldx phase
@d: dex
    bpl @d
    lda $4017           ; three reads in a row: each clocks the port after the one before
    lda $4017
    lda $4017
    and #1
    clc
    adc ports
    sta ports
    lda phase
    clc
    adc #1
    and #7
    sta phase
    lda #$A3
    sta $7EF8           ; RAM latch
    bit $2002
    lda #$10
    sta $4015
    ; the frame counter restarted once a frame, a little later each frame
    lda frame
    cmp seen
    beq loop
    inc count
    lda count
    cmp frame
    bcc loop
    lda frame
    sta seen
    lda #0
    sta count
    sta $4017
    jmp loop

nmi:
    pha
    lda #1
    sta $4016
    lda #0
    sta $4016
    inc frame
    lda frame
    and #$10
    beq @off
    lda #$0A
@off:
    sta $2001
    lda #0
    sta $2005
    sta $2005
    pla
    rti

irq:
    pha
    lda #$0F            ; the sample IRQ acknowledged by its enable bit
    sta $4010
    lda #$8F
    sta $4010
    cli                 ; taken again at once while a source is still up
    nop
    nop
    sei
    lda $4015
    lda #$10
    sta $4015
    inc irqs
    pla
    rti

.segment "VECTORS"
    .word nmi, reset, irq

.segment "CHARS"
.repeat 8192, i
    .byte <(i * 37 + (i >> 9) * 11)
.endrepeat
