; The routine COUNT calls: keeps the number it is given in last.
	public	show,last
show:	ldlp	-2		; the argument
	stg	last
	rtn
	dseg
last	dw	0
	end
