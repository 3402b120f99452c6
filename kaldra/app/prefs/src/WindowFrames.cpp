/*
 * Streams window rectangles with their flags, skipping on reading the pairs an older version
 * lacks.
 */
#include "WindowFrames.h"

#include "QORClass.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(WindowFrames, "QORObject", 154)

WindowFrames::WindowFrames(QORIStream& in) : QORObject(in) {
    const int v = in.version();
    const bool has_pair[kPairs] = {true, true, true, true, true, v > 112, v >= 120, v > 153};
    for (int i = 0; i < kPairs && in.error() == 0; ++i) {
        // A missing pair takes no room in the stream and keeps its defaults. Version 130, for
        // example, holds pairs 0 to 6.
        if (!has_pair[i]) continue;
        rects_[i] = QORRectangle(in);
        int flag = 0;
        in >> flag;
        shown_[i] = flag != 0;
    }
    if (v > 148 && in.error() == 0) rects_[kPairs] = QORRectangle(in);
}

void WindowFrames::storer(QOROStream& out) const {
    QORObject::storer(out);
    for (int i = 0; i < kPairs; ++i) {
        rects_[i].storer(out);
        out << (shown_[i] ? 1 : 0);
    }
    rects_[kPairs].storer(out);
}

void WindowFrames::set(int i, const QORRectangle& r, bool shown) {
    if (i < 0 || i > kPairs) return;
    rects_[i] = r;
    // Index 8 has a rectangle but no flag.
    if (i < kPairs) shown_[i] = shown;
}
