/* The duel's timed section (declared in DuelSection.h): the benchmark's
   calling sequence, slice after slice, each slice through the side that the
   order table names for it, so that two candidates alternate within one
   section and the host's drift meets both alike. Each side has its own copy
   of the timed loop, byte for byte the same and at the same offset in a
   64-byte line, and only ever calls its own candidate: a call site that
   alternates between two targets costs every call some cycles on some
   processors, which the benchmark, where one candidate runs at a time, does
   not pay. Written by hand for the same reasons as the benchmark's timed
   section: no call merged, hoisted or dropped, the loop body at the start of
   a 64-byte line, the time-stamp counter read only between slices. */

        .text

#include "CalleeSavedFrame.inc"

#define LOCALS 44
/* Arguments. */
#define DATA ARGS(%esp)
#define COUNT (ARGS + 4)(%esp)
#define FIRST (ARGS + 8)(%esp)
#define SECOND (ARGS + 12)(%esp)
#define SIDES (ARGS + 16)(%esp)
#define SLICES (ARGS + 20)(%esp)
#define PASSES_PER_SLICE (ARGS + 24)(%esp)
#define STAMPS (ARGS + 28)(%esp)
#define RESULTS (ARGS + 32)(%esp)
/* Locals. */
#define LAST_STEP 0(%esp)
#define FIRST_STEP 4(%esp)
#define SLICES_LEFT 8(%esp)
#define SLICE_PASSES_LEFT 12(%esp)
#define NEXT_STAMP 16(%esp)
#define NEXT_SIDE 20(%esp)
#define SAVED_R3 24(%esp)
#define SIDE_RETURN_OFFSET 28
#define SIDE_RETURN SIDE_RETURN_OFFSET(%esp)
#define CHANGED 32(%esp)
#define SECTION_STACK DuelSectionStack

#include "TimedLoop.inc"

/* One side's slice: PASSES_PER_SLICE passes through the function whose
   address EDI points at, r1, r2 and r3 kept in their registers. The section
   calls it; it first moves its return address into the section's frame, so
   that the loop finds the section's arguments and locals where they are and
   calls its candidate with the stack aligned as the section's own calls
   would. Both copies start a 64-byte line, so that every byte lies at the same
   offset in its line in each. */
.macro SIDE_SLICE name, end
        .p2align 6
        .globl \name
        .hidden \name
        .type \name, @function
\name:
        .cfi_startproc
        popl SIDE_RETURN
        .cfi_def_cfa_offset 0
        .cfi_offset %eip, SIDE_RETURN_OFFSET
        movl PASSES_PER_SLICE, %ecx
        movl %ecx, SLICE_PASSES_LEFT
2:
        ONE_PASS
        decl SLICE_PASSES_LEFT
        jnz 2b
        pushl SIDE_RETURN
        .cfi_def_cfa_offset 4
        .cfi_offset %eip, -4
        ret
        .cfi_endproc
        .globl \end
        .hidden \end
\end:
        .size \name, . - \name
.endm

        SIDE_SLICE DuelFirstSide, DuelFirstSideEnd
        SIDE_SLICE DuelSecondSide, DuelSecondSideEnd

        .globl RunDuelSection
        .hidden RunDuelSection
        .type RunDuelSection, @function
        .p2align 4
RunDuelSection:
        .cfi_startproc
        ENTER_CALLEE_SAVED_FRAME LOCALS
        movl %esp, %gs:SECTION_STACK@ntpoff
        movl $0, CHANGED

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
        movl SIDES, %ecx
        movl %ecx, NEXT_SIDE
        movl STAMPS, %ecx
        movl %ecx, NEXT_STAMP
        STAMP

        /* Each side is reached by a call of its own, so that even these
           calls never change target. */
.Lslice:
        movl NEXT_SIDE, %ecx
        movl (%ecx), %edx
        addl $4, %ecx
        movl %ecx, NEXT_SIDE
        testl %edx, %edx
        jnz .Lsecond
        movl FIRST, %edi
        call DuelFirstSide
        jmp .Lsliced
.Lsecond:
        movl SECOND, %edi
        call DuelSecondSide
.Lsliced:
        STAMP
        decl SLICES_LEFT
        jnz .Lslice
        /* What a routine did not hand back, as far as the loop's end shows
           it: EBX and EBP the loop overwrites with r1 and r2, a pass ends
           only where ESI is at LAST_STEP, and EDI points to the function
           of the last slice's side. */
        CHECK_STACK
        cmpl FIRST, %edi
        je 1f
        cmpl SECOND, %edi
        je 1f
        orl $CHANGED_EDI, %edx
1:
        movl %edx, CHANGED

.Ldone:
        STORE_RESULTS_AND_RULE
        LEAVE_CALLEE_SAVED_FRAME LOCALS
        ret
        .cfi_endproc
        .size RunDuelSection, . - RunDuelSection

        .section .tbss, "awT", @nobits
        .p2align 2
        .type DuelSectionStack, @object
        .size DuelSectionStack, 4
DuelSectionStack:
        .zero 4

        .section .note.GNU-stack, "", @progbits
