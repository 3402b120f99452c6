/*
 * Cuts an x-sheet into printable pages and labels them. make_page_grid() measures the root view
 * and lists the pages row by row, left to right from the top down. For each page, reserve_band()
 * takes the label's strip off the lower edge, page_label() builds the text and label_position()
 * centres it near the foot of the page it is given. page_label() derives sheet number and letter
 * from a page's index, so it relies on that list order. The grid keeps a plain pointer to the
 * view, which must outlive it.
 */
#include "XSheetPageGrid.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "GraphicCanvas.h"
#include "QORDate.h"
#include "Settings.h"
#include "XSheetTextStyle.h"
#include "XSheetView.h"
#include "XSheetViewHost.h"

namespace {

// The label text and its placement each keep their own one-entry width cache.
XSheetTextStyle& placement_style() {
    static XSheetTextStyle* style = new XSheetTextStyle(0, static_cast<int>(XSheetPageGrid::kBandHeight / 2));
    return *style;
}

}  // namespace

XSheetPageGrid::XSheetPageGrid(XSheetView* root, int pages_across, std::vector<QORRectangle> pages)
    : root_(root), pages_across_(pages_across > 0 ? pages_across : 1), pages_(std::move(pages)) {}

// A page lower than the band is left as it is, and the result is true in both cases.
bool XSheetPageGrid::reserve_band(QORRectangle& page) const {
    const double bottom = page.min_y() + kBandHeight;
    if (bottom <= page.max_y()) page = QORRectangle(bottom, page.min_x(), page.max_y(), page.max_x());
    return true;
}

void XSheetPageGrid::page_label(QORString& out, const QORRectangle& page) const {
    const double top = root_ != nullptr ? root_->bounds().max_y() : 0.0;
    const Vector2 probe(page.centre().x, page.centre().y - (top + 130.0));
    int n = 0, letter = 0;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (!pages_[i].contains(probe)) continue;
        // With 3 pages across, index 4 gives 4 / 3 + 1 = 2 and 4 % 3 = 1, so the sheet reads 2B.
        // If no page contains the probe it reads 0A.
        n = static_cast<int>(i) / pages_across_ + 1;
        letter = static_cast<int>(i) % pages_across_;
        break;
    }
    std::string sheet = std::to_string(n);
    sheet += static_cast<char>('A' + letter);
    const QORString date = QORDate().format(2), time = QORTime().format(1);
    GraphicCanvas* canvas = root_ != nullptr ? root_->inq_canvas() : nullptr;
    XSheetTextStyle& font = XSheetTextStyle::label_style();
    if (canvas != nullptr) font.select(canvas);
    XSheetViewHost* host = root_ != nullptr ? root_->inq_host() : nullptr;
    const QORString path = host != nullptr ? host->inq_scene_path() : QORString();
    if (defaults_int("PrintFullPath", 0) != 0) {
        out = QORString(std::string(36, ' ').c_str()) + sheet.c_str() + ":" +
              (path.is_empty() ? QORString("Untitled") : path) + ":" + date + ":" + time;
        return;
    }
    const QORString leaf = path.leaf_name();
    out = QORString("Sheet ") + sheet.c_str() + " : " + (leaf.is_empty() ? QORString("Untitled") : leaf) + " : " +
          date + " : " + time;
    if (font.inq_text_width(out, canvas) > page.width()) out = QORString(sheet.c_str());
}

void XSheetPageGrid::label_position(Vector2& out, const QORString& label, const QORRectangle& page) const {
    const double w = placement_style().inq_text_width(label, root_ != nullptr ? root_->inq_canvas() : nullptr);
    out = Vector2(page.centre().x - w / 2.0, page.min_y() + 0.2 * kBandHeight);
}

XSheetPageGrid make_page_grid(XSheetView& root, double page_width, double page_height) {
    const QORRectangle b = root.bounds();
    const double band = XSheetPageGrid::kBandHeight, margin = 2.0;
    const double row = root.inq_row_height() > 0.0 ? root.inq_row_height() : 1.0;
    // If band and margin leave 95 of the height and rows are 10 high, 9 whole rows fit and step is
    // 90. Bounds 184 high then need (184 - 4) / 90 = 2 pages down.
    const int rows_per_page = std::max(1, static_cast<int>(std::floor((page_height - band - margin) / row)));
    const double step = rows_per_page * row;
    const int down = std::max(1, static_cast<int>(std::ceil((b.height() - 2.0 * margin) / step)));

    // Column edges: a page ends at the last column that fits in it whole.
    std::vector<std::pair<double, double>> across;
    const double width = std::max(page_width, 1.0);
    double start = b.min_x(), end = start;
    for (SubColumnView* c : root.children()) {
        const double right = c->origin().x + c->inq_width();
        // With width 100 and right edges at 60, 120 and 180, the pages run 0-60, 60-120 and
        // 120-220.
        if (right - start > width && end > start) {
            across.emplace_back(start, end);
            start = end;
        }
        // Only a column wider than a page gets here; it is cut at every full width.
        while (right - start > width) {
            across.emplace_back(start, start + width);
            start += width;
        }
        end = std::max(end, right);
    }
    // The last page across has nothing after it: it takes the page's whole
    // width, so that its label is centred on the paper and has its room.
    across.emplace_back(start, std::max(start + width, end));

    std::vector<QORRectangle> pages;
    for (int r = 0; r < down; ++r) {
        // Tops lie one step apart, but each page reaches margin + band further down, so the label
        // strip hides no row.
        const double top = b.max_y() - r * step;
        for (const auto& [left, right] : across)
            pages.emplace_back(top - step - margin - band, left, top, right);
    }
    return XSheetPageGrid(&root, static_cast<int>(across.size()), std::move(pages));
}
