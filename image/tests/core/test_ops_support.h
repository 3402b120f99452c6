// Small builders and readers shared by the image operation tests.
#pragma once
#include <cstring>
#include <memory>
#include <vector>

#include "ImageOperations.h"
#include "QORBitmap.h"
#include "RunLengthImage.h"

namespace ops_test {

using Bytes = std::vector<unsigned char>;

// A bitmap of the type holding the bytes in memory order (top row first).
inline std::unique_ptr<QORBitmap> bitmap(int w, int h, int type, const Bytes& bytes) {
    auto b = std::make_unique<QORBitmap>(w, h, type);
    std::memcpy(b->data(), bytes.data(), std::min<size_t>(bytes.size(), size_t(b->byte_count())));
    return b;
}

inline Bytes bytes_of(const QORBitmap& b) { return Bytes(b.data(), b.data() + b.byte_count()); }

// A run-length image whose rows, given top row first, hold the pixels.
inline std::unique_ptr<RunLengthImage> runs(int w, const std::vector<Bytes>& rows_top_first) {
    const int h = static_cast<int>(rows_top_first.size());
    auto image = std::make_unique<RunLengthImage>(w, h);
    for (int i = 0; i < h; ++i)
        image->set_row(h - 1 - i, new RunLengthRow(rows_top_first[size_t(i)].data(), w, 1));
    return image;
}

// The pixels of a run-length image, top row first.
inline std::vector<Bytes> rows_of(const RunLengthImage& image) {
    std::vector<Bytes> out;
    for (int i = image.height() - 1; i >= 0; --i) {
        Bytes row(size_t(image.width()));
        image.decode_row(i, row.data());
        out.push_back(row);
    }
    return out;
}

template <class T>
std::unique_ptr<T> as(QORImage_VBC* image) {
    auto* typed = dynamic_cast<T*>(image);
    if (typed == nullptr) delete image;
    return std::unique_ptr<T>(typed);
}

}  // namespace ops_test
