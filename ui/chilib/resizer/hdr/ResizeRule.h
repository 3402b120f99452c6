// How one control follows its anchor (another control, or the owner window
// itself for id -1) when the owner changes size: the edge rule (left, right,
// centred or stretched on each axis), the fill rule and the grid-cell rule.
#pragma once
#include "ControlGeometry.h"
#include "QORObject.h"

// Left, top, right, bottom in the owner's client coordinates.
struct ResizeBox {
    double left = 0, top = 0, right = 0, bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool operator==(const ResizeBox&) const = default;
};

class ResizeRule : public QORObject {
public:
    static constexpr int kOwner = -1;
    ResizeRule(int anchor, int control) : anchor_(anchor), control_(control) {}

    // Measures against a reference client size given by the caller.
    virtual void measure_in(int width, int height) = 0;
    virtual void measure() = 0;
    virtual void apply() = 0;

    void set_owner(ControlGeometry* owner) { owner_ = owner; }
    // apply, with the owner's client rectangle read once by the caller for
    // every rule of a pass (rules move controls, never the owner).
    void apply_within(const ResizeBox& client) {
        client_ = &client;
        apply();
        client_ = nullptr;
    }
    int anchor_id() const { return anchor_; }
    int control_id() const { return control_; }

    // A control's rectangle; the client rectangle for -1; an empty one at the
    // origin when there is no such control.
    ResizeBox control_rect(int id) const;
    // Moves (and repaints) the control when it exists, truncating to pixels.
    void move_control(int id, const ResizeBox& r);

protected:
    ControlGeometry* owner_ = nullptr;
    int anchor_;
    int control_;

private:
    const ResizeBox* client_ = nullptr;
};

// The base of the rules that place one control of a dialog or page relative
// to a reference control, by the name the inspector pages use.
using DialogLayoutRule = ResizeRule;

class EdgeResizeRule : public ResizeRule {
public:
    // Modes on each axis.
    enum Mode { kLeadingEdge = 0, kTrailingEdge = 1, kCentre = 2, kFill = 3 };
    EdgeResizeRule(int anchor, int control, int horizontal, int vertical)
        : ResizeRule(anchor, control), horizontal_(horizontal), vertical_(vertical) {}

    void measure_in(int width, int height) override;
    void measure() override;
    // Moves the control only when its place changed.
    void apply() override;
    virtual ResizeBox anchor_rect() const { return control_rect(anchor_); }
    virtual ResizeBox own_rect() const { return control_rect(control_); }

protected:
    // The anchor rectangle a measure sees, given the anchor's own one.
    virtual ResizeBox anchor_cell(const ResizeBox& anchor) const { return anchor; }

private:
    void measure_against(const ResizeBox& anchor);
    int left_ = 0, right_ = 0, bottom_ = 0, top_ = 0;
    int horizontal_, vertical_;
    bool measured_ = false;
};

class FillResizeRule : public ResizeRule {
public:
    FillResizeRule(int anchor, int control) : ResizeRule(anchor, control) {}
    void measure_in(int width, int height) override;
    void measure() override;
    // Always moves the control: the anchor grown by the margins.
    void apply() override;

private:
    void measure_against(const ResizeBox& anchor);
    bool measured_ = false;
    int horizontal_margin_ = 0, vertical_margin_ = 0;
};

// An edge rule against one cell of a grid laid over the anchor.
class GridResizeRule : public EdgeResizeRule {
public:
    // Rows and columns below 1 count as 1.
    GridResizeRule(int anchor, int control, int horizontal, int vertical, int rows, int columns, int row,
                   int column, int margin);
    ResizeBox anchor_rect() const override { return anchor_cell(control_rect(anchor_)); }

protected:
    ResizeBox anchor_cell(const ResizeBox& anchor) const override;

private:
    int rows_, columns_, row_, column_, margin_;
};
