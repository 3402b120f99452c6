// The grid every canvas owns: lines at a spacing that doubles as the view
// zooms out so that they stay at least 5 pixels apart, every n-th line major,
// and snapping of points to its intersections.
#pragma once
#include "DisplayGraphic.h"
#include "QORColour.h"

class DisplayGrid : public DisplayGraphic {
public:
    DisplayGrid();
    void draw(const QORRectangle& r) override;
    // Bounds: the visible world rectangle.
    void attached() override;

    // The effective spacing for the canvas's current view.
    virtual void update_spacing();
    virtual void set_visible(bool on) { visible_ = on; }
    virtual void set_snap(bool on) { snap_ = on; }
    // A component that is not a positive finite number is reported and the
    // old spacing kept.
    virtual void set_spacing(const Vector2& spacing);
    virtual void set_colours(const QORColour& minor, const QORColour& major);
    // Not positive: reported, the old interval kept.
    virtual void set_major_interval(int n);
    virtual bool is_visible() const { return visible_; }
    virtual bool is_snap() const { return snap_; }
    virtual Vector2 inq_spacing() const { return spacing_; }
    // The nearest intersection (halves away from zero).
    virtual Vector2 snap(const Vector2& p) const;
    virtual void inq_colours(QORColour& minor, QORColour& major) const;

    Vector2 inq_effective_spacing() const { return effective_; }
    int inq_major_interval() const { return major_interval_; }

private:
    bool snap_ = false;
    bool visible_ = false;
    Vector2 spacing_{60.0, 60.0};
    Vector2 effective_{1.0, 1.0};
    QORColour minor_;
    QORColour major_;
    int32_t major_interval_ = 4;
};
