#include "PageGridPrinter.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "NodeGraphCanvas.h"
#include "PageGrid.h"
#include "SceneGraphWindow.h"

namespace {

// Crop marks: lines this long, this far from the page's corners, in points.
constexpr double kMarkLength = 12.0, kMarkGap = 4.0;

void draw_crop_marks(QPainter& dc, const QRectF& page) {
    const QPointF corners[] = {page.topLeft(), page.topRight(), page.bottomLeft(), page.bottomRight()};
    for (const QPointF& c : corners) {
        const double sx = c.x() == page.left() ? -1.0 : 1.0, sy = c.y() == page.top() ? -1.0 : 1.0;
        dc.drawLine(QPointF(c.x() + sx * kMarkGap, c.y()), QPointF(c.x() + sx * (kMarkGap + kMarkLength), c.y()));
        dc.drawLine(QPointF(c.x(), c.y() + sy * kMarkGap), QPointF(c.x(), c.y() + sy * (kMarkGap + kMarkLength)));
    }
}

// The painter's transform from the canvas's device space onto the sheet, so
// that the world rectangle lands on the page rectangle (sheet y runs down).
QTransform device_to_sheet(const GraphicCanvas& canvas, const QORRectangle& world, const QRectF& page, double k) {
    const auto sheet = [&](const Vector2& w) {
        return QPointF(page.left() + (w.x - world.min_x()) * k, page.top() + (world.max_y() - w.y) * k);
    };
    const QPointF o = sheet(canvas.canvas_to_world(Vector2(0, 0)));
    const QPointF ex = sheet(canvas.canvas_to_world(Vector2(1, 0))) - o;
    const QPointF ey = sheet(canvas.canvas_to_world(Vector2(0, 1))) - o;
    return QTransform(ex.x(), ex.y(), ey.x(), ey.y(), o.x(), o.y());
}

}  // namespace

bool print_page_grid(SceneGraphWindow& window, QPrinter& printer) {
    PageGrid* grid = window.page_grid();
    NodeGraphCanvas& canvas = window.canvas_view();
    if (grid == nullptr || window.graph() == nullptr || canvas.is_printing()) return false;
    grid->compute();
    // A device pixel is a point: the glyphs' fonts, sized for the screen,
    // keep their size on the sheet (the output stays vector).
    printer.setResolution(72);
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter dc;
    if (!dc.begin(&printer)) return false;
    // Sheet points to device pixels.
    const double k = dc.device()->logicalDpiX() / 72.0;
    const double m = PageGrid::kMargin * k;
    const QRectF page(m, m, PageGrid::kPageWidth * k, PageGrid::kPageHeight * k);
    const QRectF caption(m, page.bottom(), page.width(), PageGrid::kCaptionBand * k);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(9.0);
    for (int n = 1; n <= grid->page_count(); ++n) {
        if (n > 1 && !printer.newPage()) break;
        const Vector2 c = grid->page_centre(n);
        const QORRectangle world(Vector2{c.x - PageGrid::kPageWidth / 2, c.y - PageGrid::kPageHeight / 2},
                                 Vector2{c.x + PageGrid::kPageWidth / 2, c.y + PageGrid::kPageHeight / 2});
        dc.save();
        dc.setClipRect(page);
        dc.setTransform(device_to_sheet(canvas, world, page, k));
        canvas.begin_printing(&dc);
        canvas.draw_contents(world);
        canvas.end_printing();
        dc.restore();
        dc.setPen(QPen(Qt::black, 0.5 * k));
        draw_crop_marks(dc, page);
        dc.setFont(font);
        dc.drawText(caption, Qt::AlignCenter, QString::fromUtf8(grid->caption(n).c_str()));
    }
    return dc.end();
}
