// A message text broken into lines that fit a width in pixels, measured with
// a font on a canvas: breaks at blanks, and splits a word too long for a line
// with a hyphen.
#pragma once
#include <functional>
#include <vector>

#include "MessageText.h"

class GraphicCanvas;
class QORFont;

class WrappedText : public MessageText {
public:
    // The width in pixels of a piece of text.
    using Measure = std::function<double(const QORString&)>;

    // One line holding the whole text; the width is the text's measured width.
    WrappedText(const QORString& text, const QORFont& font, const GraphicCanvas* canvas);
    // Lines within the width (a negative width counts as 0).
    WrappedText(const QORString& text, const QORFont& font, const GraphicCanvas* canvas, double width);
    // The same with any measure (tests use a fixed-width one).
    WrappedText(const QORString& text, Measure measure, double width);
    ~WrappedText() override;

    const std::vector<MessageText>& lines() const { return lines_; }
    int line_count() const { return static_cast<int>(lines_.size()); }
    double width() const { return width_; }

    // The walk gives up after this many steps; the unwalked rest is the last line.
    static constexpr int kMaxSteps = 10000;

private:
    void wrap();

    Measure measure_;
    double width_ = 0.0;
    std::vector<MessageText> lines_;
};
