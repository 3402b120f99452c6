/*
 * Lays out a canvas host with a vertical scroll bar to its right and a horizontal one below, and
 * translates between bar positions and fractions from 0 to 1. set_bar writes the visible share and
 * the position into a bar, and a user's move goes out through handler_. The setting_ flag keeps
 * set_bar's own changes from coming back as moves.
 */
#include "MFCGraphicCanvasView.h"

#include <QGridLayout>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "CanvasHostWidget.h"
#include "WindowGraphicCanvas.h"

MFCGraphicCanvasView::MFCGraphicCanvasView(QWidget* parent)
    : QWidget(parent), host_(new CanvasHostWidget(this)), h_bar_(new QScrollBar(Qt::Horizontal, this)),
      v_bar_(new QScrollBar(Qt::Vertical, this)) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(host_, 0, 0);
    grid->addWidget(v_bar_, 0, 1);
    grid->addWidget(h_bar_, 1, 0);
    host_->setObjectName(QStringLiteral("pane_59648"));
    for (QScrollBar* b : {h_bar_, v_bar_}) {
        b->setRange(0, 0);
        connect(b, &QScrollBar::valueChanged, this, [this, b](int v) {
            if (setting_ || !handler_) return;
            const int range = b->maximum();
            handler_(b == h_bar_, range > 0 ? double(v) / range : 0.0);
        });
    }
}

MFCGraphicCanvasView::~MFCGraphicCanvasView() { host_->set_graphic_canvas(nullptr); }

void MFCGraphicCanvasView::set_graphic_canvas(WindowGraphicCanvas* canvas) { host_->set_graphic_canvas(canvas); }

void MFCGraphicCanvasView::set_bar(bool horizontal, double visible, double position) {
    QScrollBar* b = bar(horizontal);
    visible = std::isfinite(visible) ? std::clamp(visible, 0.0, 1.0) : 1.0;
    position = std::isfinite(position) ? std::clamp(position, 0.0, 1.0) : 0.0;
    setting_ = true;
    const int page = static_cast<int>(std::lround(visible * kRange));
    b->setPageStep(std::max(page, 1));
    // With a quarter visible, the page is kRange / 4 and the range ends at three quarters of
    // kRange. With everything visible the range is empty.
    b->setRange(0, kRange - page);
    b->setValue(static_cast<int>(std::lround(position * (kRange - page))));
    setting_ = false;
}
