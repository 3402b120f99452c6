// Raster-sequence columns in the exposure sheet: their keys name image files,
// which are replaced through the inspector rather than typed over.
#pragma once
#include "BaseCellView.h"
#include "QORString.h"
#include "SubColumnView.h"

class RasterSeqSubColumnView : public SubColumnView {
public:
    using SubColumnView::SubColumnView;
    // Timing from the numbers the keys' image names end in; a name that
    // gives none, or two keys meeting on a frame, fails with nothing changed.
    void auto_time_all() override;
    void auto_time_selected() override;
};

class RasterSeqKeyCellView : public KeyExposureView {
public:
    using KeyExposureView::KeyExposureView;
    bool begins_text_edit() const override { return false; }
    bool edit_on_open(const Vector2&) override { return false; }
    // The key's image file; empty without one.
    QORString image_name() const;
    // The program's raster key inspector.
    KeyCellInspector* inspector() const override;
    static QORString image_name_of(const BaseCell& cell);
};
