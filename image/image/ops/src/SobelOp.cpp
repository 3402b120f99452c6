// "Sobel": an 8-bit bitmap turned into a black-and-white edge map.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "ImageOpImplementations.h"
#include "ProgramError.h"
#include "QORBitmap.h"

namespace {

constexpr const char* kSource = "image/image/ops/src/SobelOp";

// Brightness of every pixel of one memory row. The constant divisors compile
// to multiply-and-shift sequences.
void brightness_row(const unsigned char* p, int width, int type, int* out) {
    switch (type) {
        case QORBitmap::GREY8:
            for (int x = 0; x < width; ++x) out[x] = p[x];
            break;
        case QORBitmap::RGB8:
            for (int x = 0; x < width; ++x, p += 3)
                out[x] = static_cast<int>((3u * p[0] + 6u * p[1] + p[2]) / 30u);
            break;
        default:  // RGBA8: the colour weighted by its alpha
            for (int x = 0; x < width; ++x, p += 4)
                out[x] = static_cast<int>(p[3] * (3u * p[0] + 6u * p[1] + p[2]) / 7680u);
            break;
    }
}

// The largest of the four directional differences at column x; colour groups
// are averaged (sum / 3) before the difference is taken.
template <bool AVERAGE>
int edge_strength(const int* T, const int* M, const int* B, int x) {
    auto group = [](int a, int b, int c) { return AVERAGE ? (a + b + c) / 3 : a + b + c; };
    const int across = std::abs(group(T[x - 1], M[x - 1], B[x - 1]) - group(T[x + 1], M[x + 1], B[x + 1]));
    const int down = std::abs(group(T[x - 1], T[x], T[x + 1]) - group(B[x - 1], B[x], B[x + 1]));
    const int diag1 = std::abs(group(B[x - 1], B[x], M[x - 1]) - group(T[x], T[x + 1], M[x + 1]));
    const int diag2 = std::abs(group(B[x], B[x + 1], M[x + 1]) - group(T[x - 1], T[x], M[x - 1]));
    return std::max(std::max(across, down), std::max(diag1, diag2));
}

}  // namespace

QORImage_VBC* QORSobelOpBitmapImp::apply_to_copy(const QORImage_VBC* image) {
    auto* src = dynamic_cast<const QORBitmap*>(image);
    if (src == nullptr) return nullptr;
    const int w = src->width(), h = src->height();
    auto* out = new (std::nothrow) QORBitmap(w, h, src->image_descriptor());
    if (out == nullptr || !out->is_valid()) {
        delete out;
        program_error_stream(kSource, __LINE__) << "SobelOp::could not allocate new image\n";
        return nullptr;
    }
    const int type = src->type();
    if (type != QORBitmap::RGBA8 && type != QORBitmap::RGB8 && type != QORBitmap::GREY8) {
        program_error_stream(kSource, __LINE__) << "QORPixmap::get_sobel_edges default reached!\n";
        return out;
    }
    if (w < 3 || h < 3 || src->data() == nullptr || out->data() == nullptr) return out;

    const bool grey = type == QORBitmap::GREY8;
    const int bpp = grey ? 1 : (type == QORBitmap::RGB8 ? 3 : 4);
    // A grey group sums three bytes, a colour group averages brightnesses of at
    // most 85, hence the two scales.
    const int64_t limit = grey ? 9 * int64_t(threshold) : int64_t(threshold);
    // Three brightness rows in rotation: above, the row, below.
    std::vector<int> rows(size_t(w) * 3);
    int* T = rows.data();
    int* M = T + w;
    int* B = M + w;
    brightness_row(src->row(0), w, type, T);
    brightness_row(src->row(1), w, type, M);
    for (int y = 1; y <= h - 2; ++y) {
        brightness_row(src->row(y + 1), w, type, B);
        unsigned char* d = out->row(y) + bpp;
        for (int x = 1; x <= w - 2; ++x, d += bpp) {
            const int e = grey ? edge_strength<false>(T, M, B, x) : edge_strength<true>(T, M, B, x);
            const unsigned char v = e >= limit ? 255 : 0;
            switch (bpp) {
                case 1: d[0] = v; break;
                case 3: d[0] = d[1] = d[2] = v; break;
                default: d[0] = d[1] = d[2] = v; d[3] = 255; break;  // always opaque
            }
        }
        int* spare = T;
        T = M;
        M = B;
        B = spare;
    }
    return out;
}
