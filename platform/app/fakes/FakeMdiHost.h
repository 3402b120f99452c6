// An MDI client and status bar for tests: titles set by the test, calls recorded.
#pragma once
#include "MdiHost.h"

// Serves the visible children from a list of titles, and records activations and arrangements
// without carrying them out. Activating a child leaves the order of the titles alone, so a test
// that needs it on top must reorder the list.
class FakeMdiHost : public MdiHost {
public:
    std::vector<std::string> titles;  // topmost first
    std::vector<int> activated;
    int cascades = 0, horizontal = 0, vertical = 0;

    std::vector<std::string> visible_titles() const override { return titles; }
    // A refused index is not recorded: with two titles, only 0 and 1 pass.
    bool activate_visible(int k) override {
        if (k < 0 || k >= static_cast<int>(titles.size())) return false;
        activated.push_back(k);
        return true;
    }
    void cascade() override { ++cascades; }
    void tile_horizontally() override { ++horizontal; }
    void tile_vertically() override { ++vertical; }
};

class FakeStatusPanes : public StatusPanes {
public:
    std::string text;
    bool caps = false, num = false;
    void set_message(const std::string& t) override { text = t; }
    std::string message() const override { return text; }
    void set_locks(bool c, bool n) override { caps = c; num = n; }
};
