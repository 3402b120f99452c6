// A glyph window driven through its glyph toolkit: rectangle glyphs in the
// content group, pointer and key events handed to the toolkit as the window
// does, and a toolkit window whose status bar the tests read.
#pragma once
#include <memory>
#include <vector>

#include "GlyphCanvas.h"
#include "GlyphToolkit.h"
#include "GlyphTreeWalker.h"
#include "GlyphWindowSupport.h"
#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"
#include "KeyboardState.h"
#include "QORMessage.h"
#include "QORWindow.h"

// A rectangle that a repeated pick passes over once it was selected, until
// the picks are reset, as glyphs lying on top of each other do.
class StackedGlyph : public RectGlyph {
public:
    StackedGlyph(const QORRectangle& r, int type = 0) : RectGlyph(r, QORColour(0.2, 0.4, 0.8)), type_(type) {}
    double pick_distance(const Vector2& p, int, int cycling) override {
        return !rect.contains(p) || (cycling && picked_) ? -1.0 : 0.0;
    }
    bool select(int flags) override {
        picked_ = true;
        return RectGlyph::select(flags);
    }
    void reset_pick() override { picked_ = false; }
    // Inside the band, or kept with Shift.
    bool select_in_rect(int flags, const QORRectangle* r, int) override {
        const bool inside = r && r->contains(rect.inq_min()) && r->contains(rect.inq_max());
        if (inside) return select(flags);
        return (flags & held_keys::kShift) && is_selected();
    }
    int inq_type() override { return type_; }
    bool delete_selected_parts() override { return true; }

private:
    bool picked_ = false;
    int type_;
};

inline QORRectangle area(double x, double y, double w, double h) { return QORRectangle(Vector2(x, y), w, h); }

struct GlyphToolRig {
    GlyphWindowRig window{400, 300};
    QORWindow shown;
    GlyphToolkit toolkit{window.root()};

    GlyphToolRig() {
        toolkit.attach_window(&shown);
        toolkit.select_default_tool();
    }
    // The glyphs still in the window go with it; a glyph leaves its groups
    // as it is deleted.
    ~GlyphToolRig() {
        toolkit.set_tool(nullptr);
        GlyphPtrEDList* left = window.content()->inq_sub_glyphs();
        while (left && !left->empty()) delete left->front();
    }

    StackedGlyph* add(const QORRectangle& r, int type = 0) {
        auto* g = new StackedGlyph(r, type);
        window.content()->add_sub(0, g);
        return g;
    }
    GraphicEvent event(int kind, double x, double y, int modifiers = 0, int clicks = 1) {
        GraphicEvent e;
        e.kind = kind;
        e.canvas = &window.canvas;
        e.position = Vector2(x, y);
        e.modifiers = modifiers;
        e.button = GraphicEvent::kLeft;
        e.click_count = clicks;
        return e;
    }
    void press(double x, double y, int modifiers = 0) {
        GraphicEvent e = event(GraphicEvent::kButtonDown, x, y, modifiers);
        toolkit.button_down(e);
    }
    void drag_to(double x, double y, int modifiers = 0) {
        GraphicEvent e = event(GraphicEvent::kDrag, x, y, modifiers);
        toolkit.drag(e);
    }
    void release(double x, double y, int modifiers = 0) {
        GraphicEvent e = event(GraphicEvent::kButtonUp, x, y, modifiers);
        toolkit.button_up(e);
    }
    void move(double x, double y) {
        GraphicEvent e = event(GraphicEvent::kMove, x, y);
        toolkit.pointer_move(e);
    }
    void click(double x, double y, int modifiers = 0) {
        press(x, y, modifiers);
        release(x, y, modifiers);
    }
    // A press, drag steps to each point, and the release at the last.
    void drag_through(double x, double y, const std::vector<Vector2>& path, int modifiers = 0) {
        press(x, y, modifiers);
        for (const Vector2& p : path) drag_to(p.x, p.y, modifiers);
        const Vector2 end = path.empty() ? Vector2(x, y) : path.back();
        release(end.x, end.y, modifiers);
    }
    bool key(int code, int modifiers = 0) {
        GraphicKeyEvent k;
        k.kind = 5;
        k.key_code = code;
        k.modifiers = modifiers;
        return toolkit.key_down(k);
    }
    std::vector<Glyph*> selected() {
        std::vector<Glyph*> out;
        GlyphCanvas* c = toolkit.inq_glyph_canvas();
        c->mark_selection_stale();
        if (GlyphInstancePtrEDList* list = c->inq_selection())
            for (GlyphCanvas* s : *list) out.push_back(s->inq_current());
        return out;
    }
    void select(Glyph* g) {
        for (GlyphTreeWalker w(*toolkit.inq_glyph_canvas(), GlyphTreeWalker::kAll); w.has_current(); w.next())
            if (w.current()->inq_current() == g) w.current()->select(held_keys::kShift);
    }
    void deselect(Glyph* g) {
        for (GlyphTreeWalker w(*toolkit.inq_glyph_canvas(), GlyphTreeWalker::kAll); w.has_current(); w.next())
            if (w.current()->inq_current() == g) w.current()->deselect();
    }
    std::string status() const { return shown.status_text().c_str(); }
    static std::string text(const char* key) { return QORMessage(key).text.c_str(); }
    template <class... P>
    static std::string text(const char* key, const P&... p) {
        return QORMessage(key, MessageText(p)...).text.c_str();
    }
};
