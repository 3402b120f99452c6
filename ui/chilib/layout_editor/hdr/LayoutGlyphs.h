// The work area's outlines: one per layout item and one for the layout's
// initial size. The work area has y upwards, so a panel rectangle
// (x0, y0)-(x1, y1) shows as (x0, -y1)-(x1, -y0).
#pragma once
#include "DisplayGraphic.h"

class LayoutEditor;
class LayoutItem;

// Panel rectangle to work-area rectangle and back (the same flip both ways).
QORRectangle work_area_rect(const QORRectangle& panel);

class LayoutItemGlyph : public DisplayGraphic {
public:
    static constexpr int kTypeCode = 1001;
    enum Edge { kLeft = 0, kRight, kTop, kBottom };  // in panel terms

    LayoutItemGlyph(LayoutItem* item, LayoutEditor* editor);
    ~LayoutItemGlyph() override;

    LayoutItem* item() const { return item_; }
    // Takes the item's rectangle again.
    void refresh();
    void draw(const QORRectangle& r) override;
    void attached() override {}
    int inq_id() override { return kTypeCode; }
    // Squared distance, 0 inside; a miss (-1) further than the hit rule allows.
    double hit_distance(const Vector2& p, int, bool) override;
    void deselected() override;
    bool is_selected() const override { return selected_; }
    void set_selected(bool on);

    // Sets the grab flags from a press at p (work area); whether any edge took it.
    bool grab_at(const Vector2& p);
    void clear_grabs();
    bool grabbed(Edge e) const { return grabs_[e]; }
    bool any_grab() const { return grabs_[0] || grabs_[1] || grabs_[2] || grabs_[3]; }
    // The panel rectangle moved by the panel delta: the grabbed edges, or the
    // whole rectangle when none is grabbed.
    QORRectangle moved(double dx, double dy) const;
    // The work-area delta of a drag in progress (zero when none).
    void set_drag(const Vector2& delta);

private:
    LayoutItem* item_;
    LayoutEditor* editor_;
    bool selected_ = false;
    bool grabs_[4] = {false, false, false, false};
    Vector2 drag_;
};

class LayoutBoundsGlyph : public DisplayGraphic {
public:
    enum Edge { kNone = 0, kRightEdge, kHeightEdge };
    explicit LayoutBoundsGlyph(const Vector2& size);
    void set_size(const Vector2& size);
    void draw(const QORRectangle& r) override;
    void attached() override {}
    // The edge a press at p grabs: the right one, or the one away from the
    // layout's top (its height); none elsewhere.
    Edge edge_at(const Vector2& p) const;
    void set_grab(Edge e) { grab_ = e; }
    Edge grab() const { return grab_; }
    void set_drag(const Vector2& delta);
    bool is_selected() const override { return grab_ != kNone; }

private:
    Vector2 size_;
    Edge grab_ = kNone;
    Vector2 drag_;
};
