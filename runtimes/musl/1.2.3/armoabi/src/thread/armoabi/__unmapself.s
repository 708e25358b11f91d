.syntax unified
.text
@ The old ABI: munmap (91), then exit (1), numbered in the SWI.
.global __unmapself
.type   __unmapself,%function
__unmapself:
	swi 0x90005b
	swi 0x900001
