// The pages a printed exposure sheet is cut into, held by the root view while
// it prints: the page rectangles in row order, the band kept free at the
// bottom of each page and the label printed in it.
#pragma once
#include <vector>

#include "QORString.h"
#include "Rectangle.h"
#include "Vector.h"

class XSheetView;

class XSheetPageGrid {
public:
    static constexpr double kBandHeight = 20.0;

    // Pages in row order: left to right, then the next row down.
    XSheetPageGrid(XSheetView* root, int pages_across, std::vector<QORRectangle> pages);

    int page_count() const { return static_cast<int>(pages_.size()); }
    int pages_across() const { return pages_across_; }
    XSheetView* root() const { return root_; }
    const std::vector<QORRectangle>& pages() const { return pages_; }

    // Raises the page's bottom by the band height unless that passes its top.
    bool reserve_band(QORRectangle& page) const;
    // "Sheet 3B : name : date : time", only "3B" when that is wider than the
    // page, or the full path after 36 spaces with the setting "PrintFullPath".
    void page_label(QORString& out, const QORRectangle& page) const;
    // The lower-left corner of the label: centred on the page, in its band.
    void label_position(Vector2& out, const QORString& label, const QORRectangle& page) const;

private:
    XSheetView* root_;
    int pages_across_;
    std::vector<QORRectangle> pages_;
};

// The pages of the root's laid-out sheet for pages of the size in world
// units: rows of pages down the sheet, each holding whole rows; pages across
// it, each holding whole columns (a column wider than a page is cut).
XSheetPageGrid make_page_grid(XSheetView& root, double page_width, double page_height);
