#include "XSheetPrinting.h"

#include <QPainter>
#include <QPrinter>

#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "ProgramError.h"
#include "XSheetPageGrid.h"
#include "XSheetView.h"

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
