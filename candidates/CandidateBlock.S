/* The candidate block: 24 copies of six Max implementations, placed by filler
   routines so that the four copies of each implementation start at four
   different residues modulo 16. The bytes are what the tool measures: they are
   written out literally, never left to the assembler's choice of encoding. */

        .text

#define BEGIN_ROUTINE(name) \
        .globl name; .hidden name; .type name, @function; name:
#define END_ROUTINE(name) .size name, . - name

/* Fill bytes after a routine, up to the next multiple of 4. */
#define FILL1 .byte 0x90
#define FILL2 .byte 0x8B, 0xC0

#define MAX_RTL_IA32_1   .byte 0x3B, 0xD0, 0x7C, 0x02, 0x8B, 0xC2, 0xC3; FILL1
#define MAX_TQW_PAS_1    .byte 0x3B, 0xD0, 0x7E, 0x02, 0x8B, 0xC2, 0xC3; FILL1
#define MAX_TQW_IA32_1   .byte 0x39, 0xC2, 0x7E, 0x02, 0x89, 0xD0, 0xC3; FILL1
#define MAX_ZRN_IA32_1   .byte 0x39, 0xC2, 0x0F, 0x4F, 0xC2, 0xC3; FILL2
#define MAX_ULK_PAS_1    .byte 0x3B, 0xD0, 0x0F, 0x9C, 0xC1, 0x83, 0xE1, 0x7F, \
                               0x49, 0x2B, 0xD0, 0x23, 0xCA, 0x03, 0xC1, 0xC3
#define MAX_ULK_IA32_1   .byte 0x31, 0xC9, 0x29, 0xC2, 0x0F, 0x9C, 0xC1, 0x83, \
                               0xE9, 0x01, 0x21, 0xCA, 0x01, 0xD0, 0xC3; FILL1

#define COPY(name, body) BEGIN_ROUTINE(name) body; END_ROUTINE(name)
/* NOP; RET, then the two fill bytes: moves what follows by 4 bytes. */
#define FILLER(n) BEGIN_ROUTINE(AlignFiller##n) .byte 0x90, 0xC3; FILL2; END_ROUTINE(AlignFiller##n)

        .balign 16
BEGIN_ROUTINE(CandidateBlockStart)
COPY(Max_RTL_IA32_1_a, MAX_RTL_IA32_1)
FILLER(1)
FILLER(2)
FILLER(3)
COPY(Max_RTL_IA32_1_b, MAX_RTL_IA32_1)
COPY(Max_RTL_IA32_1_c, MAX_RTL_IA32_1)
FILLER(4)
COPY(Max_RTL_IA32_1_d, MAX_RTL_IA32_1)
COPY(Max_TQW_Pas_1_a, MAX_TQW_PAS_1)
COPY(Max_TQW_Pas_1_b, MAX_TQW_PAS_1)
FILLER(5)
COPY(Max_TQW_Pas_1_c, MAX_TQW_PAS_1)
COPY(Max_TQW_Pas_1_d, MAX_TQW_PAS_1)
COPY(Max_TQW_IA32_1_a, MAX_TQW_IA32_1)
COPY(Max_TQW_IA32_1_b, MAX_TQW_IA32_1)
FILLER(6)
COPY(Max_TQW_IA32_1_c, MAX_TQW_IA32_1)
COPY(Max_TQW_IA32_1_d, MAX_TQW_IA32_1)
COPY(Max_ZRN_IA32_1_a, MAX_ZRN_IA32_1)
COPY(Max_ZRN_IA32_1_b, MAX_ZRN_IA32_1)
FILLER(7)
COPY(Max_ZRN_IA32_1_c, MAX_ZRN_IA32_1)
COPY(Max_ZRN_IA32_1_d, MAX_ZRN_IA32_1)
COPY(Max_Ulk_Pas_1_a, MAX_ULK_PAS_1)
FILLER(8)
COPY(Max_Ulk_Pas_1_b, MAX_ULK_PAS_1)
FILLER(9)
COPY(Max_Ulk_Pas_1_c, MAX_ULK_PAS_1)
FILLER(10)
COPY(Max_Ulk_Pas_1_d, MAX_ULK_PAS_1)
COPY(Max_Ulk_IA32_1_a, MAX_ULK_IA32_1)
FILLER(11)
COPY(Max_Ulk_IA32_1_b, MAX_ULK_IA32_1)
FILLER(12)
COPY(Max_Ulk_IA32_1_c, MAX_ULK_IA32_1)
FILLER(13)
COPY(Max_Ulk_IA32_1_d, MAX_ULK_IA32_1)
BEGIN_ROUTINE(CandidateBlockEnd)

/* The run-time library's own maximum: the bytes of Max_RTL_IA32_1, outside the
   block, at a multiple of 16. */
        .balign 16
COPY(LibraryMax, MAX_RTL_IA32_1)

        .section .note.GNU-stack, "", @progbits
