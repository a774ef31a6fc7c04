/* int32_t CallWithEcx(TMaxFunction f, int32_t a, int32_t b, uint32_t ecx):
   calls f with A in EAX, B in EDX and the given garbage in ECX. */
        .text
        .globl CallWithEcx
        .type CallWithEcx, @function
CallWithEcx:
        movl 8(%esp), %eax
        movl 12(%esp), %edx
        movl 16(%esp), %ecx
        call *4(%esp)
        ret
        .size CallWithEcx, . - CallWithEcx
        .section .note.GNU-stack, "", @progbits
