// How one edge pair of a control follows the growth of its window in a flex
// layout: the fractions of the width (or height) change by which its left and
// right (or top and bottom) edges move.
#pragma once
#include <memory>

class ControlGeometry;

class FlexRule {
public:
    FlexRule(float from, float to) : from_(from), to_(to) {}
    virtual ~FlexRule() = default;
    virtual std::unique_ptr<FlexRule> clone() const = 0;
    // Told the window and its reference extent when the control is captured.
    virtual void capture(ControlGeometry& window, int reference) { (void)window, (void)reference; }
    float from() const { return from_; }
    float to() const { return to_; }

private:
    float from_, to_;
};

class FlexHorizontalRule : public FlexRule {
public:
    using FlexRule::FlexRule;
    std::unique_ptr<FlexRule> clone() const override { return std::make_unique<FlexHorizontalRule>(*this); }
    // Shared rules: stays, moves with the change, stretches with it.
    static const FlexHorizontalRule& keep();
    static const FlexHorizontalRule& move();
    static const FlexHorizontalRule& stretch();
};

class FlexVerticalRule : public FlexRule {
public:
    using FlexRule::FlexRule;
    std::unique_ptr<FlexRule> clone() const override { return std::make_unique<FlexVerticalRule>(*this); }
    static const FlexVerticalRule& keep();
    static const FlexVerticalRule& move();
    static const FlexVerticalRule& stretch();
};
