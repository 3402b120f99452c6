#include "XSheetPrinting.h"

#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "ProgramError.h"
#include "XSheetView.h"

XSheetPageGrid make_page_grid(XSheetView& root, double page_width, double page_height) {
    const QORRectangle b = root.bounds();
    const double band = XSheetPageGrid::kBandHeight, margin = 2.0;
    const double row = root.inq_row_height() > 0.0 ? root.inq_row_height() : 1.0;
    const int rows_per_page = std::max(1, static_cast<int>(std::floor((page_height - band - margin) / row)));
    const double step = rows_per_page * row;
    const int down = std::max(1, static_cast<int>(std::ceil((b.height() - 2.0 * margin) / step)));

    // Column edges: a page ends at the last column that fits in it whole.
    std::vector<std::pair<double, double>> across;
    const double width = std::max(page_width, 1.0);
    double start = b.min_x(), end = start;
    for (SubColumnView* c : root.children()) {
        const double right = c->origin().x + c->inq_width();
        if (right - start > width && end > start) {
            across.emplace_back(start, end);
            start = end;
        }
        while (right - start > width) {
            across.emplace_back(start, start + width);
            start += width;
        }
        end = std::max(end, right);
    }
    across.emplace_back(start, std::max(end, b.max_x()));

    std::vector<QORRectangle> pages;
    for (int r = 0; r < down; ++r) {
        const double top = b.max_y() - r * step;
        for (const auto& [left, right] : across)
            pages.emplace_back(top - step - margin - band, left, top, right);
    }
    return XSheetPageGrid(&root, static_cast<int>(across.size()), std::move(pages));
}

namespace {

// The view as the print found it, put back when the print ends.
class PrintLayout {
public:
    explicit PrintLayout(XSheetView& root) : root_(root), first_(root.inq_first_frame()), origin_(root.origin()) {
        root_.set_printing(true);
        root_.set_first_frame_value(1);
        // The sheet's top at 0: the label's page search starts from the top.
        root_.set_origin(Vector2(1.0, -2.0));
        root_.layout_children();
        root_.compute_bounds();
    }
    ~PrintLayout() {
        root_.set_page_info(nullptr);
        root_.set_printing(false);
        root_.set_first_frame_value(first_);
        root_.set_origin(origin_);
        root_.layout_children();
        root_.compute_bounds();
        root_.refresh();
    }
    PrintLayout(const PrintLayout&) = delete;
    PrintLayout& operator=(const PrintLayout&) = delete;

private:
    XSheetView& root_;
    int first_;
    Vector2 origin_;
};

}  // namespace

bool print_sheet(XSheetView& root, QPrinter& printer) {
    GraphicCanvas* canvas = root.inq_canvas();
    if (canvas == nullptr || canvas->is_printing()) return false;
    PrintLayout layout(root);
    QPainter dc;
    if (!dc.begin(&printer)) {
        program_error_stream(__FILE__, __LINE__) << "Cannot open the printer\n";
        return false;
    }
    // One world unit to the point.
    const double k = printer.resolution() / 72.0;
    XSheetPageGrid grid = make_page_grid(root, dc.device()->width() / k, dc.device()->height() / k);
    root.set_page_info(&grid);
    canvas->begin_printing(&dc);
    bool ok = canvas->inq_painter() != nullptr;
    for (int i = 0; ok && i < grid.page_count(); ++i) {
        if (i > 0 && !printer.newPage()) ok = false;
        if (!ok) break;
        const QORRectangle& page = grid.pages()[static_cast<std::size_t>(i)];
        // The canvas draws in its device units, y upwards: its page goes to the
        // top-left of the printable area, y downwards.
        const QORRectangle device = canvas->device_rect_from_world(page);
        if (!(device.width() > 0.0)) continue;
        const double s = k * page.width() / device.width();
        dc.setTransform(QTransform(s, 0, 0, -s, -device.min_x() * s, device.max_y() * s));
        dc.setClipRect(QRectF(device.min_x(), device.min_y(), device.width(), device.height()));
        root.draw_sheet(*canvas->inq_painter(), page);
    }
    canvas->end_printing();
    return dc.end() && ok;
}
