// The exposure-sheet views of the registration track: its key cells (a cell
// without links reads as empty; not edited as text; its inspector is the
// RegKeyCellInspector) and the track itself, whose user edits mark the
// registration as not up to date.
#pragma once
#include "KeyCellView.h"
#include "SubColumnView.h"

class RegKeyCellView : public KeyCellView {
public:
    using KeyCellView::KeyCellView;
    bool is_empty() const override;
    bool begins_text_edit() const override { return false; }
    int preferred_width() const override { return 20; }
    KeyCellInspector* inspector() const override;

protected:
    void draw_contents(const CellRect& r, CellPainter& painter) override;
};

class RegSubColumnView : public SubColumnView {
public:
    using SubColumnView::SubColumnView;
    void user_edit_hook() override;
};

// Registers the views of the registration track and its key cells and the
// registration nodes' column interface, once per run, and starts the key-cell
// inspector afresh.
void reg_register_ui();
