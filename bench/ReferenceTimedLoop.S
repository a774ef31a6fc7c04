/* void ReferenceTimedLoop(const int32_t* data, int32_t count, int32_t passes,
                           const TMaxFunction* function, TTimedResults* results)

   The yardstick for the benchmark's timed section: the same calls in the
   same order, written the plain way, with the three results stored to the
   caller's record at every step. Assumes count >= 2 and passes >= 1. */

        .text
        .globl ReferenceTimedLoop
        .type ReferenceTimedLoop, @function
        .p2align 4
ReferenceTimedLoop:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        subl $12, %esp
        movl 48(%esp), %ebx           /* results */
        movl 44(%esp), %edi           /* function pointer's address */
        movl 32(%esp), %eax           /* data */
        movl 36(%esp), %ecx           /* count */
        leal -4(%eax,%ecx,4), %ebp    /* end of the steps */
        movl 40(%esp), %ecx
        movl %ecx, 0(%esp)            /* passes left */
.Louter:
        movl 32(%esp), %esi
        .p2align 6
.Linner:
        movl (%esi), %eax
        movl 4(%esi), %edx
        movl (%edi), %ecx
        call *%ecx
        movl %eax, 0(%ebx)
        movl 4(%esi), %eax
        movl (%esi), %edx
        movl (%edi), %ecx
        call *%ecx
        movl %eax, 4(%ebx)
        movl (%esi), %eax
        movl %eax, %edx
        movl (%edi), %ecx
        call *%ecx
        movl %eax, 8(%ebx)
        addl $4, %esi
        cmpl %ebp, %esi
        jb .Linner
        decl 0(%esp)
        jnz .Louter
        addl $12, %esp
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        ret
        .size ReferenceTimedLoop, . - ReferenceTimedLoop

        .section .note.GNU-stack, "", @progbits
