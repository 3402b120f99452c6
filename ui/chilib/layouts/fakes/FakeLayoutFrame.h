// A main frame for layout tests: state in fields, the stacking order a list.
#pragma once
#include <algorithm>

#include "LayoutFrame.h"

class FakeLayoutFrame : public LayoutFrame {
public:
    WindowRect rect{10, 20, 800, 600};
    // Kept apart from rect: placing the frame does not change the client size, so a test that
    // needs both to change sets these itself.
    int width = 800, height = 560;
    bool maximised = false;
    int maximise_calls = 0, normal_calls = 0;
    // Not owned. The stacking order asks each entry whether it is visible, so a window must be
    // taken out of here before it is deleted.
    std::vector<const WindowPrimitives*> z;  // the topmost first

    WindowRect window_rect() const override { return rect; }
    int client_width() const override { return width; }
    int client_height() const override { return height; }
    bool is_maximised() const override { return maximised; }
    void show_maximised() override { maximised = true; ++maximise_calls; }
    void show_normal_at(const WindowRect& r) override { maximised = false; rect = r; ++normal_calls; }
    std::vector<const WindowPrimitives*> stacking_order(
        const std::vector<const WindowPrimitives*>& children) const override {
        std::vector<const WindowPrimitives*> out;
        for (const WindowPrimitives* w : z)
            if (w->is_visible() && std::find(children.begin(), children.end(), w) != children.end()) out.push_back(w);
        return out;
    }
    // Brought to front: moved to the top.
    void raise(const WindowPrimitives* w) {
        // Erasing first keeps a window from being listed twice: raising C in A, B, C gives C, A,
        // B. One not yet listed is simply added on top.
        z.erase(std::remove(z.begin(), z.end(), w), z.end());
        z.insert(z.begin(), w);
    }
};
