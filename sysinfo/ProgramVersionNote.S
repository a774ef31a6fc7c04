/* The program's version record (see platform/VersionNote.h). An allocated
   note lands in a PT_NOTE segment, which strip keeps. The version parts come
   from the build as KESTLE_FILE_VERSION_MS/LS and KESTLE_PRODUCT_VERSION_MS/LS. */
#include "platform/VersionNote.h"

    .section .note.kestle.version, "a", @note
    .balign 4
    .long 2f - 1f
    .long 4f - 3f
    .long KESTLE_VERSION_NOTE_TYPE
1:  .asciz KESTLE_VERSION_NOTE_NAME
2:  .balign 4
3:  .long KESTLE_FILE_VERSION_MS, KESTLE_FILE_VERSION_LS
    .long KESTLE_PRODUCT_VERSION_MS, KESTLE_PRODUCT_VERSION_LS
4:  .balign 4

    .section .note.GNU-stack, "", @progbits
