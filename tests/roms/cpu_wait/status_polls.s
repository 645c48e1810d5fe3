; Register polls of the kinds the run loop may run ahead, each entered at a delay that steps by
; five cycles a frame, so that across frames the read that sees vertical blank lands on every
; dot around the flag's set (the loop's seven cycles are 21 dots), the read on the very dot
; included, which clears the flag and loses the NMI:
; 1. LDA $2002 / BPL, NMI off, rendering off; the open bus holds $1F from a $2003 write and
;    its low bits decay some twenty frames later, in the middle of a wait;
; 2. BIT $2002 / BPL, NMI on (the handler counts);
; 3. LDA $3FFA / AND #$80 / BEQ (a mirror, an immediate mask), NMI on;
; 4. LDX $2002 / BPL with rendering on: sprite 0 hits at line 100 and nine sprites on line 150
;    set the overflow flag, so the polls before each flag must catch up and those after need not;
; 5. LDA $4000 / BNE and LDA $4000 / CMP #$40 / BEQ, waiting for a sample fetch of the DMC
;    (IRQ on, restarted by its handler) to put a zero on the open bus.
; Every poll's last byte goes to $0300 on; RAM $0C holds the phase reached (6 at the end).

.segment "HEADER"
    .byte "NES", $1A, 2, 1, $01, $00, 0, 0, 0, 0, 0, 0, 0, 0

.segment "ZEROPAGE"
count:   .res 1  ; polls logged
nmis:    .res 1
irqs:    .res 1
.res 9
reached: .res 1  ; $0C

.segment "CODE"
; The loops first, at $E000: no branch crosses a page.
poll_lda:
:   lda $2002
    bpl :-
    rts
poll_bit:
:   bit $2002
    bpl :-
    php
    pla
    rts
poll_mirror:
:   lda $3FFA
    and #$80
    beq :-
    rts
poll_ldx:
:   ldx $2002
    bpl :-
    txa
    rts
poll_4000:
:   lda $4000
    bne :-
    rts
poll_4000_cmp:
:   lda $4000
    cmp #$40
    beq :-
    rts

; 5 * (count & 7) + 5 cycles and the call.
vdelay:
    lda count
    and #7
    tax
    inx
:   dex
    bne :-
    rts

log:
    ldx count
    sta $0300,x
    inc count
    rts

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
    sta count
    sta nmis
    sta irqs
    bit $2002
:   bit $2002
    bpl :-
:   bit $2002
    bpl :-

; 1. NMI off, rendering off, open-bus decay on the way: written half a frame after vertical
; blank, so that it decays mid-frame too.
    lda #1
    sta reached
    ldy #12
    ldx #0
:   dex
    bne :-
    dey
    bne :-
    lda #$1F
    sta $2003
    ldy #24
p1: jsr vdelay
    jsr poll_lda
    jsr log
    dey
    bne p1

; 2. NMI on.
    lda #2
    sta reached
    lda #$80
    sta $2000
    ldy #16
p2: jsr vdelay
    jsr poll_bit
    jsr log
    dey
    bne p2

; 3. A mirror and a mask, NMI on.
    lda #3
    sta reached
    ldy #16
p3: jsr vdelay
    jsr poll_mirror
    jsr log
    dey
    bne p3

; 4. Rendering on with sprite 0 hit and overflow, NMI off.
    lda #4
    sta reached
    lda #0
    sta $2000
    jsr poll_lda
    lda #$3F
    sta $2006
    lda #$00
    sta $2006
    ldx #0
:   lda palette,x
    sta $2007
    inx
    cpx #32
    bne :-
    lda #$20
    sta $2006
    lda #$00
    sta $2006
    lda #1
    ldy #4
    ldx #0
:   sta $2007           ; the whole nametable and its attributes: tile 1
    inx
    bne :-
    dey
    bne :-
    ldx #0
:   lda #$F0            ; every sprite below the screen
    sta $0200,x
    inx
    bne :-
    ldx #0
:   lda sprites,x
    sta $0200,x
    inx
    cpx #36
    bne :-
    jsr poll_lda
    lda #0
    sta $2003
    lda #2
    sta $4014
    lda #0
    sta $2005
    sta $2005
    lda #$1E
    sta $2001
    ldy #16
p4: jsr vdelay
    jsr poll_ldx
    jsr log
    dey
    bne p4
    lda #0
    sta $2001

; 5. Sample fetches change the open bus.
    lda #5
    sta reached
    lda #$8F            ; IRQ on, no loop, fastest rate
    sta $4010
    lda #$00            ; sample at $C000: zeros
    sta $4012
    lda #$01            ; 17 bytes
    sta $4013
    lda #$10
    sta $4015
    cli
    ldy #8
p5: jsr vdelay
    jsr poll_4000
    jsr log
    jsr vdelay
    jsr poll_4000_cmp
    jsr log
    dey
    bne p5
    sei
    lda #0
    sta $4015
    sta $4010

    lda #6
    sta reached
done:
    jmp done

nmi:
    inc nmis
    rti

irq:
    pha
    lda #$10            ; acknowledged, the sample restarted
    sta $4015
    inc irqs
    pla
    rti

palette:
    .byte $0F, $16, $27, $30, $0F, $16, $27, $30, $0F, $16, $27, $30, $0F, $16, $27, $30
    .byte $0F, $12, $22, $32, $0F, $12, $22, $32, $0F, $12, $22, $32, $0F, $12, $22, $32

; Sprite 0 over the background at line 100; eight more beside a ninth on line 150.
sprites:
    .byte 99, 1, 0, 60
    .byte 149, 1, 0, 0
    .byte 149, 1, 0, 20
    .byte 149, 1, 0, 40
    .byte 149, 1, 0, 60
    .byte 149, 1, 0, 80
    .byte 149, 1, 0, 100
    .byte 149, 1, 0, 120
    .byte 149, 1, 0, 140

.segment "VECTORS"
    .word nmi, reset, irq

.segment "CHARS"
    .res 16, $00
    .res 8, $FF         ; tile 1: colour 1 everywhere
    .res 8, $00
