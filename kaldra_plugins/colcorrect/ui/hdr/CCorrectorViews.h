// The colour corrector's track and keys in the exposure-sheet window: the
// track's view answers the "Column" page, a key's view draws its box (a line
// across it when the key changes nothing) and opens the correction panel.
#pragma once
#include "BaseCellView.h"
#include "BlockAllocator.h"
#include "SubColumnView.h"

class KeyCell;

class CCorrectorSubColumnView : public SubColumnView {
public:
    using SubColumnView::SubColumnView;
    SubColumnInspector* inq_column_ui() override;
};

// Final: its own drawing calls (the box, its colour, the neutral test, the
// contents) are bound when built, not looked up per row. The views come from
// one pool, so that a track's views, made in frame order, lie side by side
// and a repaint walks them in address order.
class CCorrectorKeyCellView final : public KeyExposureView, public PooledNode<CCorrectorKeyCellView, 512> {
public:
    using KeyExposureView::KeyExposureView;
    // The box in the cell's selection state, then the contents; nothing when not shown.
    void draw(const CellRect& r, CellPainter& painter) override;
    // The box in the key state, with the middle line when neutral.
    void draw_box(const CellRect& r, CellPainter& painter) override;
    // The ring and the exposure after the row; no text label.
    void draw_foreground(GraphicCanvasPainter& p, const QORRectangle& r, int mode) override;
    // Neutral: in graph mode every curve is the default one, else the factor
    // is below 1e-8 either way (the saturation change is not looked at).
    // Worked out once and kept until the key's settings or the track's mode
    // change (forget_neutral), so that a repaint reads neither the key nor
    // its curves.
    bool is_empty() const override;
    void forget_neutral() { neutral_ = kUnknown; }
    bool begins_text_edit() const override { return false; }
    int preferred_width() const override { return 20; }
    // Opens the inspector's correction panel for the key.
    bool edit_on_open(const Vector2& point) override;
    KeyCellInspector* inspector() const override;

private:
    bool work_out_neutral() const;
    enum : signed char { kUnknown = -1, kActive = 0, kNeutral = 1 };
    mutable signed char neutral_ = kUnknown;
    // The track's mode the answer was worked out for.
    mutable int neutral_mode_ = -1;
};

// The key's view in the track's view, told that the key's settings changed;
// nothing without one.
void forget_ccorrector_neutral(KeyCell* key);

// The plug-in's interface registrar: builds the two inspectors anew on their
// next use and registers the two views, once per run.
class ColCorrectInterfaceRegistrar {
public:
    ColCorrectInterfaceRegistrar();
};
