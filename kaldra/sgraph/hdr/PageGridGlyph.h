// Shows how the scene-graph picture is cut into print pages: blue page
// borders across the visible area, or while a sheet is printed, crop marks
// at its corners and its caption, or the outline of the visible area.
#pragma once
#include "SceneGraphGlyph.h"

class PageGrid;

class PageGridGlyph : public SceneGraphGlyph {
public:
    static constexpr double kCropMark = 10.0;

    PageGridGlyph(PageGrid* grid, SceneGraphGlyphManager* manager) : SceneGraphGlyph(manager), grid_(grid) {}

    void draw_on(GraphicCanvasPainter& painter) override;
    void attached() override;
    int kind_id() const override { return static_kind_id(); }
    bool is_selected() const override { return false; }
    void set_selected(bool) override {}
    int cursor_for(const GraphicEvent&) override { return kCursorArrow; }

    static int static_kind_id();

private:
    void draw_grid(GraphicCanvasPainter& painter);
    void draw_sheet_marks(GraphicCanvasPainter& painter);

    PageGrid* grid_;
};
