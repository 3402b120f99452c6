// The exposure sheet's views of palette columns: the sub-column view, whose
// inspector is the palette column page, and the key-cell view, which edits no
// text, keeps a narrow label and whose inspector is the palette key-cell page.
#pragma once
#include "BaseCellView.h"
#include "SubColumnView.h"

class PaletteSubColumnView : public SubColumnView {
public:
    using SubColumnView::SubColumnView;
    SubColumnInspector* inq_column_ui() override;
};

class PaletteKeyCellView : public KeyExposureView {
public:
    using KeyExposureView::KeyExposureView;
    bool begins_text_edit() const override { return false; }
    bool edit_on_open(const Vector2&) override { return false; }
    int preferred_width() const override { return 20; }
    KeyCellInspector* inspector() const override;
};
