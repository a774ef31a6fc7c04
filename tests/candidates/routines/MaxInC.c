/* A user's routine as the README shows it. */
__attribute__((regparm(2))) int MyMax(int a, int b) { return a > b ? a : b; }
