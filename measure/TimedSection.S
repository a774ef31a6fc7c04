/* The benchmark's timed section (declared in TimedSection.h). It is written
   out by hand so that the build can neither merge, hoist nor drop a call, and
   so that the loop's form and place do not depend on the compiler: the
   function pointer is loaded into a register and called through it at each
   call, and the loop body starts a 64-byte line. The time-stamp counter is
   read only between passes, never inside one, so the calls stay as they
   are; a slice's stamp costs a few dozen cycles against its passes' millions.
   A calibration slice, a chain of dependent additions of known length, runs
   at the end of every few slices, before their stamp, so that the core clock
   is measured in the run's own ticks, in its thread, at its moments. */

        .text

#include "CalleeSavedFrame.inc"

#define LOCALS 44
/* Arguments. */
#define DATA ARGS(%esp)
#define COUNT (ARGS + 4)(%esp)
#define PASSES (ARGS + 8)(%esp)
#define FUNCTION (ARGS + 12)(%esp)
#define RESULTS (ARGS + 16)(%esp)
#define PASSES_PER_SLICE (ARGS + 20)(%esp)
#define STAMPS (ARGS + 24)(%esp)
#define CALIBRATION (ARGS + 28)(%esp)
/* Locals. */
#define LAST_STEP 0(%esp)
#define PASSES_LEFT 4(%esp)
#define FIRST_STEP 8(%esp)
#define SLICE_PASSES_LEFT 12(%esp)
#define NEXT_STAMP 16(%esp)
#define SAVED_R3 20(%esp)
#define SLICES_TO_CALIBRATION 24(%esp)
#define NEXT_CALIBRATION 28(%esp)
#define CALIBRATION_START_LOW 32(%esp)
#define CALIBRATION_START_HIGH 36(%esp)
#define CHANGED 40(%esp)
#define SECTION_STACK TimedSectionStack

#include "TimedLoop.inc"

/* Must match CalibrationAddsPerRound in TimedSection.h. */
#define ADDS_PER_ROUND 128

/* A calibration slice: the rounds of the calibration table's chain between
   two fenced reads of the counter, so that neither the benchmark's calls
   before it nor its own additions overlap the reads; the ticks it took go to
   NEXT_CALIBRATION. Every addition waits for the one before, so a round takes
   ADDS_PER_ROUND core cycles where an addition takes one; the loop's count
   runs beside the chain. Keeps r3 in EAX. */
.macro CALIBRATE
        movl %eax, SAVED_R3
        movl CALIBRATION, %ecx
        movl (%ecx), %edx
        movl %edx, SLICES_TO_CALIBRATION
        movl 4(%ecx), %ecx
        lfence
        rdtsc
        lfence
        movl %eax, CALIBRATION_START_LOW
        movl %edx, CALIBRATION_START_HIGH
        .p2align 4
1:
        .rept ADDS_PER_ROUND
        addl %edx, %eax
        .endr
        decl %ecx
        jnz 1b
        lfence
        rdtsc
        subl CALIBRATION_START_LOW, %eax
        sbbl CALIBRATION_START_HIGH, %edx
        movl NEXT_CALIBRATION, %ecx
        movl %eax, (%ecx)
        movl %edx, 4(%ecx)
        addl $8, %ecx
        movl %ecx, NEXT_CALIBRATION
        movl SAVED_R3, %eax
.endm

/* The section, under the name given: the benchmark's own and, byte for byte
   the same, the copies a sweep gives each of its candidates, so that no call
   site of one alternates between two candidates. */
.macro TIMED_SECTION name
        .globl \name
        .hidden \name
        .type \name, @function
        .p2align 4
\name:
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
        jl .Ldone\@
        movl PASSES, %edx
        testl %edx, %edx
        jle .Ldone\@
        movl %edx, PASSES_LEFT
        STEP_BOUNDS
        movl FUNCTION, %edi
        /* Without a stamp table the slice count starts beyond the passes and
           never runs out. */
        movl STAMPS, %ecx
        movl %ecx, NEXT_STAMP
        testl %ecx, %ecx
        jz .Lunsliced\@
        movl PASSES_PER_SLICE, %ecx
        movl %ecx, SLICE_PASSES_LEFT
        /* Without a calibration table the count to the next calibration
           starts beyond the slices and never runs out. */
        movl CALIBRATION, %ecx
        testl %ecx, %ecx
        jz .Luncalibrated\@
        movl 8(%ecx), %edx
        movl %edx, NEXT_CALIBRATION
        movl (%ecx), %edx
        movl %edx, SLICES_TO_CALIBRATION
        jmp .Lstamped\@
.Luncalibrated\@:
        incl %edx
        movl %edx, SLICES_TO_CALIBRATION
.Lstamped\@:
        STAMP
        jmp .Lpass\@
.Lunsliced\@:
        incl %edx
        movl %edx, SLICE_PASSES_LEFT

.Lpass\@:
        ONE_PASS
        decl SLICE_PASSES_LEFT
        jnz .Lsliced\@
        decl SLICES_TO_CALIBRATION
        jnz .Lcalibrated\@
        CALIBRATE
.Lcalibrated\@:
        STAMP
        movl PASSES_PER_SLICE, %ecx
        movl %ecx, SLICE_PASSES_LEFT
.Lsliced\@:
        decl PASSES_LEFT
        jnz .Lpass\@
        /* What a routine did not hand back, as far as the loop's end shows
           it: EBX and EBP the loop overwrites with r1 and r2, and a pass
           ends only where ESI is at LAST_STEP. */
        CHECK_STACK
        cmpl FUNCTION, %edi
        je 1f
        orl $CHANGED_EDI, %edx
1:
        movl %edx, CHANGED
        /* A last slice shorter than the others ends with the run. */
        cmpl $0, NEXT_STAMP
        je .Ldone\@
        movl PASSES_PER_SLICE, %ecx
        cmpl %ecx, SLICE_PASSES_LEFT
        je .Ldone\@
        STAMP

.Ldone\@:
        STORE_RESULTS_AND_RULE
        LEAVE_CALLEE_SAVED_FRAME LOCALS
        ret
        .cfi_endproc
        .size \name, . - \name

.endm

        TIMED_SECTION RunTimedSection
        .irp copy, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11
        TIMED_SECTION TimedSectionCopy\copy
        .endr

        .section .tbss, "awT", @nobits
        .p2align 2
        .type TimedSectionStack, @object
        .size TimedSectionStack, 4
TimedSectionStack:
        .zero 4

        .section .note.GNU-stack, "", @progbits
