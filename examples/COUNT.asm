; Counts from 10 down to 1, handing each number to show: pseudo-code for the interpreter.
	ext	show
	public	main,count
main:	pshi	10		; count = 10
	stg	count
loop	ldgp	count
	bf	done		; zero: finished
	ldgp	count
	call	show
	ssp	2
	ldgp	count
	addi	-1
	stg	count
	brn	loop
done	rtn
	dseg
count	dw	0
	end
