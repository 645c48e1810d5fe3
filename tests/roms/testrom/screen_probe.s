; Harness fixture, blargg's $6000 protocol on a board without RAM there: the image probes $6000,
; finds no RAM, and prints its result only on screen, on the second nametable of its vertical
; mirroring ($2400), then stops in its final loop. No signature is ever written, so the
; harness must judge the screen: a pass.

.segment "HEADER"
    .byte "NES", $1A, 1, 1, $01, $00, 0, 0, 0, 0, 0, 0, 0, 0

.segment "CODE"
reset:
    sei
    cld
    ldx #$FF
    txs
    lda #0
    sta $2000
    sta $2001
    bit $2002
:   bit $2002
    bpl :-
:   bit $2002
    bpl :-
    lda #$A5            ; is there RAM at $6000?
    sta $6000
    lda $6000
    cmp #$A5
    beq forever         ; (there is none on this board)
    lda #$24            ; the text goes to $2400 + 5 rows + 2
    sta $2006
    lda #$A2
    sta $2006
    ldx #0
:   lda text,x
    beq :+
    sta $2007
    inx
    bne :-
:   sei
    lda #0
    sta $2000
forever:
    jmp forever

text:
    .byte "All 2 tests passed", 0

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
