	brn	l
	bt	m
l:	ldlp	-2
	pshi	1000
m	call	printf
	ext	printf
	ldfld	3,5
	db	1,2
	dw	l
	ds	3
	bss	b,4
	global	g,2
n = 5
	addi	n
	include	"self"
	erou	x
	end
