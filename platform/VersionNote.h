/* The version record that a program file carries as an ELF note: a note of
   this owner name and type whose descriptor holds four 32-bit words, the file
   version's high and low word, then the product version's. Each word holds
   two 16-bit parts, the first in its high half. Shared with assembly. */
#pragma once

#define KESTLE_VERSION_NOTE_NAME "KestleBV"
#define KESTLE_VERSION_NOTE_TYPE 1
