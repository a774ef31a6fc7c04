/* The guarded call of a loaded routine (declared in CallingRuleGuard.h),
   written by hand like validation's inner loop: only assembly sees the
   registers a routine hands back. The four registers the caller keeps are
   loaded with marks first; the stack pointer before the call is kept in a
   thread-local word, the one place a routine that moved ESP cannot take
   from the guard. */

        .text

#include "CalleeSavedFrame.inc"

#define LOCALS 12
#define ARG_FUNCTION ARGS(%esp)
#define ARG_A (ARGS + 4)(%esp)
#define ARG_B (ARGS + 8)(%esp)
#define ARG_RESULT (ARGS + 12)(%esp)
#define RESULT 0(%esp)

#define MARK_EBX 0x5eb1c3a7
#define MARK_ESI 0x6a2de491
#define MARK_EDI 0x7c3f0b5d
#define MARK_EBP 0x4d9e17f3

#define MARK_IF_CHANGED(reg, mark, bit) cmpl $mark, reg; je 1f; orl $bit, %eax; 1:

        .globl CallUnderGuard
        .hidden CallUnderGuard
        .type CallUnderGuard, @function
        .p2align 4
CallUnderGuard:
        .cfi_startproc
        ENTER_CALLEE_SAVED_FRAME LOCALS

        movl ARG_FUNCTION, %ecx
        movl ARG_A, %eax
        movl ARG_B, %edx
        movl %esp, %gs:StackBeforeCall@ntpoff
        movl $MARK_EBX, %ebx
        movl $MARK_ESI, %esi
        movl $MARK_EDI, %edi
        movl $MARK_EBP, %ebp
        cld
        call *%ecx

        /* EAX is the routine's answer; ECX and EDX are its to change. No
           instruction before the flags are saved may change them. */
        movl %esp, %edx
        movl %gs:StackBeforeCall@ntpoff, %esp
        pushfl
        popl %ecx
        cld
        movl %eax, RESULT
        xorl %eax, %eax
        MARK_IF_CHANGED(%ebx, MARK_EBX, CHANGED_EBX)
        MARK_IF_CHANGED(%esi, MARK_ESI, CHANGED_ESI)
        MARK_IF_CHANGED(%edi, MARK_EDI, CHANGED_EDI)
        MARK_IF_CHANGED(%ebp, MARK_EBP, CHANGED_EBP)
        cmpl %esp, %edx
        je 1f
        orl $CHANGED_ESP, %eax
1:
        testl $DIRECTION_FLAG, %ecx
        jz 1f
        orl $CHANGED_DIRECTION, %eax
1:
        movl ARG_RESULT, %ecx
        movl RESULT, %edx
        movl %edx, (%ecx)

        LEAVE_CALLEE_SAVED_FRAME LOCALS
        ret
        .cfi_endproc
        .size CallUnderGuard, . - CallUnderGuard

        .section .tbss, "awT", @nobits
        .p2align 2
        .type StackBeforeCall, @object
        .size StackBeforeCall, 4
StackBeforeCall:
        .zero 4

        .section .note.GNU-stack, "", @progbits
