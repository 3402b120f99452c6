// The selection tool's pick through the display list's pick index against the
// plain walk of every graphic: twin scenes, one whose graphics let the index
// skip them when out of reach and one whose graphics are all asked, take the
// same random presses, drags, moves, additions, removals and zooms, and must
// end every press with the same grabbed graphic, candidates and selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "CanvasRedrawQueue.h"
#include "DisplayGraphic.h"
#include "GraphicEvent.h"
#include "GraphicSelectionTool.h"
#include "KeyboardState.h"
#include "TestCanvas.h"
#include "TransformOb.h"

namespace {

// Drawn once from the random source and handed to both twins, so a pair of graphics differs only
// in whether the index may skip the one in the indexed canvas.
struct Shape {
    QORRectangle bounds;
    double extra = 0.0;  // added to the distance: a hit test stricter than the bounds
    bool misses = false;
    int id = 0, mode = 0;
    bool drifts = false;  // moves itself in update
};

// Hit near its bounds; a repeated press skips it once it was picked.
struct PickGraphic : DisplayGraphic {
    // Copies the starting bounds into the graphic. Later moves, drags and drifts change bounds()
    // alone, so shape.bounds goes stale and must not be used for hit tests.
    PickGraphic(const Shape& s, bool trusted) : shape(s), trusted(trusted) { bounds() = s.bounds; }
    Shape shape;
    bool trusted;
    bool chosen = false;

    void draw(const QORRectangle&) override {}
    void attached() override {}
    void update() override {
        // Shifts the bounds with no damage request, so the index has to cope with a graphic that
        // left its place without reporting it.
        if (shape.drifts) bounds().translate(Vector2(3.0, -2.0));
    }
    // True is a promise that hit_distance has to keep. It holds because the hit test either misses
    // or adds a non-negative extra to the squared distance from the bounds, so a hit is never
    // nearer than the bounds are.
    bool keeps_hits_near_bounds() const override { return trusted; }
    double hit_distance(const Vector2& p, int, bool repeat) override {
        // A negative distance means no hit. On a repeated press a graphic already picked drops out
        // this way, which lets the press reach the next one beneath it.
        if (shape.misses || (repeat && chosen)) return -1.0;
        return bounds().distance_squared_to(p) + shape.extra;
    }
    // The assignment is also the result: the press is accepted and the graphic marked in one step,
    // to be passed over by repeated presses until reset_repeat_pick.
    bool select_on_press(int) override { return chosen = true; }
    void reset_repeat_pick() override { chosen = false; }
    int inq_id() override { return shape.id; }
    int inq_drag_mode() override { return shape.mode; }
    // Moves without a damage request: the tool tells the list.
    void apply_tool_move(GraphicTool& t) override {
        // Without a drag transform the bounds stay as they are. Otherwise both corners are
        // transformed, which also carries inverted or NaN bounds along without special care.
        if (TransformOb* m = t.inq_drag_transform())
            bounds() = QORRectangle(m->transform_point(bounds().inq_min()), m->transform_point(bounds().inq_max()));
    }
};

struct Canvas : TestCanvas {
    Canvas() : TestCanvas(800, 600) { set_update_graphics(true); }
    // The redraw queue is a singleton that outlives the canvas, so the canvas leaves it here
    // rather than remain as a dangling pointer.
    ~Canvas() override { CanvasRedrawQueue::instance().remove(this); }
};

struct Case {
    const char* name;
    int count;
    double extent, size, scale;
    // loose is the chance that a graphic in the indexed canvas is not trusted. huge and odd share
    // one random draw, so their sum must not exceed 1.
    double loose, id_one, misses, huge, odd, drifting;  // fractions of the graphics
};

// Both canvases receive the same changes in the same order, so a position in the display list
// names the same graphic in each. The tools are declared after the canvases and are therefore
// destroyed before them.
class Twin {
public:
    Canvas indexed, walked;
    GraphicSelectionTool indexed_tool, walked_tool;
    // Entry 0 belongs to the indexed canvas and entry 1 to the walked one; -1 means that nothing
    // was grabbed.
    long grabbed[2] = {-1, -1};  // list positions picked by the last press

    void add(const Shape& s, double loose_chance, std::mt19937& rng) {
        std::bernoulli_distribution loose(loose_chance);
        // Only the indexed twin draws for looseness. The walked one gets false throughout, so its
        // graphics are all asked and it serves as the reference.
        indexed.add_graphic(new PickGraphic(s, !loose(rng)));
        walked.add_graphic(new PickGraphic(s, false));
    }
    void remove_at(std::size_t i) {
        indexed.remove_graphic(at(indexed, i));
        walked.remove_graphic(at(walked, i));
    }
    void move_at(std::size_t i, const Vector2& by) {
        for (GraphicCanvas* c : {static_cast<GraphicCanvas*>(&indexed), static_cast<GraphicCanvas*>(&walked)}) {
            DisplayGraphic* g = at(*c, i);
            // Reported once at the old bounds and once at the new ones, unlike a drift, which
            // reports neither.
            g->damage();
            g->bounds().translate(by);
            g->damage();
        }
    }
    void zoom(double scale) {
        indexed.set_view(0, 0, scale, false);
        walked.set_view(0, 0, scale, false);
    }
    void update() {
        indexed.update();
        walked.update();
    }
    // A press and release at p, dragged by `by` when it is not zero.
    void click(const Vector2& p, int modifiers, const Vector2& by, bool keep_still) {
        // Runs the whole gesture on the indexed canvas first, then on the walked one, with equal
        // arguments.
        for (int k = 0; k < 2; ++k) {
            GraphicCanvas& c = k ? static_cast<GraphicCanvas&>(walked) : indexed;
            GraphicSelectionTool& t = k ? walked_tool : indexed_tool;
            GraphicEvent e = event(c, GraphicEvent::kButtonDown, p, modifiers);
            t.press(e);
            // Read straight after the press, before the drag and release can change what the tool
            // holds.
            grabbed[k] = position(c, t.grabbed());
            const Vector2 to(p.x + by.x, p.y + by.y);
            if (by.x != 0.0 || by.y != 0.0) {
                GraphicEvent d = event(c, GraphicEvent::kDrag, to, modifiers);
                t.drag(d);
            }
            GraphicEvent u = event(c, GraphicEvent::kButtonUp, to, modifiers);
            t.release(u);
            // The move comes at the point of release, so the pointer has not really travelled.
            // Leaving it out at times tests a following press both with and without a move in
            // between.
            if (!keep_still) t.move(u);
        }
    }
    // The twins hold different objects, so pointers can't be compared; list positions can. The
    // order of the input is kept, so a comparison also catches candidates that come in a different
    // order.
    static std::vector<long> positions(GraphicCanvas& c, const std::vector<DisplayGraphic*>& gs) {
        std::vector<long> out;
        for (DisplayGraphic* g : gs) out.push_back(position(c, g));
        return out;
    }
    static long position(GraphicCanvas& c, const DisplayGraphic* g) {
        long i = 0;
        for (DisplayGraphic* x = c.inq_display_list().first(); x; x = x->next(), ++i)
            if (x == g) return i;
        return -1;
    }
    // Takes i steps along the list and returns null when the list ends first, so callers keep i
    // below size().
    static DisplayGraphic* at(GraphicCanvas& c, std::size_t i) {
        DisplayGraphic* g = c.inq_display_list().first();
        while (i-- && g) g = g->next();
        return g;
    }
    std::size_t size() {
        std::size_t n = 0;
        for (DisplayGraphic* g = walked.inq_display_list().first(); g; g = g->next()) ++n;
        return n;
    }

private:
    static GraphicEvent event(GraphicCanvas& c, int kind, const Vector2& p, int modifiers) {
        GraphicEvent e;
        e.kind = kind;
        e.canvas = &c;
        e.position = p;
        e.modifiers = modifiers;
        e.button = 2;
        // Sent as a single click even when the same spot is pressed several times running.
        e.click_count = 1;
        return e;
    }
};

Shape random_shape(const Case& k, std::mt19937& rng) {
    std::uniform_real_distribution<double> at(0.0, k.extent), size(0.0, k.size), unit(0.0, 1.0);
    Shape s;
    const double x = at(rng), y = at(rng);
    s.bounds = QORRectangle(Vector2(x, y), Vector2(x + size(rng), y + size(rng)));
    // One draw decides the kind of bounds. In HugeAndOdd, below 0.05 is huge, from there to 0.20
    // is odd, and the rest keep the ordinary rectangle.
    const double u = unit(rng);
    if (u < k.huge) {
        // Covers the whole scene with room to spare: an extent of 500 gives -500 to 1000 on both
        // axes.
        s.bounds = QORRectangle(Vector2(-k.extent, -k.extent), Vector2(2 * k.extent, 2 * k.extent));
    } else if (u < k.huge + k.odd) {
        // A point, an inverted rectangle or bounds that are not numbers.
        const int kind = static_cast<int>(unit(rng) * 3);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        if (kind == 0) s.bounds = QORRectangle(Vector2(x, y), Vector2(x, y));
        if (kind == 1) s.bounds = QORRectangle(Vector2(x + k.size, y + k.size), Vector2(x, y));
        if (kind == 2) s.bounds = QORRectangle(Vector2(nan, y), Vector2(x, nan));
    }
    if (unit(rng) < k.id_one) {
        s.id = 1;
        s.mode = unit(rng) < 0.5 ? 1 : 0;
    }
    s.misses = unit(rng) < k.misses;
    // Distances are squared world units, so the extra is divided by the square of the scale. At
    // scale 10 it stays below 0.04, at scale 0.02 below 10000.
    s.extra = unit(rng) < 0.3 ? unit(rng) * 4.0 / (k.scale * k.scale) : 0.0;
    s.drifts = unit(rng) < k.drifting;
    return s;
}

class PickIndexAgainstWalk : public ::testing::TestWithParam<Case> {};

TEST_P(PickIndexAgainstWalk, EveryPressEndsAlike) {
    const Case& k = GetParam();
    // A fixed seed repeats the same scene and steps on each run, so a failing step can be reached
    // again.
    std::mt19937 rng(1234);
    Twin twin;
    twin.zoom(k.scale);
    for (int i = 0; i < k.count; ++i) twin.add(random_shape(k, rng), k.loose, rng);

    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // About 5.1 divided by the scale, for example 0.51 at scale 10. Presses land up to one and a
    // half times this from a corner on either axis, so they fall on both sides of it.
    const double reach = std::sqrt(26.0) / k.scale;
    Vector2 last(0.0, 0.0);
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        const double op = unit(rng);
        const std::size_t n = twin.size();
        // The remainder guards against a product rounded up to n, and the maximum against dividing
        // by zero in an empty scene.
        const auto pick = [&] { return static_cast<std::size_t>(unit(rng) * n) % std::max<std::size_t>(n, 1); };
        // The steps split into 8 % moves, 3 % additions, 2 % removals, 4 % updates, 2 % zooms and
        // 81 % presses. In an empty scene a draw for a move falls through to an addition, and one
        // for a removal to an update.
        if (op < 0.08 && n) {
            twin.move_at(pick(), Vector2((unit(rng) - 0.5) * k.size * 4, (unit(rng) - 0.5) * k.size * 4));
            continue;
        }
        if (op < 0.11) {
            twin.add(random_shape(k, rng), k.loose, rng);
            continue;
        }
        if (op < 0.13 && n) {
            twin.remove_at(pick());
            continue;
        }
        if (op < 0.17) {
            twin.update();
            continue;
        }
        if (op < 0.19) {
            // Between 0.25 and 2.25 times the scale of the scene, not of the current view, so
            // repeated zooms don't run away.
            twin.zoom(k.scale * (0.25 + unit(rng) * 2));
            continue;
        }
        // Near the corner of a selected graphic (dragged ones among them) or
        // of any graphic, or again at the last spot to cycle.
        Vector2 p = last;
        if (unit(rng) > 0.25 && n) {
            // Taking the target from the walked twin is fair, as the checks after the last press
            // found both selections alike.
            const std::vector<DisplayGraphic*>& sel = twin.walked.inq_selection();
            const DisplayGraphic* g = !sel.empty() && unit(rng) < 0.4
                                          ? sel[static_cast<std::size_t>(unit(rng) * sel.size()) % sel.size()]
                                          : Twin::at(twin.walked, pick());
            const QORRectangle b = const_cast<DisplayGraphic*>(g)->bounds();
            p = Vector2(b.min_x() + (unit(rng) - 0.5) * 3 * reach, b.max_y() + (unit(rng) - 0.5) * 3 * reach);
            // NaN bounds would give a press at no place at all, so a random point of the scene is
            // used instead.
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) p = Vector2(unit(rng) * k.extent, unit(rng) * k.extent);
        }
        last = p;
        const double m = unit(rng);
        const int modifiers = m < 0.15 ? held_keys::kShift : (m < 0.35 ? held_keys::kRightAlt : 0);
        const Vector2 by = unit(rng) < 0.3 ? Vector2(k.size, -k.size) : Vector2(0.0, 0.0);
        twin.click(p, modifiers, by, unit(rng) < 0.4);

        // Stops at the first difference, since later steps would only build on scenes that have
        // already parted.
        ASSERT_EQ(twin.grabbed[0], twin.grabbed[1]);
        ASSERT_EQ(twin.indexed_tool.repeat_pick(), twin.walked_tool.repeat_pick());
        ASSERT_EQ(Twin::positions(twin.indexed, twin.indexed_tool.candidates()),
                  Twin::positions(twin.walked, twin.walked_tool.candidates()));
        ASSERT_EQ(Twin::positions(twin.indexed, twin.indexed.inq_selection()),
                  Twin::positions(twin.walked, twin.walked.inq_selection()));
    }
}

// The names become part of the test names, so they must be plain letters and digits. AllLoose
// leaves the index no graphic it may skip, and FewDrifting moves all its graphics on an update.
INSTANTIATE_TEST_SUITE_P(
    Scenes, PickIndexAgainstWalk,
    ::testing::Values(
        //   name            count extent size scale  loose id1  miss huge  odd  drift
        Case{"SparseSquares", 600, 1000, 8, 10, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
        Case{"DenseOverlaps", 300, 100, 40, 1, 0.1, 0.3, 0.1, 0.0, 0.0, 0.3},
        Case{"ZoomedOutTiny", 500, 2000, 1, 0.02, 0.05, 0.2, 0.0, 0.0, 0.0, 0.0},
        Case{"HugeAndOdd", 200, 500, 20, 2, 0.1, 0.2, 0.1, 0.05, 0.15, 0.1},
        Case{"AllLoose", 150, 300, 30, 1, 1.0, 0.2, 0.1, 0.0, 0.1, 0.1},
        Case{"Few", 3, 50, 30, 1, 0.0, 0.5, 0.0, 0.0, 0.0, 0.3},
        Case{"FewDrifting", 6, 40, 10, 1, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
