// Mesa's off-screen library exports every gl* name that the window system's
// libGL does: it is opened with RTLD_LOCAL and GL is reached only through
// its own OSMesaGetProcAddress, so neither library's symbols reach the other.
#include <dlfcn.h>

#include <mutex>
#include <vector>

#include "OffscreenGL.h"

namespace {
constexpr GLenum kOSMesaRGBA = GL_RGBA;
constexpr GLenum kOSMesaRGB = GL_RGB;

using OSMesaContextHandle = void*;
using CreateContextExt = OSMesaContextHandle (*)(GLenum, GLint, GLint, GLint, OSMesaContextHandle);
using DestroyContext = void (*)(OSMesaContextHandle);
using MakeCurrent = GLboolean (*)(OSMesaContextHandle, void*, GLenum, GLsizei, GLsizei);
using GetProcAddress = void* (*)(const char*);
using GetCurrentContext = OSMesaContextHandle (*)();

// Filled once by load. The handle is not closed, so the entry points stay good for the contexts
// and the driver, which hold only a reference to this.
struct MesaLibrary {
    void* handle = nullptr;
    CreateContextExt create = nullptr;
    DestroyContext destroy = nullptr;
    MakeCurrent make_current = nullptr;
    GetProcAddress proc = nullptr;
    GetCurrentContext current = nullptr;
};

// Format 1 keeps alpha, format 2 does not; both have a depth buffer.
const OffscreenFormat kFormats[] = {
    {true, true, true, 24, 8, 24},
    {true, true, true, 24, 0, 24},
};

// Owns the Mesa context handle and the memory it draws into. The GL table is filled by the first
// successful make_current, so gl() is of no use before that.
class MesaContext : public OffscreenGLContext {
public:
    // Takes over ctx. 100 x 50 pixels need 20000 bytes with alpha and 15000 without.
    MesaContext(const MesaLibrary& lib, OSMesaContextHandle ctx, bool alpha, int w, int h)
        : lib_(lib), ctx_(ctx), alpha_(alpha), w_(w), h_(h), pixels_(std::size_t(w) * h * (alpha ? 4 : 3)) {}
    ~MesaContext() override {
        // A context destroyed while current would leave GL's dispatch on it.
        release_current();
        lib_.destroy(ctx_);
    }

    bool make_current() override {
        // The same buffer is handed over each time, so the picture lasts from one call to the
        // next.
        if (!lib_.make_current(ctx_, pixels_.data(), GL_UNSIGNED_BYTE, w_, h_)) return false;
        if (!resolved_) {
            // Set before the lookup, so that it runs once; if an entry is missing, later calls
            // return false as well.
            resolved_ = true;
            gl_.resolve([this](const char* name) { return lib_.proc(name); });
        }
        return gl_.complete();
    }
    // Only this context: another one current on the thread is left alone.
    void release_current() override {
        if (lib_.current() == ctx_) lib_.make_current(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
    }
    const GLFunctions& gl() const override { return gl_; }
    int width() const override { return w_; }
    int height() const override { return h_; }
    bool has_alpha() const override { return alpha_; }

private:
    const MesaLibrary& lib_;
    OSMesaContextHandle ctx_;
    bool alpha_;
    int w_, h_;
    // Mesa draws through a raw pointer to this, so it must not be resized. The destructor's body
    // lets go of the context before this memory is freed.
    std::vector<unsigned char> pixels_;
    GLFunctions gl_;
    bool resolved_ = false;
};

class MesaDriver : public OffscreenGLDriver {
public:
    explicit MesaDriver(const MesaLibrary& lib) : lib_(lib) {}

    int choose_format(const OffscreenFormat& wanted) override {
        // Only OpenGL support and alpha decide: 8 alpha bits give format 1, none gives format 2.
        // Colour and depth wishes are not compared.
        if (!wanted.supports_opengl) return 0;
        return wanted.alpha_bits > 0 ? 1 : 2;
    }
    bool describe_format(int index, OffscreenFormat& out) override {
        // Indices count from 1, as 0 means no format; index 2 reads kFormats[1]. A refused index
        // leaves out unchanged.
        if (index < 1 || index > 2) return false;
        out = kFormats[index - 1];
        return true;
    }
    std::unique_ptr<OffscreenGLContext> create_context(int format, int width, int height) override {
        // Checked before Mesa makes anything. The largest size with alpha takes 16384 x 16384 x 4
        // bytes, which is 1 GiB.
        if (format < 1 || format > 2 || width <= 0 || height <= 0 || width > 16384 || height > 16384)
            return nullptr;
        const bool alpha = format == 1;
        // 24 depth bits, as kFormats promises; no stencil or accumulation buffer, and no lists
        // shared with another context.
        OSMesaContextHandle ctx = lib_.create(alpha ? kOSMesaRGBA : kOSMesaRGB, 24, 0, 0, nullptr);
        if (!ctx) return nullptr;
        return std::make_unique<MesaContext>(lib_, ctx, alpha, width, height);
    }

private:
    const MesaLibrary& lib_;
};

bool load(MesaLibrary& lib, std::string& why) {
    // The first name that opens is used; the rest are not tried, even if it lacks an entry point.
    for (const char* name : {"libOSMesa.so.8", "libOSMesa.so.6", "libOSMesa.so"}) {
        lib.handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (lib.handle) break;
    }
    if (!lib.handle) {
        why = "libOSMesa could not be opened";
        return false;
    }
    lib.create = reinterpret_cast<CreateContextExt>(dlsym(lib.handle, "OSMesaCreateContextExt"));
    lib.destroy = reinterpret_cast<DestroyContext>(dlsym(lib.handle, "OSMesaDestroyContext"));
    lib.make_current = reinterpret_cast<MakeCurrent>(dlsym(lib.handle, "OSMesaMakeCurrent"));
    lib.proc = reinterpret_cast<GetProcAddress>(dlsym(lib.handle, "OSMesaGetProcAddress"));
    lib.current = reinterpret_cast<GetCurrentContext>(dlsym(lib.handle, "OSMesaGetCurrentContext"));
    // All five are required here because the contexts call them without a check.
    if (!lib.create || !lib.destroy || !lib.make_current || !lib.proc || !lib.current) {
        why = "libOSMesa lacks an entry point";
        return false;
    }
    return true;
}
}  // namespace

OffscreenGLDriver* mesa_offscreen_driver(std::string* why) {
    static MesaLibrary lib;
    static std::string reason;
    static std::unique_ptr<MesaDriver> driver;
    static std::once_flag once;
    // A failure is remembered too: later calls do not try again and get null with the same reason.
    std::call_once(once, [] {
        if (load(lib, reason)) driver = std::make_unique<MesaDriver>(lib);
    });
    // Left empty after success, replacing whatever the caller's string held. The driver stays
    // owned here, so callers must not delete it.
    if (why) *why = reason;
    return driver.get();
}
