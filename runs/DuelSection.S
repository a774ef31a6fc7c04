/* The duel's timed section (declared in DuelSection.h): the benchmark's
   calling sequence, slice after slice, each slice through the function that
   the order table names for it, so that two candidates alternate within one
   section and the host's drift meets both alike. Written by hand for the same
   reasons as the benchmark's timed section: no call merged, hoisted or
   dropped, the loop body at the start of a 64-byte line, the time-stamp
   counter read only between slices. */

        .text

#include "CalleeSavedFrame.inc"

#define LOCALS 28
/* Arguments. */
#define DATA ARGS(%esp)
#define COUNT (ARGS + 4)(%esp)
#define ORDER (ARGS + 8)(%esp)
#define SLICES (ARGS + 12)(%esp)
#define PASSES_PER_SLICE (ARGS + 16)(%esp)
#define STAMPS (ARGS + 20)(%esp)
#define RESULTS (ARGS + 24)(%esp)
/* Locals. */
#define LAST_STEP 0(%esp)
#define FIRST_STEP 4(%esp)
#define SLICES_LEFT 8(%esp)
#define SLICE_PASSES_LEFT 12(%esp)
#define NEXT_STAMP 16(%esp)
#define NEXT_ORDER 20(%esp)
#define SAVED_R3 24(%esp)

#include "TimedLoop.inc"

        .globl RunDuelSection
        .hidden RunDuelSection
        .type RunDuelSection, @function
        .p2align 4
RunDuelSection:
        .cfi_startproc
        ENTER_CALLEE_SAVED_FRAME LOCALS

        /* r1 in EBX, r2 in EBP, r3 in EAX. */
        xorl %eax, %eax
        xorl %ebx, %ebx
        xorl %ebp, %ebp
        movl COUNT, %ecx
        cmpl $2, %ecx
        jl .Ldone
        cmpl $1, PASSES_PER_SLICE
        jl .Ldone
        movl SLICES, %edx
        testl %edx, %edx
        jle .Ldone
        movl %edx, SLICES_LEFT
        STEP_BOUNDS
        movl ORDER, %ecx
        movl %ecx, NEXT_ORDER
        movl STAMPS, %ecx
        movl %ecx, NEXT_STAMP
        STAMP

.Lslice:
        movl NEXT_ORDER, %ecx
        movl (%ecx), %edi
        addl $4, %ecx
        movl %ecx, NEXT_ORDER
        movl PASSES_PER_SLICE, %ecx
        movl %ecx, SLICE_PASSES_LEFT
.Lpass:
        ONE_PASS
        decl SLICE_PASSES_LEFT
        jnz .Lpass
        STAMP
        decl SLICES_LEFT
        jnz .Lslice

.Ldone:
        STORE_RESULTS
        LEAVE_CALLEE_SAVED_FRAME LOCALS
        ret
        .cfi_endproc
        .size RunDuelSection, . - RunDuelSection

        .section .note.GNU-stack, "", @progbits
