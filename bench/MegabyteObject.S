/* An object of about 1 MB for the loading bench: 64 routines of 4 KiB, the
   most a file may hold, and data to make up the rest. */

        .altmacro
        .macro ROUTINE number
        .globl Routine\number
        .type Routine\number, @function
Routine\number:
        .fill 4095, 1, 0x90
        ret
        .size Routine\number, . - Routine\number
        .endm

        .text
        .set index, 0
        .rept 64
        ROUTINE %index
        .set index, index + 1
        .endr

        .data
        .fill 786432, 1, 0

        .section .note.GNU-stack, "", @progbits
