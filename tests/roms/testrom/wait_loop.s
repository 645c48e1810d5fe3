; Harness fixture, the older framework's zero-page protocol: the result byte $F8 holds 2 while
; the test waits 30 frames in a jump-to-self that its NMI handler leaves, then 1 in the final
; loop (IRQs masked, NMI off). The wait loop is not the end: the harness must call it a pass.

.segment "HEADER"
    .byte "NES", $1A, 1, 1, $01, $00, 0, 0, 0, 0, 0, 0, 0, 0

result = $F8
frames = $10

.segment "CODE"
reset:
    sei
    cld
    ldx #$FF
    txs
    lda #0
    sta $2000
    sta $2001
    sta frames
    bit $2002
:   bit $2002           ; two vertical blanks: the picture processor is up
    bpl :-
:   bit $2002
    bpl :-
    lda #2              ; sub-test 2 is running
    sta result
    lda #$80            ; NMI on
    sta $2000
wait:
    jmp wait            ; the NMI handler leaves it after 30 frames
done:
    lda #1
    sta result
    sei
    lda #0
    sta $2000
forever:
    jmp forever

nmi:
    inc frames
    lda frames
    cmp #30
    bcc :+
    tsx                 ; return to done instead of the wait loop
    lda #<done
    sta $0102,x
    lda #>done
    sta $0103,x
:   rti

irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
