/*
 * Fills the table by asking the caller's loader for each GL name, and records whether all were
 * found.
 */
#include "GLFunctions.h"

namespace {
// F is deduced from the slot, so each address is cast to that member's own signature.
template <typename F>
bool take(F& slot, const std::function<void*(const char*)>& loader, const char* name) {
    slot = reinterpret_cast<F>(loader(name));
    return slot != nullptr;
}
}  // namespace

bool GLFunctions::resolve(const std::function<void*(const char*)>& loader) {
    bool ok = true;
// Viewport becomes "glViewport". take stands before && so that a miss does not stop the later
// lookups; ok then stays false.
#define KALDRA_GL(name) ok = take(name, loader, "gl" #name) && ok
    KALDRA_GL(Viewport); KALDRA_GL(MatrixMode); KALDRA_GL(LoadIdentity); KALDRA_GL(PushMatrix); KALDRA_GL(PopMatrix); KALDRA_GL(Ortho);
    KALDRA_GL(ShadeModel); KALDRA_GL(Enable); KALDRA_GL(Disable); KALDRA_GL(IsEnabled);
    KALDRA_GL(BlendFunc); KALDRA_GL(ClearColor); KALDRA_GL(Clear); KALDRA_GL(Rectd);
    KALDRA_GL(Color3d); KALDRA_GL(Color4d); KALDRA_GL(LineWidth); KALDRA_GL(GetFloatv);
    KALDRA_GL(GetIntegerv); KALDRA_GL(Scissor); KALDRA_GL(PushAttrib); KALDRA_GL(PopAttrib);
    KALDRA_GL(RasterPos2d); KALDRA_GL(Bitmap); KALDRA_GL(PixelZoom); KALDRA_GL(PixelStorei);
    KALDRA_GL(DrawPixels); KALDRA_GL(ReadPixels); KALDRA_GL(ReadBuffer); KALDRA_GL(DrawBuffer);
    KALDRA_GL(NewList); KALDRA_GL(EndList); KALDRA_GL(DeleteLists); KALDRA_GL(ListBase);
    KALDRA_GL(CallLists); KALDRA_GL(Begin); KALDRA_GL(End); KALDRA_GL(Vertex3dv);
    KALDRA_GL(VertexPointer); KALDRA_GL(EnableClientState); KALDRA_GL(DisableClientState);
    KALDRA_GL(DrawArrays); KALDRA_GL(GetString); KALDRA_GL(GetError); KALDRA_GL(Flush);
    KALDRA_GL(Finish);
#undef KALDRA_GL
    // Overwritten on each call, so a failed resolve also withdraws an earlier success.
    complete_ = ok;
    return ok;
}
