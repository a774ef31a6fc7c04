"""A text listing of the user's own routines, shared by the tests that load
it: one a correct maximum, one that takes EBX for its own, and one named as
a built-in implementation."""

# cmp %edx,%eax; cmovl %edx,%eax; ret; and one that takes EBX for its own.
LISTING = ("# mine\n"
           "MyMax: 39 d0 0f 4c c2 c3\n"
           "WritesEbx: 89d3 39d0 0f4cc2 c3\n"
           "Max_ZRN_IA32_1: c3\n")
COPIES = ["MyMax_a", "MyMax_b", "MyMax_c", "MyMax_d"]
BROKEN_COPIES = [f"WritesEbx_{copy}" for copy in "abcd"]
REFUSED = ('kestle-bv: Routine "Max_ZRN_IA32_1" of file "mine.txt" is not loaded: '
           "a built-in candidate has that name.")
