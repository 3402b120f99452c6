// Mesa's off-screen library keeps a few allocations of its own past the
// destruction of every context (a bare program that makes and destroys one
// context shows the same): leaks whose stack runs through it are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }
