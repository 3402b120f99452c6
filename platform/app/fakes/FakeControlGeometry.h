// Control geometry for tests: the owner at a screen position, its controls in
// client coordinates, and every move recorded.
#pragma once
#include <map>
#include <vector>

#include "ControlGeometry.h"

// Answers geometry queries from plain fields, with no real window behind them. The outer rectangle
// and the four border widths are the stored state, and the client size is worked out from them on
// each call, so the two cannot disagree. Controls are held in client coordinates and shifted to
// the screen only when asked.
class FakeControlGeometry : public ControlGeometry {
public:
    WindowRect window{100, 50, 400, 300};  // outer, screen coordinates
    int left_border = 4, top_border = 24, right_border = 4, bottom_border = 4;
    std::map<int, WindowRect> controls;   // client coordinates
    std::vector<std::pair<int, WindowRect>> moves;

    // Sets the outer size round the wanted client area: with the default borders, 200 by 100 gives
    // a window of 208 by 128.
    void set_client(int w, int h) {
        window.width = w + left_border + right_border;
        window.height = h + top_border + bottom_border;
    }
    WindowRect window_rect() const override { return window; }
    int client_width() const override { return window.width - left_border - right_border; }
    int client_height() const override { return window.height - top_border - bottom_border; }
    // With the default window and borders, a control at (10, 20) reads as (114, 94); the size is
    // unchanged.
    bool control_screen_rect(int id, WindowRect& r) const override {
        if (!control_rect(id, r)) return false;
        r.x += window.x + left_border;
        r.y += window.y + top_border;
        return true;
    }
    bool control_rect(int id, WindowRect& r) const override {
        auto it = controls.find(id);
        if (it == controls.end()) return false;
        r = it->second;
        return true;
    }
    // An unknown id is neither added to the map nor recorded.
    bool move_control(int id, const WindowRect& r) override {
        auto it = controls.find(id);
        if (it == controls.end()) return false;
        it->second = r;
        moves.emplace_back(id, r);
        return true;
    }
    void outer_size(int width, int height, int& ow, int& oh) const override {
        ow = width + left_border + right_border;
        oh = height + top_border + bottom_border;
    }
};
