/*
 * Keeps a pair of Qt scroll bars in step with a view that speaks in fractions from 0 to 1. The
 * view sends its proportion and position through set_scroll_bars(), which become whole thousandths
 * in state_ and are shown with signals blocked. User actions travel the other way: connect_bar()
 * maps them to scroll codes, and handle_scroll() moves the state and calls scroll_to(). The state,
 * not the Qt bar, holds the position that counts.
 */
#include "ScrollBarBinder.h"

#include <QAbstractSlider>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

ScrollBarBinder::ScrollBarBinder(QScrollBar* horizontal, QScrollBar* vertical) : bars_{horizontal, vertical} {
    connect_bar(kHorizontal);
    connect_bar(kVertical);
}

ScrollBarBinder::~ScrollBarBinder() = default;

void ScrollBarBinder::connect_bar(Bar bar) {
    QScrollBar* b = bars_[bar];
    if (!b) return;
    b->setTracking(true);
    // With context_ as the receiver the connections end when it is destroyed, so the lambdas do
    // not run with a dead this.
    QObject::connect(b, &QAbstractSlider::actionTriggered, &context_, [this, bar, b](int action) {
        if (setting_) return;
        int code = -1;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: code = kLineUp; break;
        case QAbstractSlider::SliderSingleStepAdd: code = kLineDown; break;
        case QAbstractSlider::SliderPageStepSub: code = kPageUp; break;
        case QAbstractSlider::SliderPageStepAdd: code = kPageDown; break;
        case QAbstractSlider::SliderToMinimum: code = kTop; break;
        case QAbstractSlider::SliderToMaximum: code = kBottom; break;
        case QAbstractSlider::SliderMove: code = kThumbTrack; break;
        default: return;
        }
        // Qt emits actionTriggered once sliderPosition has moved but before the value follows, so
        // the thumb's new place can be read here and still be replaced below.
        handle_scroll(bar, code, b->sliderPosition());
        // The bar shows where the binder put it, not Qt's own step.
        b->setSliderPosition(state_[bar].position);
    });
    QObject::connect(b, &QAbstractSlider::sliderReleased, &context_,
                     [this, bar, b] { handle_scroll(bar, kThumbPosition, b->sliderPosition()); });
}

void ScrollBarBinder::set_scroll_bars(double hp, double hx, double vp, double vy) {
    // A negative proportion leaves that bar as it is.
    if (bars_[kHorizontal] && hp >= 0.0) set_bar(kHorizontal, hp, hx);
    if (bars_[kVertical] && vp >= 0.0) set_bar(kVertical, vp, vy);
}

void ScrollBarBinder::set_bar(Bar bar, double proportion, double position) {
    // The vertical fraction counts from the bottom, the bar from the top. Proportion 0.25 gives
    // page 250; vertical position 0 then gives 1 * 750 = 750, the bottom end.
    const double f = bar == kVertical ? 1.0 - position : position;
    State& s = state_[bar];
    const double page = std::trunc(proportion * 1000.0);
    // The finite test comes before the cast, since casting NaN to int is undefined. A page that is
    // not finite counts as full.
    s.page = std::isfinite(page) ? static_cast<int>(std::clamp(page, 0.0, 1000.0)) : 1000;
    const double pos = std::trunc(f * (1000 - s.page));
    s.position = std::isfinite(pos) ? static_cast<int>(std::clamp(pos, 0.0, 1000.0)) : 0;
    show(bar);
}

void ScrollBarBinder::show(Bar bar) {
    QScrollBar* b = bars_[bar];
    if (!b) return;
    const State& s = state_[bar];
    const QSignalBlocker block(b);
    setting_ = true;
    // Qt's maximum leaves the page out; the positions are the binder's.
    b->setRange(0, std::max(0, 1000 - s.page));
    b->setPageStep(std::max(1, s.page));
    b->setValue(s.position);
    b->setEnabled(s.page < 1000);
    setting_ = false;
}

void ScrollBarBinder::handle_scroll(Bar bar, int code, int track) {
    if (code == kEndScroll) return;
    State& s = state_[bar];
    const int limit = kMaximum - s.page;
    const double page_fraction = bar == kHorizontal ? h_page_step() : v_page_step();
    const double line_fraction = bar == kHorizontal ? h_line_step() : v_line_step();
    // A step hook that gives no positive fraction falls back to one page, or to 10 for a line. The
    // minimum of 1 keeps a tiny fraction from standing still.
    const int page_step = std::max(1, page_fraction > 0.0 ? static_cast<int>(page_fraction * 1000.0) : s.page);
    const int line_step = std::max(1, line_fraction > 0.0 ? static_cast<int>(line_fraction * 1000.0) : 10);
    int p = 0;
    switch (code) {
    case kLineUp: p = s.position - line_step; break;
    case kLineDown: p = s.position + line_step; break;
    case kPageUp: p = s.position - page_step; break;
    case kPageDown: p = s.position + page_step; break;
    case kThumbPosition:
    case kThumbTrack: p = track; break;
    case kTop: p = 0; break;
    case kBottom: p = limit; break;
    default: p = 0; break;
    }
    // A page that fills the bar leaves nothing to scroll: no fraction to give.
    if (limit <= 0) {
        s.position = 0;
        show(bar);
        return;
    }
    p = std::clamp(p, 0, limit);
    if (code != kThumbPosition && code != kThumbTrack) {
        s.position = p;
        show(bar);
    } else {
        s.position = p;
    }
    // Tracking is announced before the view moves; scroll_settled() comes after it and waits for
    // the release during a drag. The -1.0 passed to scroll_to() marks the axis that stays put.
    if (code == kThumbTrack) scroll_tracking();
    const double f = static_cast<double>(p) / limit;
    if (bar == kVertical)
        scroll_to(-1.0, 1.0 - f);
    else
        scroll_to(f, -1.0);
    if (code != kThumbTrack) scroll_settled();
}
