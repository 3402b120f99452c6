// Mesa's off-screen library keeps a few allocations of its own past the
// destruction of every context (a bare program that makes and destroys one
// context shows the same): leaks whose stack runs through it are not ours.
// Under ThreadSanitizer, LLVM's JIT in llvmpipe sets up its library table
// without synchronisation that TSan can see when two threads first compile
// shaders: races reported inside LLVM or Mesa are theirs, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }
extern "C" const char* __tsan_default_suppressions() { return "race:libLLVM\nrace:libOSMesa.so\n"; }
