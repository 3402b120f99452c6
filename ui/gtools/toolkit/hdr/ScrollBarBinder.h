// Drives a window's horizontal and vertical scroll bars (range 0 to 999)
// from fractions of the view, and turns the user's scrolling back into
// fractions for scroll_to. The vertical bar runs downwards, world y upwards.
#pragma once
#include <QObject>

#include "ScrollBinder.h"

class QScrollBar;

class ScrollBarBinder : public ScrollBinder {
public:
    enum Bar { kHorizontal = 0, kVertical = 1 };
    // The scroll actions, numbered as the platform's scroll codes.
    enum Code {
        kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4, kThumbTrack = 5,
        kTop = 6, kBottom = 7, kEndScroll = 8
    };
    static constexpr int kMaximum = 999;

    // Either bar may be null (not driven); neither is owned.
    ScrollBarBinder(QScrollBar* horizontal, QScrollBar* vertical);
    ~ScrollBarBinder() override;
    ScrollBarBinder(const ScrollBarBinder&) = delete;
    ScrollBarBinder& operator=(const ScrollBarBinder&) = delete;

    void set_scroll_bars(double hp, double hx, double vp, double vy) override;
    void set_bar(Bar bar, double proportion, double position);
    void handle_scroll(Bar bar, int code, int track_position);

    int page(Bar bar) const { return state_[bar].page; }
    int position(Bar bar) const { return state_[bar].position; }

private:
    struct State {
        int page = 0, position = 0;
    };
    void show(Bar bar);
    void connect_bar(Bar bar);

    QScrollBar* bars_[2];
    State state_[2];
    QObject context_;  // ends the bars' connections with the binder
    bool setting_ = false;
};
