/* Validation's inner loop (declared in ValidationRow.h), written out by hand
   like the benchmark's timed section: the candidate pointer is loaded into a
   register and called through it at each call, the references are formed with
   a comparison and a conditional move, and the loop body starts a 64-byte
   line, so that its speed does not depend on where the compiler puts it. */

        .text

#include "CalleeSavedFrame.inc"

#define LOCALS 12
#define ARG_I ARGS(%esp)
#define ARG_FIRST_J (ARGS + 4)(%esp)
#define ARG_STEP (ARGS + 8)(%esp)
#define ARG_COUNT (ARGS + 12)(%esp)
#define ARG_FUNCTION (ARGS + 16)(%esp)
#define LEFT 0(%esp)
#define STEP 4(%esp)

/* One comparison: the candidate gets A in EAX and B in EDX; its result must
   equal the reference, formed afterwards in ECX from the registers that keep
   I (ESI), -I (EBP) and J (EDI). */
#define CALL_CANDIDATE  movl (%ebx), %ecx; call *%ecx

        .globl ValidateRow
        .hidden ValidateRow
        .type ValidateRow, @function
        .p2align 4
ValidateRow:
        .cfi_startproc
        ENTER_CALLEE_SAVED_FRAME LOCALS

        movl $1, %eax
        movl ARG_COUNT, %ecx
        testl %ecx, %ecx
        jle .Ldone
        movl %ecx, LEFT
        movl ARG_STEP, %ecx
        movl %ecx, STEP
        movl ARG_I, %esi
        movl %esi, %ebp
        negl %ebp
        movl ARG_FIRST_J, %edi
        movl ARG_FUNCTION, %ebx
        jmp .Lpair

        .p2align 6
.Lpair:
        /* 1: (I, J); J when J >= I, else I. */
        movl %esi, %eax
        movl %edi, %edx
        CALL_CANDIDATE
        movl %edi, %ecx
        cmpl %esi, %edi
        cmovll %esi, %ecx
        cmpl %ecx, %eax
        jne .Lfailed

        /* 2: (-I, -J); -J when -J >= -I, else -I. */
        movl %ebp, %eax
        movl %edi, %edx
        negl %edx
        CALL_CANDIDATE
        movl %edi, %ecx
        negl %ecx
        cmpl %ebp, %ecx
        cmovll %ebp, %ecx
        cmpl %ecx, %eax
        jne .Lfailed

        /* 3: (-I, J); J when J >= -I, else -I. */
        movl %ebp, %eax
        movl %edi, %edx
        CALL_CANDIDATE
        movl %edi, %ecx
        cmpl %ebp, %edi
        cmovll %ebp, %ecx
        cmpl %ecx, %eax
        jne .Lfailed

        /* 4: (I, -J); I when I > -J, else -J. */
        movl %esi, %eax
        movl %edi, %edx
        negl %edx
        CALL_CANDIDATE
        movl %edi, %edx
        negl %edx
        movl %esi, %ecx
        cmpl %edx, %esi
        cmovlel %edx, %ecx
        cmpl %ecx, %eax
        jne .Lfailed

        addl STEP, %edi
        decl LEFT
        jnz .Lpair
        movl $1, %eax
        jmp .Ldone

.Lfailed:
        xorl %eax, %eax
.Ldone:
        LEAVE_CALLEE_SAVED_FRAME LOCALS
        ret
        .cfi_endproc
        .size ValidateRow, . - ValidateRow

        .section .note.GNU-stack, "", @progbits
