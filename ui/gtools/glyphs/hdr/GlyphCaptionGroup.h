// A clip group that lays its sub-glyphs out in one cell of a grid over the
// visible area of a canvas root, following the root's camera.
#pragma once
#include <memory>

#include "GlyphClipGroup.h"
#include "QORString.h"

class GlyphCaptionGroup : public GlyphClipGroup {
public:
    GlyphCaptionGroup(GlyphCanvasRoot* root, int columns, int rows, int column, int row);
    ~GlyphCaptionGroup() override;

    // Clips, then writes the caption in the cell's corner.
    void draw(GlyphPainter* painter) override;
    bool has_transform() override { return true; }
    Matrix44* inq_transform() override { return &transform_; }

    void set_cell(int columns, int rows, int column, int row);
    void set_caption(const QORString& caption);
    const QORString& inq_caption() const { return caption_; }
    // Fits the visible content area into the cell and clips to the cell;
    // refused (reported) without at least one column and one row.
    void recompute();

private:
    class RootWatcher;

    Matrix44 transform_;
    int columns_, rows_, column_, row_;
    QORString caption_;
    std::unique_ptr<RootWatcher> watcher_;
};
