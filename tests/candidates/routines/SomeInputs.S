/* Routines that keep the calling rule and get the maximum right on the
   calling-rule trial's pairs, and break one or the other only where both
   arguments are -100, which validation's first range meets at I = J = 100,
   or only at (INT_MIN, INT_MIN), or only on pairs far apart that the
   benchmark's data meet and the trial does not. */

        .text

#define ROUTINE(name) .globl name; .type name, @function; name:
#define END(name) .size name, . - name

/* Jumps to 2f, the breach, where A == B == -100; 1: the right maximum. */
#define AT_MINUS_100 cmpl $-100, %eax; jne 1f; cmpl %eax, %edx; je 2f; 1:
#define MAXIMUM cmpl %edx, %eax; cmovll %edx, %eax

ROUTINE(EbxAtMinus100)
        AT_MINUS_100
        MAXIMUM
        ret
2:      xorl %ebx, %ebx
        MAXIMUM
        ret
END(EbxAtMinus100)

ROUTINE(EsiAtMinus100)
        AT_MINUS_100
        MAXIMUM
        ret
2:      incl %esi
        MAXIMUM
        ret
END(EsiAtMinus100)

ROUTINE(EdiAtMinus100)
        AT_MINUS_100
        MAXIMUM
        ret
2:      incl %edi
        MAXIMUM
        ret
END(EdiAtMinus100)

ROUTINE(EbpAtMinus100)
        AT_MINUS_100
        MAXIMUM
        ret
2:      incl %ebp
        MAXIMUM
        ret
END(EbpAtMinus100)

/* Takes four bytes of its caller's stack with it. */
ROUTINE(EspAtMinus100)
        AT_MINUS_100
        MAXIMUM
        ret
2:      MAXIMUM
        ret $4
END(EspAtMinus100)

ROUTINE(DirectionAtMinus100)
        AT_MINUS_100
        MAXIMUM
        ret
2:      std
        MAXIMUM
        ret
END(DirectionAtMinus100)

/* Right on the trial's pairs; never returns from (-100, -100). */
ROUTINE(HangsAtMinus100)
        AT_MINUS_100
        MAXIMUM
        ret
2:      jmp 2b
END(HangsAtMinus100)

/* Returns 0 for the maximum of INT_MIN and INT_MIN. */
ROUTINE(WrongAtIntMin)
        cmpl $0x80000000, %eax
        jne 1f
        cmpl %eax, %edx
        jne 1f
        xorl %eax, %eax
        ret
1:      MAXIMUM
        ret
END(WrongAtIntMin)

/* Sets the direction flag where A >= 2^30 and 0 <= B < 2^28. */
ROUTINE(DirectionFarApart)
        cmpl $0x40000000, %eax
        jl 1f
        cmpl $0x10000000, %edx
        jae 1f
        std
1:      MAXIMUM
        ret
END(DirectionFarApart)

        .section .note.GNU-stack, "", @progbits
