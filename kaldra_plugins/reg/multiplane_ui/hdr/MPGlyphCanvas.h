// The multiplane window's diagram as a glyph tree in a glyph window: after
// every rebuild of the view model, one glyph per camera, layer and translation
// handle of the model, and the depth ruler, in the canvas root's content group.
// The glyph toolkit selects the glyphs and drags the camera and the layers.
#pragma once
#include <memory>
#include <vector>

#include "MultiplaneView.h"

class Glyph;
class GlyphGraphicCanvas;
class GlyphToolkit;
class MultiplaneWindow;

class MPGlyphCanvas : public MultiplaneCanvas {
public:
    MPGlyphCanvas();
    ~MPGlyphCanvas() override;
    MPGlyphCanvas(const MPGlyphCanvas&) = delete;
    MPGlyphCanvas& operator=(const MPGlyphCanvas&) = delete;

    // The window whose view model the tree shows; not owned.
    void set_window(MultiplaneWindow* window) { window_ = window; }
    GlyphGraphicCanvas& canvas() const { return *canvas_; }
    GlyphToolkit& toolkit() const { return *toolkit_; }

    // The content's bounds after taking the model's glyphs.
    QORRectangle content_bounds() const override;
    void fit_view(const QORRectangle& area) override;
    // Takes the model's glyphs and repaints the window.
    void redraw() override;
    int glyph_count() const { return static_cast<int>(glyphs_.size()); }

private:
    // Replaces the tree's glyphs by those of the model (none without one).
    void take_glyphs() const;

    std::unique_ptr<GlyphGraphicCanvas> canvas_;
    std::unique_ptr<GlyphToolkit> toolkit_;
    MultiplaneWindow* window_ = nullptr;
    mutable std::vector<std::unique_ptr<Glyph>> glyphs_;
};
