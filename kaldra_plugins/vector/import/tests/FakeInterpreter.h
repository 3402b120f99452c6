// A scripted stand-in for the PostScript interpreter: reads the program as
// the real one would, then plays a script against the client's device.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PsInterpreter.h"

namespace ps_fake {

// A path built by chained calls. The two flags are plain fields, so a test decides what the device
// is told about the path.
struct Path : PsPath {
    std::vector<std::pair<int, std::array<Vector2, 3>>> elements;
    bool painted_flag = false;
    bool changed_flag = false;

    int element(size_t i, Vector2 points[3]) const override {
        if (i >= elements.size()) return kPsPathEnd;
        // Copies three points whatever the kind, so the caller's array needs room for three even
        // for a moveto; those the kind does not use are default ones.
        for (int k = 0; k < 3; ++k) points[k] = elements[i].second[static_cast<size_t>(k)];
        return elements[i].first;
    }
    bool painted() const override { return painted_flag; }
    bool changed() const override { return changed_flag; }

    Path& move(double x, double y) { return add(kPsMoveTo, {Vector2(x, y)}); }
    Path& line(double x, double y) { return add(kPsLineTo, {Vector2(x, y)}); }
    Path& curve(Vector2 a, Vector2 b, Vector2 c) { return add(kPsCurveTo, {a, b, c}); }
    Path& close() { return add(kPsClosePath, {}); }
    Path& add(int kind, std::array<Vector2, 3> p) {
        elements.emplace_back(kind, p);
        return *this;
    }
};

inline Path square(double x, double y, double side, bool closed = true) {
    Path p;
    // Four corners and no line back to the start: closing is left to the closepath, so the open
    // form has three sides.
    p.move(x, y).line(x + side, y).line(x + side, y + side).line(x, y + side);
    if (closed) p.close();
    return p;
}

struct GState : PsGState {
    double r = 0, g = 0, b = 0;
    double width = 1;
    float scale = 1;
    int cap = 0;
    int join = 0;
    void colour_rgb(double& red, double& green, double& blue) const override {
        red = r;
        green = g;
        blue = b;
    }
    double line_width() const override { return width; }
    float line_width_scale() const override { return scale; }
    int line_cap() const override { return cap; }
    int line_join() const override { return join; }
};

// What the interpreter does after painting a path.
inline void paint(VectorDevice& d, bool stroke, Path& p, const GState& gs) {
    if (stroke)
        d.stroke(p, gs);
    else
        d.fill(p, gs);
    // Painting the same Path again now reports it as painted and unchanged, which lets a device
    // reuse its curves. A test that wants new ones sets changed_flag first.
    p.painted_flag = true;
    p.changed_flag = false;
}

// Installs itself for its lifetime and puts the previous interpreter back at the end, so nested
// instances must end in reverse order. What a run was given stays in the public fields for
// checking.
class Interpreter : public PsInterpreter {
public:
    Interpreter() { previous_ = PsInterpreter::install(this); }
    ~Interpreter() override { PsInterpreter::install(previous_); }

    void run(PsClient& client, PsInput& program, const PsRunOptions& options) override {
        ++runs;
        restricted = options.restricted;
        name = program.name();
        // The text and blocks of an earlier run are dropped, while runs keeps counting and script
        // and error stay as the test set them.
        text.clear();
        blocks.clear();
        char buf[4096];
        // The size of each read is kept, so a test can see how the input was handed over: 10000
        // bytes come as 4096, 4096 and 1808.
        for (size_t n; (n = program.read(buf, sizeof buf)) > 0;) {
            blocks.push_back(n);
            text.append(buf, n);
        }
        // The client is current only while the script plays, after the whole program has been
        // read.
        current_ = &client;
        if (script) script(*client.device());
        current_ = nullptr;
    }
    std::string error_code() const override { return error; }
    PsClient* current_client() const override { return current_; }

    std::function<void(VectorDevice&)> script;
    std::string error;
    int runs = 0;
    bool restricted = false;
    std::string name;
    std::string text;
    std::vector<size_t> blocks;

private:
    PsInterpreter* previous_ = nullptr;
    PsClient* current_ = nullptr;
};

}  // namespace ps_fake
