/* Routines that each change one more of the registers a caller keeps, apart
   from the ones in Routines.S: the guard must see every one of them. */

        .text

#define ROUTINE(name) .globl name; .type name, @function; name:
#define END(name) .size name, . - name

ROUTINE(WritesEsi)
        movl %edx, %esi
        cmpl %edx, %eax
        cmovll %edx, %eax
        ret
END(WritesEsi)

ROUTINE(WritesEdi)
        movl %eax, %edi
        cmpl %edx, %eax
        cmovll %edx, %eax
        ret
END(WritesEdi)

        .section .note.GNU-stack, "", @progbits
