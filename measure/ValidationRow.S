/* Validation's inner loop (declared in ValidationRow.h), written out by hand
   like the benchmark's timed section: the candidate pointer is loaded into a
   register and called through it at each call, the references are formed with
   a comparison and a conditional move, and the loop body starts a 64-byte
   line, so that its speed does not depend on where the compiler puts it.
   Two rows share the loop: the built-in candidates' and the checking row of
   routines loaded from files, which looks at what the routine handed back
   after every call. */

        .text

#include "CalleeSavedFrame.inc"

#define LOCALS 28
#define ARG_I ARGS(%esp)
#define ARG_FIRST_J (ARGS + 4)(%esp)
#define ARG_STEP (ARGS + 8)(%esp)
#define ARG_COUNT (ARGS + 12)(%esp)
#define ARG_FUNCTION (ARGS + 16)(%esp)
#define LEFT 0(%esp)
#define STEP 4(%esp)
/* Of the checking row: what the loop's registers must be after each call,
   and -I, which the built-in row keeps in EBP. */
#define KEPT_EBX 8(%esp)
#define KEPT_ESI 12(%esp)
#define KEPT_EDI 16(%esp)
#define MINUS_I 20(%esp)

/* ValidationRow.h's RowDisagreed. */
#define ROW_DISAGREED 0x100

/* One comparison: the candidate gets A in EAX and B in EDX; its result must
   equal the reference, formed afterwards in ECX from I (ESI), -I and J
   (EDI). */
.macro CALL_BUILT_IN name
        movl (%ebx), %ecx
        call *%ecx
.endm

/* The same call, then the rule, as far as the next call could suffer from
   it: the checking row keeps the stack pointer it calls with in EBP, so one
   comparison tells ESP and EBP as they were; EBX points to the function.
   ESI and EDI, which only form the arguments and the references, are
   checked after each four calls and before a disagreement is told, the
   direction flag before the row returns: between its calls only the row's
   own code runs, which uses neither. */
.macro CALL_KEEPING_RULE name
        movl (%ebx), %ecx
        call *%ecx
        cmpl %ebp, %esp
        jne .Lbroken_\name
        cmpl KEPT_EBX, %ebx
        jne .Lbroken_\name
.endm

#define MARK_IF_CHANGED(reg, kept, bit) cmpl kept, reg; je 1f; orl $bit, %eax; 1:

/* ESI and EDI as the row keeps them, or to .Lbroken_\name. */
.macro CHECK_LOOP_REGISTERS name
        cmpl KEPT_ESI, %esi
        jne .Lbroken_\name
        cmpl KEPT_EDI, %edi
        jne .Lbroken_\name
.endm

/* The row's loop around `call`, the name of one of the macros above, with
   -I at `minus_i`; the checking row keeps its registers' values and the
   stack pointer first. */
.macro ROW name, call, minus_i, agreed, disagreed, keeping
        .globl \name
        .hidden \name
        .type \name, @function
        .p2align 4
\name:
        .cfi_startproc
        ENTER_CALLEE_SAVED_FRAME LOCALS

        movl $\agreed, %eax
        movl ARG_COUNT, %ecx
        testl %ecx, %ecx
        jle .Ldone_\name
        movl %ecx, LEFT
        movl ARG_STEP, %ecx
        movl %ecx, STEP
        movl ARG_I, %esi
        movl %esi, %ecx
        negl %ecx
        movl %ecx, \minus_i
        movl ARG_FIRST_J, %edi
        movl ARG_FUNCTION, %ebx
.if \keeping
        movl %ebx, KEPT_EBX
        movl %esi, KEPT_ESI
        movl %edi, KEPT_EDI
        movl %esp, %ebp
        movl %esp, %gs:StackAtCall@ntpoff
.endif
        jmp .Lpair_\name

        .p2align 6
.Lpair_\name:
        /* 1: (I, J); J when J >= I, else I. */
        movl %esi, %eax
        movl %edi, %edx
        \call \name
        movl %edi, %ecx
        cmpl %esi, %edi
        cmovll %esi, %ecx
        cmpl %ecx, %eax
        jne .Lfailed_\name

        /* 2: (-I, -J); -J when -J >= -I, else -I. */
        movl \minus_i, %eax
        movl %edi, %edx
        negl %edx
        \call \name
        movl %edi, %ecx
        negl %ecx
        cmpl \minus_i, %ecx
        cmovll \minus_i, %ecx
        cmpl %ecx, %eax
        jne .Lfailed_\name

        /* 3: (-I, J); J when J >= -I, else -I. */
        movl \minus_i, %eax
        movl %edi, %edx
        \call \name
        movl %edi, %ecx
        cmpl \minus_i, %edi
        cmovll \minus_i, %ecx
        cmpl %ecx, %eax
        jne .Lfailed_\name

        /* 4: (I, -J); I when I > -J, else -J. */
        movl %esi, %eax
        movl %edi, %edx
        negl %edx
        \call \name
        movl %edi, %edx
        negl %edx
        movl %esi, %ecx
        cmpl %edx, %esi
        cmovlel %edx, %ecx
        cmpl %ecx, %eax
        jne .Lfailed_\name

.if \keeping
        CHECK_LOOP_REGISTERS \name
.endif
        addl STEP, %edi
.if \keeping
        movl %edi, KEPT_EDI
.endif
        decl LEFT
        jnz .Lpair_\name
        movl $\agreed, %eax
        jmp .Ldone_\name

.if \keeping
/* The stack pointer is put back before anything else touches the stack;
   the direction flag follows at .Ldone_\name. */
.Lbroken_\name:
        movl %esp, %edx
        movl %gs:StackAtCall@ntpoff, %esp
        xorl %eax, %eax
        cmpl %esp, %edx
        je 1f
        orl $CHANGED_ESP, %eax
1:
        cmpl %esp, %ebp
        je 1f
        orl $CHANGED_EBP, %eax
1:
        MARK_IF_CHANGED(%ebx, KEPT_EBX, CHANGED_EBX)
        MARK_IF_CHANGED(%esi, KEPT_ESI, CHANGED_ESI)
        MARK_IF_CHANGED(%edi, KEPT_EDI, CHANGED_EDI)
        jmp .Ldone_\name
.endif

.Lfailed_\name:
.if \keeping
        /* A register the routine changed may be why it disagreed. */
        CHECK_LOOP_REGISTERS \name
.endif
        movl $\disagreed, %eax
.Ldone_\name:
.if \keeping
        /* Cleared before any code but the row's runs, and told over a
           disagreement. */
        pushfl
        popl %ecx
        testl $DIRECTION_FLAG, %ecx
        jz 1f
        cld
        orl $CHANGED_DIRECTION, %eax
        andl $~ROW_DISAGREED, %eax
1:
.endif
        LEAVE_CALLEE_SAVED_FRAME LOCALS
        ret
        .cfi_endproc
        .size \name, . - \name
.endm

        ROW ValidateRow, CALL_BUILT_IN, %ebp, 1, 0, 0
        ROW ValidateRowKeepingRule, CALL_KEEPING_RULE, MINUS_I, 0, ROW_DISAGREED, 1

        .section .tbss, "awT", @nobits
        .p2align 2
        .type StackAtCall, @object
        .size StackAtCall, 4
StackAtCall:
        .zero 4

        .section .note.GNU-stack, "", @progbits
