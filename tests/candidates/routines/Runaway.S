/* Routines that would end the program unless the guards stop them. */

        .text

#define ROUTINE(name) .globl name; .type name, @function; name:
#define END(name) .size name, . - name

ROUTINE(Hangs)
1:      jmp 1b
END(Hangs)

/* Moves the stack pointer far from any stack, then faults. */
ROUTINE(WildStack)
        movl $64, %esp
        pushl %eax
        ret
END(WildStack)

/* Right on the first calls; faults where both arguments are equal and above 1000. */
ROUTINE(FaultsLater)
        cmpl %edx, %eax
        jne 1f
        cmpl $1000, %eax
        jle 1f
        ud2
1:      cmpl %edx, %eax
        cmovll %edx, %eax
        ret
END(FaultsLater)

/* Has no return: runs into what follows its bytes. */
ROUTINE(RunsOffItsEnd)
        cmpl %edx, %eax
        cmovll %edx, %eax
END(RunsOffItsEnd)

        .section .note.GNU-stack, "", @progbits
