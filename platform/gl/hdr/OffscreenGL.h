// Off-screen OpenGL: a driver that offers pixel formats by index and makes
// contexts drawing into memory of a given size, and the contexts it makes.
// The Mesa driver is loaded at run time into a scope of its own.
#pragma once
#include <memory>
#include <string>

#include "GLFunctions.h"

// What a pixel format offers, as the off-screen check reads it.
struct OffscreenFormat {
    bool supports_opengl = false;
    bool draw_to_bitmap = false;
    bool rgba = false;
    int colour_bits = 0;
    int alpha_bits = 0;
    int depth_bits = 0;
};

class OffscreenGLContext {
public:
    virtual ~OffscreenGLContext() = default;
    // Makes this context current on the calling thread; false when it cannot be.
    virtual bool make_current() = 0;
    // Leaves the calling thread with no context when this one is current there.
    virtual void release_current() = 0;
    virtual const GLFunctions& gl() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual bool has_alpha() const = 0;
};

class OffscreenGLDriver {
public:
    virtual ~OffscreenGLDriver() = default;
    // The index of the format nearest the wanted one; 0 when none.
    virtual int choose_format(const OffscreenFormat& wanted) = 0;
    // False for an index the driver does not have.
    virtual bool describe_format(int index, OffscreenFormat& out) = 0;
    // A context on a format chosen before, over width x height pixels; null
    // when it cannot be made.
    virtual std::unique_ptr<OffscreenGLContext> create_context(int format, int width, int height) = 0;
};

// Mesa's software renderer loaded once per run; null (with the reason in
// *why) when the library or one of its entry points is missing.
OffscreenGLDriver* mesa_offscreen_driver(std::string* why = nullptr);
