a
b
c	d