/* The benchmark's timed section (declared in TimedSection.h). It is written
   out by hand so that the build can neither merge, hoist nor drop a call, and
   so that the loop's form and place do not depend on the compiler: the
   function pointer is loaded into a register and called through it at each
   call, and the loop body starts a 64-byte line. */

        .text

#include "CalleeSavedFrame.inc"

#define LOCALS 12
/* Arguments. */
#define DATA ARGS(%esp)
#define COUNT (ARGS + 4)(%esp)
#define PASSES (ARGS + 8)(%esp)
#define FUNCTION (ARGS + 12)(%esp)
#define RESULTS (ARGS + 16)(%esp)
/* Locals. */
#define LAST_STEP 0(%esp)
#define PASSES_LEFT 4(%esp)
#define FIRST_STEP 8(%esp)

        .globl RunTimedSection
        .hidden RunTimedSection
        .type RunTimedSection, @function
        .p2align 4
RunTimedSection:
        .cfi_startproc
        ENTER_CALLEE_SAVED_FRAME LOCALS

        /* r1 in EBX, r2 in EBP, r3 in EAX. */
        xorl %eax, %eax
        xorl %ebx, %ebx
        xorl %ebp, %ebp
        movl COUNT, %ecx
        cmpl $2, %ecx
        jl .Ldone
        movl PASSES, %edx
        testl %edx, %edx
        jle .Ldone
        movl %edx, PASSES_LEFT
        movl DATA, %esi
        movl %esi, FIRST_STEP
        /* The last step starts at element count - 2; the loop ends when ESI
           reaches element count - 1. */
        leal -4(%esi,%ecx,4), %ecx
        movl %ecx, LAST_STEP
        movl FUNCTION, %edi

.Lpass:
        movl FIRST_STEP, %esi
        .p2align 6
.Lstep:
        movl (%esi), %eax
        movl 4(%esi), %edx
        movl (%edi), %ecx
        call *%ecx
        movl %eax, %ebx
        movl 4(%esi), %eax
        movl (%esi), %edx
        movl (%edi), %ecx
        call *%ecx
        movl %eax, %ebp
        movl (%esi), %eax
        movl (%esi), %edx
        movl (%edi), %ecx
        call *%ecx
        addl $4, %esi
        cmpl LAST_STEP, %esi
        jne .Lstep
        decl PASSES_LEFT
        jnz .Lpass

.Ldone:
        movl RESULTS, %ecx
        movl %ebx, (%ecx)
        movl %ebp, 4(%ecx)
        movl %eax, 8(%ecx)
        LEAVE_CALLEE_SAVED_FRAME LOCALS
        ret
        .cfi_endproc
        .size RunTimedSection, . - RunTimedSection

        .section .note.GNU-stack, "", @progbits
