/* Routines of every kind the reader must tell apart, assembled by the suite. */

        .text

#define ROUTINE(name) .globl name; .type name, @function; name:
#define END(name) .size name, . - name

ROUTINE(AsmMax)
        cmpl %edx, %eax
        cmovll %edx, %eax
        ret
END(AsmMax)

/* The smaller of the two. */
ROUTINE(WrongMax)
        cmpl %edx, %eax
        cmovgl %edx, %eax
        ret
END(WrongMax)

ROUTINE(WritesEbx)
        movl %edx, %ebx
        cmpl %edx, %eax
        cmovll %edx, %eax
        ret
END(WritesEbx)

ROUTINE(SetsDirection)
        std
        cmpl %edx, %eax
        cmovll %edx, %eax
        ret
END(SetsDirection)

/* Takes four bytes of its caller's stack with it. */
ROUTINE(PopsItsCaller)
        cmpl %edx, %eax
        cmovll %edx, %eax
        ret $4
END(PopsItsCaller)

ROUTINE(WritesEbp)
        xorl %ebp, %ebp
        cmpl %edx, %eax
        cmovll %edx, %eax
        ret
END(WritesEbp)

ROUTINE(Faults)
        ud2
END(Faults)

ROUTINE(ReadsMemory)
        movl 0, %eax
        ret
END(ReadsMemory)

/* Its bytes depend on where the linker puts Limit. */
ROUTINE(Relocated)
        movl Limit, %ecx
        cmpl %edx, %eax
        cmovll %edx, %eax
        ret
END(Relocated)

        .globl NoSize
        .type NoSize, @function
NoSize:
        ret

ROUTINE(TooLong)
        .fill 4097, 1, 0x90
        ret
END(TooLong)

/* Weak: the linker may take another definition. */
        .weak WeakMax
        .type WeakMax, @function
WeakMax:
        cmpl %edx, %eax
        cmovll %edx, %eax
        ret
        .size WeakMax, . - WeakMax

/* Local: no routine of the file. */
        .type Helper, @function
Helper:
        ret
        .size Helper, . - Helper

        .data
        .globl Limit
        .type Limit, @object
Limit:
        .long 7
        .size Limit, 4

        .section .note.GNU-stack, "", @progbits
