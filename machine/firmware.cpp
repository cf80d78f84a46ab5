/*
 * Holds a 6502 program as text, assembles it once into a 16 KB image and hands out that image
 * together with a message about the assembly. In the program, stubs at fixed addresses lead to
 * bodies from $C800 on. Printing goes through the CSW hook to COUT1, which writes at CH on the
 * line BASL points to, wraps and scrolls; reading goes through KSW to KEYIN, and GETLN builds
 * lines on top of that. BASL is shared, so the routines that walk it over other lines end at VTAB,
 * which derives it from CV again. Reset sets the window and both hooks before the monitor prints
 * its prompt.
 */
#include "machine/firmware.h"

#include <cstring>

#include "machine/miniasm.h"

namespace machine {

namespace {

// The firmware's source. Each documented entry point is placed at its address with .org; where
// the next entry point follows closely, the entry either falls into the next one as its
// description says (GETLNZ into GETLN into GETLN1, CROUT1 into CROUT, PRBYTE into PRHEX) or
// jumps to its body in $C800-$CFFF. The assembler refuses a
// byte placed twice, so no body can run over an entry point.
const char* const SOURCE = R"(
WNDLFT = $20
WNDWDTH = $21
WNDTOP = $22
WNDBTM = $23
CH = $24
CV = $25
GBASL = $26
GBASH = $27
BASL = $28
BASH = $29
BAS2L = $2A
BAS2H = $2B
H2 = $2C
V2 = $2D
MASK = $2E
COLOR = $30
INVFLG = $32
PROMPT = $33
CSWL = $36
CSWH = $37
KSWL = $38
KSWH = $39
PCL = $3A
PCH = $3B
A5H = $45
XREG = $46
YREG = $47
STATUS = $48
SPNT = $49
RNDL = $4E
RNDH = $4F
BUF = $0200
BRKV = $03F0
SOFTEV = $03F2
PWREDUP = $03F4
NMIJMP = $03FB
IRQLOC = $03FE
KBD = $C000
KBDSTRB = $C010
SPKR = $C030
TXTCLR = $C050
TXTSET = $C051
MIXSET = $C053
LOWSCR = $C054
HISCR = $C055
LORES = $C056
RD80VID = $C01F
SET80STORE = $C001
SET80VID = $C00D
YSAVE80 = $047B             ; a screen hole of slot 3, the 80-column firmware's own

; ---------------------------------------------------------------- entry points
        .org $F800
PLOT:   jmp plotb
        .org $F819
HLINE:  jmp hlineb
        .org $F828
VLINE:  jmp vlineb
        .org $F832
CLRSCR: lda #24
        bne clrgo
CLRTOP: lda #20
clrgo:  jmp clrb
        .org $F847
GBASCALC: jmp gbascb
        .org $F85F
NXTCOL: lda COLOR           ; the next colour: three on
        clc
        adc #3
SETCOL: jmp setcolb
        .org $F871
SCRN:   jmp scrnb

        .org $F941
PRNTAX: jsr PRBYTE
        txa
        jmp PRBYTE

        .org $FA62
RESET:  jmp resetb

        .org $FB2F
INIT:   lda #0              ; text mode, page 1, no hi-res, then SETTXT
        sta STATUS
        lda LORES
        lda LOWSCR
SETTXT: lda TXTSET
        jmp settxtb
        .org $FB40
SETGR:  jmp setgrb
        .org $FB4B
SETWND: jmp setwndb
        .org $FB5B
TABV:   sta CV
        jmp VTAB

        .org $FBB3
        .byte $06           ; a IIe
        .org $FBBF
        .byte $00           ; no meaning on a IIe
        .byte $E0           ; the enhanced IIe
BASCALC: jmp bascb
        .org $FBDD
BELL1:  jmp bell1b

        .org $FC10
BS:     jmp bsb
        .org $FC1A
UP:     jmp upb
        .org $FC22
VTAB:   lda CV
VTABZ:  jmp vtabzb
        .org $FC42
CLREOP: jmp clreopb
        .org $FC58
HOME:   jmp homeb
        .org $FC62
CR:     jmp crb
        .org $FC66
LF:     jmp lfb
        .org $FC70
SCROLL: jmp scrollb
        .org $FC9C
CLREOL: ldy CH
CLEOLZ: jmp cleolzb

; WAIT: A times an inner countdown from the outer count; with the call it takes
; (26 + 27A + 5A*A) / 2 cycles (A = 0 counts as 256). Returns with A = 0.
        .org $FCA8
WAIT:   sec
wait1:  pha
wait2:  sbc #1
        bne wait2
        pla
        sbc #1
        bne wait1
        rts

        .org $FD0C
RDKEY:  jmp rdkeyb
        .org $FD1B
KEYIN:  jmp keyinb
        .org $FD35
RDCHAR: jmp rdcharb
        .org $FD67
GETLNZ: jsr CROUT
GETLN:  lda PROMPT
        jsr COUT
GETLN1: jmp getln1b
        .org $FD8B
CROUT1: jsr CLREOL
CROUT:  lda #$8D
        jmp COUT
        .org $FDDA
PRBYTE: pha                 ; the high digit, then the low one through PRHEX
        lsr
        lsr
        lsr
        lsr
        jsr PRHEX
        pla
PRHEX:  jmp prhexb
        .org $FDED
COUT:   jmp (CSWL)
COUT1:  jmp cout1b

        .org $FE1F
IDROUTINE: rts              ; carry unchanged: not a IIgs

        .org $FE80
SETINV: ldy #$3F
        bne setfl
SETNORM: ldy #$FF
setfl:  sty INVFLG
        rts
SETKBD: lda #<KEYIN
        sta KSWL
        lda #>KEYIN
        sta KSWH
        rts
        .org $FE93
SETVID: lda #<COUT1
        sta CSWL
        lda #>COUT1
        sta CSWH
        rts

        .org $FF3A
BELL:   lda #$87
        jmp COUT
        .org $FF65
MON:    cld
        jsr BELL
MONZ:   jmp monzb

        .org $FFFA
        .word NMIJMP, RESET, irqb

; The 80-column firmware's entry points in slot 3's space, with the bytes that identify it to
; programs that look ($C305 $38, $C307 $18, $C30B $01, $C30C $88): JSR $C300 (or PR#3)
; turns 80 columns on; $C305 is its input entry, $C307 its output entry.
        .org $C300
C3INIT: jmp c3initb
        nop
        nop
C3IN:   sec                 ; $C305: input, with the carry set
        .byte $90           ; bcc, never taken from $C305, over the $18 that is $C307's clc
C3OUT:  clc                 ; $C307: output, with the carry clear
        jmp c3iob
        .byte $01, $88

; ---------------------------------------------------------------- bodies
        .org $C800

; The low digit of A in hex. Every character reaches COUT by a jump or a call, never by
; falling into it, so a runner watching control transfers sees each one.
prhexb: and #$0F
        ora #$B0
        cmp #$BA
        bcc prh1
        adc #6              ; carry set: +7 takes $BA-$BF to 'A'-'F'
prh1:   jmp COUT

; Screen output: A >= $A0 is shown through INVFLG, A < $80 is a screen code stored as it is,
; and of $80-$9F the return, line feed, backspace and bell act. A, X and Y are kept.
cout1b: pha
        txa
        pha
        tya
        pha
        tsx
        lda $0103,x         ; the character
        cmp #$A0
        bcs cshow
        cmp #$80
        bcc cput
        cmp #$8D
        beq ccr
        cmp #$8A
        beq clf
        cmp #$88
        beq cbs
        cmp #$87
        bne cdone
        jsr bell1b
        jmp cdone
cshow:  and INVFLG
cput:   ldy CH
        jsr putcell
        iny
        sty CH
        cpy WNDWDTH
        bcc cdone
ccr:    lda #0
        sta CH
clf:    jsr lfb
        jmp cdone
cbs:    jsr bsb
cdone:  pla
        tay
        pla
        tax
        pla
        rts

crb:    lda #0
        sta CH
; Down a line, scrolling the window at its bottom.
lfb:    inc CV
        lda CV
        cmp WNDBTM
        bcc lf1
        dec CV
        jsr scrollb
lf1:    jmp VTAB

; Every line of the window up by one, the last one cleared. X is kept.
scrollb: txa
        pha
        ldx WNDTOP
scr1:   txa
        jsr vtabzb          ; the line to fill
        lda BASL
        sta BAS2L
        lda BASH
        sta BAS2H
        inx
        cpx WNDBTM
        bcs scr3
        txa
        jsr vtabzb          ; the line below it
        jsr copyrow
        jmp scr1
scr3:   lda BAS2L           ; the last line: spaces
        sta BASL
        lda BAS2H
        sta BASH
        ldy #0
        jsr cleolzb
        pla
        tax
        jmp VTAB

; The window's width of BASL's line into BAS2L's; in 80 columns half of it from each bank.
copyrow: ldy WNDWDTH
        bit RD80VID
        bpl copyh
        tya
        lsr
        pha
        tay
        bit HISCR           ; with 80STORE: the auxiliary half
        jsr copyh
        bit LOWSCR
        pla
        tay
copyh:  dey
cph1:   lda (BASL),y
        sta (BAS2L),y
        dey
        bpl cph1
        rts

; The character at column Y of BASL's line: putcell stores A there, getcell reads it into A.
; A, X and Y are kept (but A by getcell). In 80 columns (80COL, set up with 80STORE) the even
; columns are in auxiliary memory and the odd ones in main, at Y / 2.
putcell: bit RD80VID
        bmi put80
        sta (BASL),y
        rts
put80:  sty YSAVE80
        pha
        tya
        lsr
        tay
        pla
        bcs put81
        bit HISCR
        sta (BASL),y
        bit LOWSCR
        ldy YSAVE80
        rts
put81:  sta (BASL),y
        ldy YSAVE80
        rts

getcell: bit RD80VID
        bmi get80
        lda (BASL),y
        rts
get80:  sty YSAVE80
        tya
        lsr
        tay
        bcs get81
        bit HISCR
        lda (BASL),y
        bit LOWSCR
        ldy YSAVE80
        rts
get81:  lda (BASL),y
        ldy YSAVE80
        rts

; Back a column; from the left edge to the end of the line above.
bsb:    dec CH
        bpl bs1
        lda WNDWDTH
        sta CH
        dec CH
        jmp upb
bs1:    rts
; Up a line, not above the window.
upb:    lda WNDTOP
        cmp CV
        bcs up1
        dec CV
up1:    jmp VTAB

; BASL/BASH for the line in A, WNDLFT added (half of it in 80 columns, where it must be even).
vtabzb: jsr bascb
        lda WNDLFT
        bit RD80VID
        bpl vtz1
        lsr
vtz1:   clc
        adc BASL
        sta BASL
        rts

; Line A's address: $400 + (A AND 7) * $80 + (A / 8) * $28.
bascb:  pha
        lsr
        and #$03
        ora #$04
        sta BASH
        pla
        pha
        and #$18            ; (A / 8) * 8
        sta BASL
        asl
        asl                 ; (A / 8) * 32
        adc BASL
        sta BASL
        pla
        ror                 ; bit 0 to the carry
        lda #0
        ror
        ora BASL
        sta BASL
        rts

; The same into GBASL/GBASH, for lo-res, BASL/BASH kept.
gbascb: sta GBASL           ; the line, for a moment
        lda BASH
        pha
        lda BASL
        pha
        lda GBASL
        jsr bascb
        lda BASL
        sta GBASL
        lda BASH
        sta GBASH
        pla
        sta BASL
        pla
        sta BASH
        rts

; From column Y to the end of the line: spaces.
cleolzb: lda #$A0
cle1:   cpy WNDWDTH
        bcs cle2
        jsr putcell
        iny
        bne cle1
cle2:   rts

; From the cursor to the end of the window; the cursor stays.
clreopb: ldy CH
        lda CV
ceop1:  pha
        jsr vtabzb
        jsr cleolzb
        ldy #0
        pla
        clc
        adc #1
        cmp WNDBTM
        bcc ceop1
        jmp VTAB

homeb:  lda WNDTOP
        sta CV
        lda #0
        sta CH
        jmp clreopb

settxtb: lda #0
setwndb: sta WNDTOP
        lda #0
        sta WNDLFT
        lda #40
        bit RD80VID
        bpl swd1
        asl                 ; 80 columns
swd1:   sta WNDWDTH
        lda #24
        sta WNDBTM
        lda #23
        sta CV
        jmp VTAB

setgrb: lda TXTCLR
        lda MIXSET
        jsr CLRTOP
        lda #20
        jmp setwndb

; The cursor: the character under it flashes while KSW is asked for a key; KSW gets the
; character in A to put back, Y = CH.
rdkeyb: ldy CH
        jsr getcell
        pha
        and #$3F
        ora #$40
        jsr putcell
        pla
        jmp (KSWL)

keyinb: inc RNDL
        bne kin1
        inc RNDH
kin1:   bit KBD
        bpl keyinb
        jsr putcell
        lda KBD
        bit KBDSTRB
        rts

; A key; Esc then @, E, F, I, J, K or M moves the cursor or clears, and another key is read.
rdcharb: jsr RDKEY
        cmp #$9B
        bne rdc9
        jsr RDKEY
        and #$DF            ; lower case as upper
        cmp #$C0
        beq escat
        cmp #$C5
        beq esce
        cmp #$C6
        beq escf
        cmp #$C9
        beq esci
        cmp #$CA
        beq escj
        cmp #$CB
        beq esck
        cmp #$CD
        bne rdcharb
        jsr lfb
        jmp rdcharb
escat:  jsr HOME
        jmp rdcharb
esce:   jsr CLREOL
        jmp rdcharb
escf:   jsr CLREOP
        jmp rdcharb
esci:   jsr upb
        jmp rdcharb
escj:   jsr bsb
        jmp rdcharb
esck:   inc CH
        lda CH
        cmp WNDWDTH
        bcc rdcharb
        dec CH
        jmp rdcharb
rdc9:   rts

; A line into BUF: backspace (left arrow) takes back a character, Ctrl-X cancels the line,
; the right arrow takes the character under the cursor, Return ends it (stored as $8D). X is
; the length on return; 255 characters at most, the 256th cancels.
getln1b: ldx #0
gl1:    jsr RDCHAR
        cmp #$88
        beq glback
        cmp #$98
        beq glcan
        cmp #$95
        bne glput
        ldy CH
        jsr getcell
        cmp #$A0
        bcs glput
        and #$3F            ; inverse or flashing: the same character, normal
        cmp #$20
        bcs gl2
        ora #$40
gl2:    ora #$80
glput:  sta BUF,x
        cmp #$8D
        beq glend
        jsr COUT
        inx
        bne gl1
glcan:  lda #$DC            ; a backslash, then a fresh line
        jsr COUT
        jmp GETLNZ
glback: txa
        beq gl1
        dex
        lda #$88
        jsr COUT
        jmp gl1
glend:  jsr CROUT1
        rts

; The monitor has no commands here: it prompts with '*' and reads lines.
monzb:  lda #$AA
        sta PROMPT
        jsr GETLNZ
        jmp monzb

; IRQ and BRK: BRK (the B flag in the pushed status) saves the registers and goes through
; BRKV; an IRQ goes through IRQLOC, A saved in A5H.
irqb:   sta A5H
        pla
        pha
        asl
        asl
        asl
        bmi isbrk
        jmp (IRQLOC)
isbrk:  stx XREG
        sty YREG
        pla
        sta STATUS
        pla
        sta PCL
        pla
        sta PCH
        tsx
        stx SPNT
        cld
        jmp (BRKV)

; What BRKV names after a cold start: the address after the BRK, in hex, then the monitor.
brkb:   jsr CROUT
        lda PCH
        ldx PCL
        jsr PRNTAX
        jmp MON

resetb: cld
        ldx #$FF
        txs
        sta $C000           ; 80STORE, RAMRD, RAMWRT, ALTZP, 80COL, ALTCHARSET off
        sta $C002
        sta $C004
        sta $C008
        sta $C00C
        sta $C00E
        lda $C05F           ; annunciator 3 high: no double hi-res
        lda $C082           ; the language card reads the firmware
        jsr SETNORM
        jsr INIT
        jsr SETVID
        jsr SETKBD
        lda SOFTEV+1        ; a warm start when the reset vector is set up
        eor #$A5
        cmp PWREDUP
        bne cold
        jmp (SOFTEV)
cold:   lda #<brkb
        sta BRKV
        lda #>brkb
        sta BRKV+1
        lda #<MONZ
        sta SOFTEV
        lda #>MONZ
        sta SOFTEV+1
        eor #$A5
        sta PWREDUP
        lda #$4C            ; NMI: jmp MON
        sta NMIJMP
        lda #<MON
        sta NMIJMP+1
        lda #>MON
        sta NMIJMP+2
        lda #<MON
        sta IRQLOC
        lda #>MON
        sta IRQLOC+1
        jsr HOME
        jmp MONZ

; A beep of about a tenth of a second at 1 kHz. A, X and Y are kept.
bell1b: pha
        txa
        pha
        tya
        pha
        ldy #200            ; half waves of about 500 cycles
bl1:    ldx #99
bl2:    dex
        bne bl2
        bit SPKR
        dey
        bne bl1
        pla
        tay
        pla
        tax
        pla
        rts

; JSR $C300: 80STORE and 80COL on, the window the whole 80-column screen, CSW to $C307,
; the screen cleared.
c3initb: sta SET80STORE
        sta SET80VID
        lda #0
        jsr setwndb
        lda #<C3OUT
        sta CSWL
        lda #>C3OUT
        sta CSWH
        jmp HOME

c3iob:  bcs c3in1
        jmp cout1b
c3in1:  jmp keyinb

; Lo-res: the block at column Y, row A takes COLOR (even rows the low nibble).
plotb:  lsr
        php
        jsr gbascb
        plp
        lda #$0F
        bcc plot1
        lda #$F0
plot1:  sta MASK
        lda (GBASL),y
        eor COLOR
        and MASK
        eor (GBASL),y
        sta (GBASL),y
        rts

; Row A from column Y to column H2.
hlineb: pha
hl1:    pla
        pha
        jsr plotb
        cpy H2
        bcs hl2
        iny
        bne hl1
hl2:    pla
        rts

; Column Y from row A to row V2.
vlineb: pha
        jsr plotb
        pla
        cmp V2
        bcs vl1
        adc #1
        jmp vlineb
vl1:    rts

; The first A text lines (of lo-res blocks) to black.
clrb:   sec
        sbc #1
        bcc clr3
        pha
        jsr gbascb
        ldy #39
        lda #0
clr2:   sta (GBASL),y
        dey
        bpl clr2
        pla
        jmp clrb
clr3:   rts

setcolb: and #$0F
        sta COLOR
        asl
        asl
        asl
        asl
        ora COLOR
        sta COLOR
        rts

; The colour of the block at column Y, row A.
scrnb:  lsr
        php
        jsr gbascb
        lda (GBASL),y
        plp
        bcc scr9
        lsr
        lsr
        lsr
        lsr
scr9:   and #$0F
        rts
)";

// The image and the assembler's message are made together, so both accessors below speak of the
// same attempt. A failure is kept as text and not raised here, and powerOn copies the image
// without asking about it. A caller that cares must look at firmwareProblem, or learn from boot,
// which returns false when the reset code does not reach MONZ.
struct Built {
  // The zeros matter: bytes the source does not place must read as $00, the BRK opcode, so that a
  // stray call stops in a known way. A call to $E000, for example, makes the CPU push $E002 and
  // the status with its B flag set, then go through $FFFE to irqb. Three shifts there bring B (bit
  // 4) to the sign bit, so the branch to isbrk is taken; the registers are saved and BRKV is
  // followed. After a cold start that leads to brkb, which prints E002 and enters the monitor.
  uint8_t image[FIRMWARE_SIZE] = {};
  // Written only when assembly fails, so an empty string is the sign of success; nothing else
  // records the outcome. The text has to outlive the assembler's result, because firmwareProblem
  // returns a reference to it.
  std::string problem;
  // The assembled code relies on some orders that an edit of the source must keep. c3initb turns
  // on 80STORE and 80COL before it calls setwndb, which reads RD80VID to choose a width of 80 over
  // 40. putcell needs 80STORE too, since only then does HISCR bank the text page: column 4 becomes
  // offset 2 with the carry clear and goes to auxiliary memory, column 5 becomes offset 2 with the
  // carry set and goes to main. After an auxiliary access LOWSCR must follow, or later accesses to
  // the text page would stay in the wrong bank.
  Built() {
    MiniAsmResult r = miniAssemble(SOURCE, image, 0xC000);
    // The constructor finishes normally even on failure, so the static in built() counts as
    // initialised and assembly is not tried again: a bad source gives the same message for the
    // life of the process.
    if (!r.ok) problem = r.error;
  }
};

// The ROM, assembled at first use: read-only once built, so one copy serves every machine.
const Built& built() {
  // A local static is constructed when control first passes here, and the language makes other
  // threads that arrive meanwhile wait for it to finish. This also lets code that runs during
  // static initialisation elsewhere ask for the image, without depending on the order in which
  // source files are initialised. The object lives until the program exits, which keeps the span
  // and the string reference given out below valid for that long.
  static const Built b;
  return b;
}

}  // namespace

// The fixed extent ties the array's size to FIRMWARE_SIZE at compile time. The span is a view, and
// powerOn copies it into the machine's own rom. When that copy is reset with cleared RAM, SOFTEV+1
// is 0, and 0 EOR $A5 gives $A5, which differs from the 0 in PWREDUP, so the cold path runs. It
// stores the address of MONZ, $FF69, in SOFTEV and $FF EOR $A5 = $5A in PWREDUP. A second reset
// with that RAM intact finds the match and jumps through SOFTEV, without HOME and without
// rewriting the page 3 vectors.
std::span<const uint8_t, FIRMWARE_SIZE> firmwareImage() { return built().image; }

// Asking for the problem assembles the source if that has not happened yet, so this may be called
// before or after firmwareImage with the same answer. The reference needs no copy to stay valid.
const std::string& firmwareProblem() { return built().problem; }

}  // namespace machine
