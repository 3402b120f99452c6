#include "WrappedText.h"

#include <algorithm>
#include <string>

#include "QORFont.h"

namespace {
WrappedText::Measure font_measure(const QORFont& font, const GraphicCanvas* canvas) {
    return [&font, canvas](const QORString& s) { return font.inq_string_width(s, canvas); };
}
}  // namespace

WrappedText::WrappedText(const QORString& text, const QORFont& font, const GraphicCanvas* canvas)
    : MessageText(text), measure_(font_measure(font, canvas)) {
    width_ = std::max(0.0, measure_(text));
    lines_.emplace_back(text);
}

WrappedText::WrappedText(const QORString& text, const QORFont& font, const GraphicCanvas* canvas, double width)
    : WrappedText(text, font_measure(font, canvas), width) {}

WrappedText::WrappedText(const QORString& text, Measure measure, double width)
    : MessageText(text), measure_(std::move(measure)), width_(std::max(0.0, width)) {
    wrap();
}

WrappedText::~WrappedText() = default;

void WrappedText::wrap() {
    lines_.clear();
    const std::string t = text.c_str();
    const std::size_t n = t.size();
    std::size_t start = 0;
    if (n > 0) {
        std::size_t blank = std::string::npos;  // last blank of the current line
        std::size_t i = start;
        for (int steps = 0; i < n && steps < kMaxSteps; ++steps, ++i) {
            if (t[i] == ' ') {
                blank = i;
                continue;
            }
            if (measure_(QORString(t.substr(start, i - start + 1).c_str())) <= width_) continue;
            if (blank != std::string::npos) {
                // A blank that opens the line (left by a split) starts no empty line.
                if (blank > start) lines_.emplace_back(QORString(t.substr(start, blank - start).c_str()));
                start = blank + 1;
            } else {
                // Keep all but the last two measured characters, yet always at
                // least one, so that every line moves the walk on.
                const std::size_t measured = i - start + 1;
                const std::size_t keep = measured > 2 ? measured - 2 : 1;
                if (keep >= n - start) break;
                lines_.emplace_back(QORString((t.substr(start, keep) + "-").c_str()));
                start += keep;
            }
            blank = std::string::npos;
            i = start - 1;  // the loop's step resumes at the new line start
        }
    }
    lines_.emplace_back(QORString(t.substr(std::min(start, n)).c_str()));
}
