// What the EPS import uses of the PostScript interpreter: a client owning a
// drawing device, the graphics state and current path the device reads when
// the program paints, and runs of a program source. The interpreter installs
// itself as the default; tests may install another.
#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "Vector.h"

// The colour, line width and line style the program paints with.
class PsGState {
public:
    virtual ~PsGState() = default;
    virtual void colour_rgb(double& red, double& green, double& blue) const = 0;
    virtual double line_width() const = 0;
    // Device units per user-space unit of the line width.
    virtual float line_width_scale() const = 0;
    virtual int line_cap() const = 0;   // 0 butt, 1 round, 2 square
    virtual int line_join() const = 0;  // 0 miter, 1 round, 2 bevel
};

// Path element kinds, as the iterator gives them.
enum PsPathElement : int { kPsPathEnd = 0, kPsMoveTo = 2, kPsClosePath = 3, kPsCurveTo = 4, kPsLineTo = 5 };

// The current path, points in device coordinates; its two flags are set by
// the interpreter after the path has been painted.
class PsPath {
public:
    virtual ~PsPath() = default;
    // Element i: its kind and points (one, or three for a curve); kPsPathEnd past the last.
    virtual int element(size_t i, Vector2 points[3]) const = 0;
    virtual bool painted() const = 0;
    virtual bool changed() const = 0;
};

struct PsPathIterator {
    const PsPath* path = nullptr;
    size_t next = 0;
};
inline void ps_path_iterator_init(PsPathIterator& it, const PsPath& path) {
    it.path = &path;
    it.next = 0;
}
// The next element's kind (kPsPathEnd at the end) and its points.
inline int ps_path_iterator_next(PsPathIterator& it, Vector2 points[3]) {
    if (it.path == nullptr) return kPsPathEnd;
    const int kind = it.path->element(it.next, points);
    if (kind != kPsPathEnd) ++it.next;
    return kind;
}

// Receives the samples of one `image`: one buffer per sample plane, all of length bytes.
class PsImageSink {
public:
    virtual ~PsImageSink() = default;
    virtual void data(const unsigned char* const* planes, int plane_count, size_t length) = 0;
    virtual void finish() {}
};

// The drawing device the interpreter calls for the current client; every
// painting operation does nothing by default.
class VectorDevice {
public:
    using State = std::array<unsigned char, 112>;
    virtual ~VectorDevice() = default;
    virtual void stroke(const PsPath&, const PsGState&) {}
    // "fill" and "eofill" alike.
    virtual void fill(const PsPath&, const PsGState&) {}
    // A sink for the samples of an image; the default ignores them.
    virtual std::unique_ptr<PsImageSink> begin_image(int width, int height, int bits_per_sample, int samples_per_pixel);
    State get_state() const { return state_; }
    void set_state(const State& s) { state_ = s; }

private:
    State state_{};
};

// A client of the interpreter: owns its device.
class PsClient {
public:
    explicit PsClient(std::unique_ptr<VectorDevice> device) : device_(std::move(device)) {}
    virtual ~PsClient() = default;
    PsClient(const PsClient&) = delete;
    PsClient& operator=(const PsClient&) = delete;
    VectorDevice* device() const { return device_.get(); }
    // Where painted images go; null when the client keeps none.
    virtual const char* image_path() const { return nullptr; }

private:
    std::unique_ptr<VectorDevice> device_;
};

// A program's bytes, read in order.
class PsInput {
public:
    virtual ~PsInput() = default;
    // Up to n bytes into buf; 0 at the end.
    virtual size_t read(char* buf, size_t n) = 0;
    // The name the interpreter reports errors under.
    virtual const std::string& name() const = 0;
};

struct PsRunOptions {
    // Disk files open read-only, and only the program itself, the prologue
    // and the font folders; %stdout and %stderr stay open.
    bool restricted = true;
};

class PsInterpreter {
public:
    virtual ~PsInterpreter() = default;
    // Runs the program with client current.
    virtual void run(PsClient& client, PsInput& program, const PsRunOptions& options) = 0;
    // The text of the last run's error; empty when it had none.
    virtual std::string error_code() const = 0;
    // The client of the run under way; null between runs.
    virtual PsClient* current_client() const = 0;

    // The installed interpreter, else the PostScript language interpreter.
    static PsInterpreter* installed();
    // Installs one (not owned; null removes it); the previous one.
    static PsInterpreter* install(PsInterpreter* interpreter);
};
