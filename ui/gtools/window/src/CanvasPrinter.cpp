#include "CanvasPrinter.h"

#include <QPainter>
#include <QPrinter>
#include <cmath>

#include "GraphicCanvas.h"
#include "ProgramError.h"

bool print_canvas(GraphicCanvas& canvas, QPrinter& printer) {
    const QORRectangle device = canvas.inq_device_size_rect();
    const double w = std::fabs(device.width()), h = std::fabs(device.height());
    // A canvas without area has no scale to the page: the origin would be NaN.
    if (!(w >= 1.0 && h >= 1.0 && std::isfinite(w) && std::isfinite(h))) {
        program_error_stream(__FILE__, __LINE__) << "Cannot print a canvas without area\n";
        return false;
    }
    if (canvas.is_printing()) return false;
    QPainter dc;
    if (!dc.begin(&printer)) return false;
    const QRectF page(QPointF(0, 0), QSizeF(dc.device()->width(), dc.device()->height()));
    const double scale = std::min(page.width() / w, page.height() / h);
    const double left = (page.width() - w * scale) / 2.0, top = (page.height() - h * scale) / 2.0;
    // Device y runs upwards from the bottom of the printed area.
    dc.setTransform(QTransform(scale, 0, 0, -scale, left, top + h * scale));
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setClipRect(QRectF(0, 0, w, h));
    canvas.begin_printing(&dc);
    canvas.draw_contents(canvas.inq_world_rect());
    canvas.end_printing();
    return dc.end();
}
