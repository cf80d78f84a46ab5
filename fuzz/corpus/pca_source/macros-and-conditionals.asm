	macro	sk
	brn	s\@
	rtn
s\@:
	endm
	sk
	if	1
	db	1
	else
	db	2
	endif
	incbin	"self",0,3
t	equ	s__1
	dw	t
