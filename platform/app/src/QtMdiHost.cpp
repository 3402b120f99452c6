/*
 * Lists, activates and arranges the child windows of a QMdiArea. Each operation on the set starts
 * from visible_children, topmost first, so a position in visible_titles is the index
 * activate_visible takes, as long as the stacking has not changed in between. Cascading and tiling
 * pass over minimised children and restore maximised ones before placing them.
 */
#include "QtMdiHost.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <algorithm>

std::vector<QMdiSubWindow*> QtMdiHost::visible_children() const {
    std::vector<QMdiSubWindow*> out;
    const QList<QMdiSubWindow*> list = area_->subWindowList(QMdiArea::StackingOrder);
    // Qt lists the bottom-most first.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if ((*it)->isVisible()) out.push_back(*it);
    }
    return out;
}

std::vector<std::string> QtMdiHost::visible_titles() const {
    std::vector<std::string> out;
    for (QMdiSubWindow* w : visible_children()) out.push_back(w->windowTitle().toStdString());
    return out;
}

bool QtMdiHost::activate_visible(int k) {
    std::vector<QMdiSubWindow*> list = visible_children();
    if (k < 0 || k >= static_cast<int>(list.size())) return false;
    QMdiSubWindow* w = list[k];
    bool any_maximised = false;
    for (QMdiSubWindow* c : list) any_maximised = any_maximised || c->isMaximized();
    // A minimised child is restored here only while no visible child is maximised.
    if (!any_maximised && w->isMinimized()) w->showNormal();
    area_->setActiveSubWindow(w);
    return true;
}

void QtMdiHost::cascade() {
    std::vector<QMdiSubWindow*> list;
    for (QMdiSubWindow* w : visible_children())
        if (!w->isMinimized()) list.push_back(w);
    if (list.empty()) return;
    const QRect v = area_->viewport()->rect();
    const int n = static_cast<int>(list.size());
    QMdiSubWindow* top = list.front();
    // At least 8, so the divisions by step below never meet a zero.
    const int step = std::max(8, top->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, top) +
                                     top->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, top));
    // Each further window costs one step of size, down to two thirds of the area. In 900 x 600
    // with step 30, 4 windows get 810 x 510.
    const int width = std::max(v.width() - (n - 1) * step, v.width() * 2 / 3);
    const int height = std::max(v.height() - (n - 1) * step, v.height() * 2 / 3);
    // How many offsets fit before the cascade returns to the corner. With 12 windows in that area
    // the size is 600 x 400 and run is 1 + min(10, 6) = 7, so the topmost sits at 11 % 7 = 4
    // steps.
    const int run = 1 + std::max(0, std::min((v.width() - width) / step, (v.height() - height) / step));
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = list[i];
        if (w->isMaximized()) w->showNormal();
        // The bottom-most window takes the corner.
        const int offset = ((n - 1 - i) % run) * step;
        w->setGeometry(v.x() + offset, v.y() + offset, width, height);
    }
}

void QtMdiHost::keep_inside(QMdiSubWindow* child) const {
    const QRect v = area_->viewport()->rect();
    if (child == nullptr || v.isEmpty() || child->isMaximized() || child->isMinimized()) return;
    QRect g = child->geometry();
    // Shrunk first, so that the moves below can bring every edge inside. In an 800 x 600 area a
    // 300 x 200 child at (700, -20) ends at (500, 0).
    g.setSize(g.size().boundedTo(v.size()));
    if (g.right() > v.right()) g.moveRight(v.right());
    if (g.bottom() > v.bottom()) g.moveBottom(v.bottom());
    if (g.left() < v.left()) g.moveLeft(v.left());
    if (g.top() < v.top()) g.moveTop(v.top());
    if (g != child->geometry()) child->setGeometry(g);
}
void QtMdiHost::tile_horizontally() { tile(true); }
void QtMdiHost::tile_vertically() { tile(false); }

// Horizontally means full-width rows, one above the other; otherwise full-height columns side by
// side.
void QtMdiHost::tile(bool horizontally) {
    std::vector<QMdiSubWindow*> list;
    for (QMdiSubWindow* w : visible_children()) {
        if (!w->isMinimized()) list.push_back(w);
    }
    if (list.empty()) return;
    const QRect r = area_->viewport()->rect();
    const int n = static_cast<int>(list.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = list[i];  // the topmost takes the first place
        if (w->isMaximized()) w->showNormal();
        if (horizontally) {
            // Both edges come from the same formula, so rows meet without gaps and the last
            // reaches the bottom: 100 pixels for 3 windows split at 33 and 66, giving 33, 33 and
            // 34.
            const int y0 = r.height() * i / n, y1 = r.height() * (i + 1) / n;
            w->setGeometry(0, y0, r.width(), y1 - y0);
        } else {
            const int x0 = r.width() * i / n, x1 = r.width() * (i + 1) / n;
            w->setGeometry(x0, 0, x1 - x0, r.height());
        }
    }
}
