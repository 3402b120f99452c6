// The OpenGL 1.1 entry points the canvases use, resolved from one context's
// loader, so that drawing never reaches GL through a linked symbol (the
// window's libGL and the off-screen Mesa both export the same names).
#pragma once
#include <GL/gl.h>

#include <functional>

// A table of pointers, null until resolve fills them. Each member is the GL name without its "gl",
// and resolve builds the lookup string from the member's name, so a new entry needs the exact
// spelling here and a line in resolve. Without that line it stays null while complete() can still
// be true. Calls act on whichever context is current, so make the right one current first.
struct GLFunctions {
    void (*Viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void (*MatrixMode)(GLenum) = nullptr;
    void (*LoadIdentity)() = nullptr;
    void (*PushMatrix)() = nullptr;
    void (*PopMatrix)() = nullptr;
    void (*Ortho)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble) = nullptr;
    void (*ShadeModel)(GLenum) = nullptr;
    void (*Enable)(GLenum) = nullptr;
    void (*Disable)(GLenum) = nullptr;
    GLboolean (*IsEnabled)(GLenum) = nullptr;
    void (*BlendFunc)(GLenum, GLenum) = nullptr;
    void (*ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void (*Clear)(GLbitfield) = nullptr;
    void (*Rectd)(GLdouble, GLdouble, GLdouble, GLdouble) = nullptr;
    void (*Color3d)(GLdouble, GLdouble, GLdouble) = nullptr;
    void (*Color4d)(GLdouble, GLdouble, GLdouble, GLdouble) = nullptr;
    void (*LineWidth)(GLfloat) = nullptr;
    void (*GetFloatv)(GLenum, GLfloat*) = nullptr;
    void (*GetIntegerv)(GLenum, GLint*) = nullptr;
    void (*Scissor)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void (*PushAttrib)(GLbitfield) = nullptr;
    void (*PopAttrib)() = nullptr;
    void (*RasterPos2d)(GLdouble, GLdouble) = nullptr;
    void (*Bitmap)(GLsizei, GLsizei, GLfloat, GLfloat, GLfloat, GLfloat, const GLubyte*) = nullptr;
    void (*PixelZoom)(GLfloat, GLfloat) = nullptr;
    void (*PixelStorei)(GLenum, GLint) = nullptr;
    void (*DrawPixels)(GLsizei, GLsizei, GLenum, GLenum, const void*) = nullptr;
    // Writes into the caller's memory, with rows padded to GL_PACK_ALIGNMENT; set that through
    // PixelStorei before sizing a buffer by width alone.
    void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
    void (*ReadBuffer)(GLenum) = nullptr;
    void (*DrawBuffer)(GLenum) = nullptr;
    void (*NewList)(GLuint, GLenum) = nullptr;
    void (*EndList)() = nullptr;
    void (*DeleteLists)(GLuint, GLsizei) = nullptr;
    void (*ListBase)(GLuint) = nullptr;
    void (*CallLists)(GLsizei, GLenum, const void*) = nullptr;
    void (*Begin)(GLenum) = nullptr;
    void (*End)() = nullptr;
    void (*Vertex3dv)(const GLdouble*) = nullptr;
    // Keeps only the address: the array must stay alive and in place until DrawArrays has read it.
    void (*VertexPointer)(GLint, GLenum, GLsizei, const void*) = nullptr;
    void (*EnableClientState)(GLenum) = nullptr;
    void (*DisableClientState)(GLenum) = nullptr;
    void (*DrawArrays)(GLenum, GLint, GLsizei) = nullptr;
    // Can return null, which must be checked before making a string of it.
    const GLubyte* (*GetString)(GLenum) = nullptr;
    GLenum (*GetError)() = nullptr;
    void (*Flush)() = nullptr;
    void (*Finish)() = nullptr;

    // Every entry from the loader; false (and the table left unusable) when
    // any is missing.
    bool resolve(const std::function<void*(const char*)>& loader);
    // The result of the last resolve, false before the first. Surfaces and contexts test it before
    // they let drawing code use the table.
    bool complete() const { return complete_; }

private:
    bool complete_ = false;
};
