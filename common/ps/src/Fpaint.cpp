// The device boundary: the current and base devices, the painting family and
// the image family with its sample delivery protocol.
#include <cstring>
#include <deque>
#include <vector>

#include "PSDevice.h"
#include "PSExec.h"
#include "PSFamilies.h"
#include "PSGState.h"
#include "PSOperator.h"
#include "PSStream.h"

namespace {

// The device is built on first use and lives until the program ends, so there is something to draw
// on before a device is chosen.
PSDevice& base_device() {
    static PSDevice device;
    return device;
}
// Borrowed, not owned: whoever sets it must keep the device alive while it is current. Null
// selects the base device.
PSDevice* g_device = nullptr;

enum Paint { FILL, EOFILL, STROKE };

bool g_painting = true;
// Used only while painting is off, and it may be null even then, in which case the paths are
// dropped.
std::vector<PSPathElement>* g_collect = nullptr;

// Fill and stroke both consume the path: whether it is drawn, collected or dropped, it is empty
// afterwards.
void paint(Paint kind) {
    PSPath& p = ps_current_gstate().path;
    if (!g_painting) {
        // Leaves out the end marker, so elements gathered from several paint calls can be joined
        // into one list.
        if (g_collect) g_collect->insert(g_collect->end(), p.elements.begin(), p.elements.begin() + long(p.drawn_count()));
        p.mark();
        p.reset();
        return;
    }
    // The device receives a list closed by the marker, so this has to come before the drawing
    // calls.
    p.end_marker();
    if (kind == STROKE) ps_current_device().stroke(p);
    else ps_current_device().fill(p);
    p.changed_since_save = p.changed_since_restore = true;
    p.reset();
}

void op_erasepage() { ps_current_device().erasepage(); }
void op_showpage() { ps_current_device().showpage(); }
void op_copypage() { ps_current_device().copypage(); }
void op_fill() { paint(FILL); }
void op_eofill() { paint(EOFILL); }
void op_stroke() { paint(STROKE); }
void op_nothing() {}

// An array stands for a procedure that is run for each round of data.
bool is_source(const PSObject& o) { return o.type == PS_ARRAY || o.type == PS_FILE || o.type == PS_STRING; }

// The most bytes one round reads from a file source.
constexpr size_t kFileChunk = 4096;

// One round's bytes of a source: false after an error; an empty result ends the image.
bool offer(const PSObject& source, size_t want, std::vector<uint8_t>& scratch, const uint8_t*& bytes, size_t& length) {
    if (source.type == PS_STRING) {
        // The whole string is offered each round, whatever was asked for, so a short one repeats:
        // 40 bytes against 100 wanted are delivered three times.
        bytes = source.v.s;
        length = source.length;
        return true;
    }
    if (source.type == PS_FILE) {
        scratch.clear();
        PSStream* s = source.v.f;
        // Capping the request keeps a huge image size from causing an equally huge buffer. A null
        // stream or end of file gives a short or empty result, not an error.
        const size_t n = want < kFileChunk ? want : kFileChunk;
        for (int c; scratch.size() < n && s != nullptr && (c = s->getc()) >= 0;) scratch.push_back(uint8_t(c));
        bytes = scratch.data();
        length = scratch.size();
        return true;
    }
    // The depth is noted first, so a string that lay on the stack before the call is not mistaken
    // for the procedure's result.
    const int depth = ps_ostack.count;
    if (!ps_loop_pass(source, ps_estack.count)) return false;
    if (ps_ostack.count <= depth || ps_ostack.top().type != PS_STRING) {
        ps_error(PS_E_TYPECHECK);
        return false;
    }
    const PSObject s = ps_ostack.pop();
    // The string may be freed by a later round's restore: keep its bytes.
    scratch.assign(s.v.s, s.v.s + s.length);
    bytes = scratch.data();
    length = scratch.size();
    return true;
}

// With multi set there is one source for each component, otherwise a single source supplies all
// components interleaved.
void image(bool multi, int components) {
    const int n = multi ? components : 1;
    if (n < 1 || components < 1 || components > 4) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    // The operand count depends on n, so it is checked here and not by registration. Needed are n
    // sources plus width, height, bits and matrix.
    if (ps_ostack.count - ps_ostack.bottom < n + 4) {
        ps_error(PS_E_STACKUNDERFLOW);
        return;
    }
    // Everything is inspected in place before the first pop, so a bad operand leaves the stack as
    // it was. Depth 0 is the last source.
    for (int i = 0; i < n; ++i)
        if (!is_source(ps_ostack.at_depth(i))) {
            ps_error(PS_E_TYPECHECK);
            return;
        }
    if (!ps_is_matrix_array(ps_ostack.at_depth(n)) || ps_ostack.at_depth(n + 1).type != PS_INT ||
        ps_ostack.at_depth(n + 2).type != PS_INT || ps_ostack.at_depth(n + 3).type != PS_INT) {
        ps_error(PS_E_TYPECHECK);
        return;
    }
    std::vector<PSObject> sources(static_cast<size_t>(n));
    // Popping yields the last source first, so the vector is filled from the end to put the first
    // component at index 0.
    for (int i = n - 1; i >= 0; --i) sources[size_t(i)] = ps_ostack.pop();
    const PSMatrix matrix = ps_matrix_from_array(ps_ostack.pop());
    // The initializers run from left to right, so bits comes off the stack first and width last.
    // Reordering the declarations would swap the values.
    const int bits = ps_ostack.pop().v.i, height = ps_ostack.pop().v.i, width = ps_ostack.pop().v.i;
    // A deque does not move its elements as it grows at the end. The pins stay in place until the
    // function returns, so they cover each procedure call below.
    std::deque<PSPin> pins;
    for (const PSObject& s : sources) pins.emplace_back(s);
    std::unique_ptr<PSImageSink> sink = ps_current_device().image_begin(width, height, bits, components);
    // 64-bit arithmetic: negative sizes deliver nothing.
    int64_t remaining = int64_t(width) * height * bits * components / n / 8;
    // The count is bytes for each source: 100 by 50 at 8 bits with 3 components is 5000 from each
    // of three sources, or 15000 from one. The test is needed because two negative sizes multiply
    // to a positive count.
    if (width <= 0 || height <= 0 || bits <= 0) remaining = 0;
    // Each source has its own buffer, since all the pointers must be valid together when the sink
    // is written.
    std::vector<std::vector<uint8_t>> scratch(static_cast<size_t>(n));
    std::vector<const uint8_t*> pointers(static_cast<size_t>(n));
    while (remaining > 0) {
        size_t length = 0;
        for (int i = 0; i < n; ++i) {
            // An error leaves at once, without calling finish on the sink.
            if (!offer(sources[size_t(i)], size_t(remaining), scratch[size_t(i)], pointers[size_t(i)], length)) return;
        }
        // A source with nothing more to give ends the image.
        if (length == 0) break;
        sink->write(n, pointers.data(), length);
        // A string source may overshoot, making this negative, which ends the loop just as zero
        // does.
        remaining -= int64_t(length);
    }
    // Reached after a complete image and after one that ran out of data, so a short image is still
    // finished with the samples it got.
    sink->finish(matrix);
}

void op_image() { image(false, 1); }
void op_colorimage() { image(ps_args[0].v.i != 0, ps_args[1].v.i); }
void op_imagemask() {}

}  // namespace

PSDevice& ps_current_device() { return g_device != nullptr ? *g_device : base_device(); }
// Passing null goes back to the base device. The previous device is not released here.
void ps_set_current_device(PSDevice* device) { g_device = device; }
void ps_set_painting(bool on, std::vector<PSPathElement>* collect) {
    g_painting = on;
    // Turning painting on forgets the collector, so no pointer to a caller's vector remains in
    // use.
    g_collect = on ? nullptr : collect;
}
bool ps_painting() { return g_painting; }
std::vector<PSPathElement>* ps_painting_collector() { return g_collect; }
// Lets native code paint the current path under the same painting switch and collector as the
// operators.
void ps_paint_path(bool stroke) { paint(stroke ? STROKE : FILL); }

bool ps_register_device() {
    bool ok = true;
    ok &= add_op("erasepage", op_erasepage, 0);
    ok &= add_op("showpage", op_showpage, 0);
    ok &= add_op("copypage", op_copypage, 0);
    ok &= add_op("fill", op_fill, 0);
    ok &= add_op("eofill", op_eofill, 0);
    ok &= add_op("stroke", op_stroke, 0);
    ok &= add_op("banddevice", op_nothing, 4, PS_ARRAY, PS_NUMBER, PS_NUMBER, PS_PROC);
    ok &= add_op("framedevice", op_nothing, 4, PS_ARRAY, PS_NUMBER, PS_NUMBER, PS_PROC);
    ok &= add_op("nulldevice", op_nothing, 0);
    ok &= add_op("renderbands", op_nothing, 1, PS_PROC);
    return ok;
}

bool ps_register_images() {
    bool ok = true;
    // Registered without operands because image() checks and pops them itself. For colorimage only
    // the two on top are declared, and the sources below them are handled the same way.
    ok &= add_op("image", op_image, 0);
    ok &= add_op("colorimage", op_colorimage, 2, PS_BOOL, PS_INT);
    ok &= add_op("imagemask", op_imagemask, 5, PS_INT, PS_INT, PS_BOOL, PS_ARRAY, PS_PROC);
    return ok;
}
