// A colour well that tells a function of a user's change, for pages and panels
// whose well sits in a widget that is no ColourWellObserver.
#pragma once
#include <functional>
#include <utility>

#include "ColourWell.h"

class CallbackColourWell : public ColourWell {
public:
    explicit CallbackColourWell(QWidget* parent, std::function<void()> on_change)
        : ColourWell(parent), on_change_(std::move(on_change)) {}
    void colour_changed() override {
        if (on_change_) on_change_();
    }

private:
    std::function<void()> on_change_;
};
