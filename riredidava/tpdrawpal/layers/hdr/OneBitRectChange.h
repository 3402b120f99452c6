// The undo of an edit of a one-bit layer inside a rectangle: swaps the layer's
// pixels there with a held copy.
#pragma once
#include <memory>

#include "Change.h"
#include "IntRect.h"

class DrawOneBitRLERunArray;

class OneBitRectChange : public Change {
public:
    // Copies the target's pixels in r; build it before the edit.
    OneBitRectChange(DrawOneBitRLERunArray& target, const IntRect& r);
    ~OneBitRectChange() override;
    void apply() override { swap(); }
    void revert() override { swap(); }
    const IntRect& rect() const { return rect_; }

private:
    void swap();
    DrawOneBitRLERunArray& target_;
    IntRect rect_;
    std::unique_ptr<DrawOneBitRLERunArray> held_;
};
