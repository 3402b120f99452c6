// Sample and on/off columns in the exposure sheet: sample keys and the frames
// they sample carry diamonds (filled on keys, outlined elsewhere, a hold line
// between samples); on/off keys read "ON" and each stretch without one "OFF".
#pragma once
#include "BaseCellView.h"
#include "SubColumnView.h"

class SampleSubColumnView : public SubColumnView {
public:
    // The width of the marker strip on the left of the column.
    static constexpr double kMarkerWidth = 25.0;

    using SubColumnView::SubColumnView;
    double preferred_width() const override { return 50.0; }
    // A grey line between the marker strip and the rest, then the base's.
    void draw_separators(GraphicCanvasPainter& p, int mode, const Vector2* offset) override;
    // Without any key every frame shown gets a grey outlined diamond.
    void draw_cell_foregrounds(GraphicCanvasPainter& p, int mode, const Vector2* offset) override;
};

class SampleKeyCellView : public KeyExposureView {
public:
    using KeyExposureView::KeyExposureView;
    // The key box right of the marker strip.
    void draw(const CellRect& r, CellPainter& painter) override;
    void draw_foreground(GraphicCanvasPainter& p, const QORRectangle& r, int mode) override;
    // The exposed frames: diamonds on the sampled ones, hold lines between.
    void draw_body(GraphicCanvasPainter& p, const QORRectangle& area, int mode);
    bool begins_text_edit() const override { return false; }
    bool edit_on_open(const Vector2&) override { return false; }
};

class OnOffKeyCellView : public KeyExposureView {
public:
    using KeyExposureView::KeyExposureView;
    void draw_foreground(GraphicCanvasPainter& p, const QORRectangle& r, int mode) override;
    bool begins_text_edit() const override { return false; }
    bool edit_on_open(const Vector2&) override { return false; }
    // Every on/off cell is as wide as "OFF".
    int preferred_width() const override;
    // The text centred in the rectangle; its width measured again only when it changes.
    void draw_centred_label(GraphicCanvasPainter& p, const QORRectangle& r, const QORString& text,
                            const QORColour& colour);

private:
    QORString measured_;
    double measured_width_ = 0.0;
};

// Registers OnOffKeyCellView under "OnOffKeyCell", once however often it is called.
void register_on_off_key_cell_view();
