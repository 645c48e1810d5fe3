; Wait loops of every kind the interpreter may run ahead, each left by what ends such loops in
; games: an NMI handler that changes a flag or the return address, the frame IRQ, the DMC IRQ
; with sample DMA stealing cycles during the wait, the MMC3 scanline IRQ (MMC3 build), and
; loops that read registers, write RAM, run from RAM or toggle I. The NMI handler runs OAM DMA
; every frame. Assembled as NROM-256 and, included by wait_loops_mmc3.s, as MMC3 (the IRQ phase then uses the
; board's counter); both end in a jump-to-self that NMIs keep interrupting.

.ifdef MMC3
MAPPER = 4
.else
MAPPER = 0
.endif

.segment "HEADER"
    .byte "NES", $1A, 2, 1, (MAPPER & $0F) << 4 | $01, MAPPER & $F0, 0, 0, 0, 0, 0, 0, 0, 0

.segment "ZEROPAGE"
frames:   .res 1  ; NMIs seen
nmi_at:   .res 1  ; frame number at which the NMI handler returns to nmi_next
nmi_next: .res 2
irqs:     .res 1  ; IRQs seen
irq_at:   .res 1  ; IRQ count at which the IRQ handler returns to irq_next
irq_next: .res 2
irq_kind: .res 1  ; 0 frame counter, 1 DMC, 2 MMC3
ptr:      .res 2  ; JMP (ptr) target
store:    .res 1
reached:  .res 1  ; the number of the phase running ($0C at the end)

.macro redirect_nmi in, to
    lda frames
    clc
    adc #in
    sta nmi_at
    lda #<to
    sta nmi_next
    lda #>to
    sta nmi_next+1
.endmacro

.macro redirect_irq count, to
    lda #0
    sta irqs
    lda #count
    sta irq_at
    lda #<to
    sta irq_next
    lda #>to
    sta irq_next+1
.endmacro

.segment "CODE"
reset:
    sei
    cld
    ldx #$FF
    txs
    lda #$40
    sta $4017           ; frame IRQ off
    lda #0
    sta $2000
    sta $2001
    sta $4010
    sta $4015
    sta frames
    sta store
    sta nmi_at
    sta irq_at
    bit $2002
:   bit $2002           ; a register read in the loop: never run ahead
    bpl :-
:   bit $2002
    bpl :-
.ifdef MMC3
    ldx #0
:   stx $8000           ; CHR 0-7 in order, PRG 0 and 1 at $8000 and $A000
    lda mmc3_banks,x
    sta $8001
    inx
    cpx #8
    bne :-
.endif
    lda #$88            ; NMI on, sprites from $1000 (A12 rises once per line)
    sta $2000
    lda #$1E
    sta $2001

; 1. LDA / BEQ until the NMI handler counts a frame, four times.
    lda #1
    sta reached
    ldx #4
p1: lda frames
:   cmp frames
    beq :-
    dex
    bne p1

; 2. JMP to itself, left through the NMI handler's return address.
    lda #2
    sta reached
    redirect_nmi 3, p3
p2: jmp p2

; 3. JMP (indirect) to itself.
p3: lda #3
    sta reached
    lda #<p3w
    sta ptr
    lda #>p3w
    sta ptr+1
    redirect_nmi 2, p4
p3w: jmp (ptr)

; 4. The frame IRQ ends a jump-to-self three times (the handler acknowledges it by $4015).
p4: lda #4
    sta reached
    lda #0
    sta irq_kind
    redirect_irq 3, p5
    lda #$00
    sta $4017           ; 4-step sequence, IRQ on
    cli
p4w: jmp p4w
p5: sei
    lda #$40
    sta $4017

; 5. DMC sample DMA steals cycles and its IRQ ends the loop, five times; the handler restarts
; the sample. The loop itself waits on a zero-page compare.
    lda #5
    sta reached
    lda #1
    sta irq_kind
    redirect_irq 5, p6
    lda #$8F            ; IRQ on, no loop, fastest rate
    sta $4010
    lda #$00            ; sample at $C000
    sta $4012
    lda #$01            ; 17 bytes
    sta $4013
    lda #$10
    sta $4015
    lda #$FF
    cli
p5w: cmp store          ; never equal: waits for the IRQ
    bne p5w
p6: sei
    lda #0
    sta $4015
    sta $4010

; 6. A loop that writes RAM every iteration (the same value after the first).
    lda #6
    sta reached
    redirect_nmi 2, p7
p6w: lda #$A5
    sta store
    jmp p6w

; 7. CLI / SEI in the loop with no IRQ pending: every poll sees the line low.
p7: lda #7
    sta reached
    redirect_nmi 2, p8
p7w: cli
    sei
    jmp p7w

; 8. The frame IRQ flag raised while I is set, then a CLI / SEI loop takes it after the SEI.
p8: lda #8
    sta reached
    lda #0
    sta irq_kind
    redirect_irq 1, p9
    lda #$00
    sta $4017
    ldx frames
    inx
    inx
:   cpx frames          ; two frames: the flag is up
    bne :-
p8w: cli
    sei
    jmp p8w
p9: lda #$40
    sta $4017
    lda $4015

; 9. The same LDA / BEQ wait run from RAM.
    lda #9
    sta reached
    ldx #0
:   lda ram_wait,x
    sta $0300,x
    inx
    cpx #ram_wait_end - ram_wait
    bne :-
    ldx #3
:   jsr $0300
    dex
    bne :-

; 10. A wait on $4015 (register read): the frame IRQ flag comes up a frame later.
    lda #10
    sta reached
    lda #$00
    sta $4017
:   lda $4015
    and #$40
    beq :-
    lda #$40
    sta $4017

.ifdef MMC3
; 11. The MMC3 scanline IRQ ends a jump-to-self, four times (the handler re-arms it).
    lda #11
    sta reached
    lda #2
    sta irq_kind
    redirect_irq 4, p12
    lda #40
    sta $C000
    sta $C001
    sta $E001
    cli
p11w: jmp p11w
p12: sei
    sta $E000
.endif

; 12. The end: a jump-to-self that NMIs keep interrupting.
    lda #12
    sta reached
done:
    jmp done

ram_wait:
    lda frames
:   cmp frames
    beq :-
    rts
ram_wait_end:

nmi:
    pha
    txa
    pha
    tya
    pha
    inc frames
    lda #$02            ; OAM DMA from $0200 each frame
    sta $4014
    lda frames
    cmp nmi_at
    bne :+
    tsx
    lda nmi_next
    sta $0105,x
    lda nmi_next+1
    sta $0106,x
:   pla
    tay
    pla
    tax
    pla
    rti

irq:
    pha
    txa
    pha
    tya
    pha
    lda irq_kind
    bne :+
    lda $4015           ; frame IRQ acknowledged
    jmp irq_count
:   cmp #1
    bne :+
    lda #$10            ; DMC IRQ acknowledged, the sample restarted
    sta $4015
    jmp irq_count
:   sta $E000           ; MMC3: acknowledge and re-arm
    sta $E001
irq_count:
    inc irqs
    lda irqs
    cmp irq_at
    bne :+
    tsx
    lda irq_next
    sta $0105,x
    lda irq_next+1
    sta $0106,x
:   pla
    tay
    pla
    tax
    pla
    rti

.ifdef MMC3
mmc3_banks:
    .byte 0, 2, 4, 5, 6, 7, 0, 1
.endif

.segment "VECTORS"
    .word nmi, reset, irq
