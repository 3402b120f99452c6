// Saved window rectangles with their shown flags, as older preference files
// hold them: eight pairs and a ninth rectangle. Only read and written.
#pragma once
#include "Rectangle.h"

class WindowFrames : public QORObject {
    QOR_DECLARE_CLASS(WindowFrames)
public:
    static constexpr int kPairs = 8;

    WindowFrames() = default;
    // Pairs 5 to 7 and the ninth rectangle came with later versions.
    explicit WindowFrames(QORIStream& in);
    void storer(QOROStream& out) const override;

    const QORRectangle& rect(int i) const { return rects_[i]; }  // 0 to 8
    bool shown(int i) const { return shown_[i]; }                 // 0 to 7
    void set(int i, const QORRectangle& r, bool shown);

private:
    QORRectangle rects_[kPairs + 1];
    bool shown_[kPairs] = {};
};
