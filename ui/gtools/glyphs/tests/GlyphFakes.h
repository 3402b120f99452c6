// Test doubles of the glyph tree: a painter that records what it is asked to
// draw, a leaf glyph with settable bounds, a group that records the repaint
// requests and notices reaching it, and a counting watcher.
#pragma once
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "GlyphGroup.h"
#include "GlyphPainter.h"
#include "GlyphWatcher.h"

inline std::string point_text(const Vector2& p) {
    std::ostringstream out;
    out << p.x << ' ' << p.y;
    return out.str();
}

inline std::string rect_text(const QORRectangle& r) {
    return point_text(r.inq_min()) + " " + point_text(r.inq_max());
}

inline BoundRect box(double x0, double y0, double x1, double y1) {
    return BoundRect(QORRectangle(Vector2(x0, y0), Vector2(x1, y1)));
}

class RecordingGlyphPainter : public GlyphPainter {
public:
    RecordingGlyphPainter() = default;
    explicit RecordingGlyphPainter(const Matrix44& m) { set_matrix(m); }

    std::vector<std::string> calls;

    void move_to_canvas(const Vector2& p) override { calls.push_back("move " + point_text(p)); }
    void line_to_canvas(const Vector2& p) override { calls.push_back("line " + point_text(p)); }
    void fill_centred_box(const Vector2& p, double w, double h) override {
        calls.push_back("fill_box " + point_text(p) + " " + point_text({w, h}));
    }
    void stroke_centred_box(const Vector2& p, double w, double h) override {
        calls.push_back("stroke_box " + point_text(p) + " " + point_text({w, h}));
    }
    void draw_symbol(const Vector2& p, char symbol) override {
        calls.push_back("symbol " + point_text(p) + " " + std::string(1, symbol));
    }
    void set_clip(const QORRectangle& r) override { calls.push_back("clip " + rect_text(r)); }
    void clear_clip() override { calls.push_back("clear_clip"); }
};

// A leaf whose next computed bounds are set by the test.
class TestGlyph : public Glyph {
public:
    BoundRect next_bounds;
    int draws = 0;

    void draw(GlyphPainter*) override { ++draws; }
    void compute_bounds() override { set_bounds(next_bounds); }
    void set_margin(const QORRectangle& m) { set_damage_margin(BoundRect(m)); }
};

// A group that keeps what reaches it instead of passing it on.
class RecordingGroup : public GlyphGroup {
public:
    std::vector<std::string> log;
    Matrix44 transform;
    bool transformed = false;

    void damage(const QORRectangle& r) override { log.push_back("damage " + rect_text(r)); }
    void damage_with_margin(const QORRectangle& r, const QORRectangle& m) override {
        log.push_back("damage " + rect_text(r) + " margin " + rect_text(m));
    }
    void changed(int code) override { log.push_back("changed " + std::to_string(code)); }
    void update_bounds() override { log.push_back("update_bounds"); }
    void request_update() override { log.push_back("request_update"); }
    bool has_transform() override { return transformed; }
    Matrix44* inq_transform() override { return transformed ? &transform : nullptr; }
};

class CountingWatcher : public GlyphWatcher {
public:
    explicit CountingWatcher(std::vector<std::string>* log = nullptr, std::string name = "")
        : log_(log), name_(std::move(name)) {}
    int notices = 0;
    int deletions = 0;
    // Run on every notice, after counting it.
    std::function<void()> on_notify;

    void notify() override {
        ++notices;
        if (log_) log_->push_back(name_);
        if (on_notify) on_notify();
    }
    void glyph_deleted(Glyph*) override { ++deletions; }

private:
    std::vector<std::string>* log_;
    std::string name_;
};
