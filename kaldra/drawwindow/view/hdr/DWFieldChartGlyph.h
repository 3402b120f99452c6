// The field guide drawn over a glyph scene: a grid of field sizes around the
// centre in the "Standard", "5000 Center" or "Japanese" layout, hidden until
// a node is charted and then drawn in that node glyph's coordinate frame.
#pragma once
#include <cstdint>
#include <memory>

#include "GlyphGroup.h"
#include "Matrix.h"

class DWChartPathWatcher;
class GlyphCanvas;
class GlyphPainter;

// Full chart width and height in scene units (60 per field inch).
double field_chart_width(int type, int n);
double field_chart_height(int type, int n, double aspect);

class DWFieldChartGlyph : public GlyphGroup {
public:
    enum Type { kStandard = 0, k5000Centre = 1, kJapanese = 2 };

    DWFieldChartGlyph();
    ~DWFieldChartGlyph() override;

    void draw(GlyphPainter* painter) override;
    void compute_bounds() override;
    // The chart matrix, which applies to the chart itself.
    bool has_transform() override { return true; }
    Matrix44* inq_transform() override { return &chart_matrix_; }
    bool transform_is_own() override { return true; }

    void set_settings(int type, int fields, double aspect);
    // Takes the path over. The same path again (or none twice) toggles the
    // chart's visibility; another path charts its glyph; null hides it.
    void set_path(GlyphCanvas* path);
    void clear_path();
    // The watched path's matrix, the identity without one.
    void update_matrix();
    // New bounds, 1.2 times the chart, told to the parents.
    void update_geometry();

    int chart_type() const { return type_; }
    int field_count() const { return fields_; }
    double chart_aspect() const { return aspect_; }
    bool visible() const { return visible_ != 0; }
    const GlyphCanvas* chart_path() const { return path_.get(); }
    const Matrix44& chart_matrix() const { return chart_matrix_; }

    void draw_standard(GlyphPainter* painter);
    void draw_5000_centre(GlyphPainter* painter);
    void draw_japanese(GlyphPainter* painter);

private:
    int32_t type_ = kStandard;
    int32_t fields_ = 12;
    double aspect_ = 1.0;
    uint8_t visible_ = 0;
    std::unique_ptr<DWChartPathWatcher> watcher_;
    Matrix44 chart_matrix_;
    std::unique_ptr<GlyphCanvas> path_;
};
