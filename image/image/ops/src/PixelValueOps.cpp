// "Tint", "Invert", "WhiteClamp", "SmoothClamp", "Save" and "DrawIn": pixel
// values changed, or a bitmap handed on, without changing its geometry.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ImageOpImplementations.h"
#include "PixOpTint.h"
#include "ProgramError.h"
#include "QORBitmap.h"
#include "QORBitmapHelperFunctions.h"
#include "QORPixmap.h"
#include "RunLengthImage.h"

namespace {

constexpr const char* kSource = "image/image/ops/src/PixelValueOps";

size_t pixel_bytes(const QORBitmap& b) {
    const long long n = b.byte_count();
    return b.data() != nullptr && n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace

// ---- Tint -------------------------------------------------------------------

QORImage_VBC* TintOpBitmapImp::apply(QORImage_VBC* image) {
    auto* bitmap = dynamic_cast<QORBitmap*>(image);
    if (bitmap == nullptr) return image;
    QORPixmap* pixmap = QORBitmapPixmapHelperFunctions::pixmap_from_bitmap(bitmap);
    // A bitmap that cannot hand its pixels over stays as it was.
    if (pixmap == nullptr) return image;
    PixOpTint(colour, amount).apply_in_place(pixmap);
    QORBitmap* result = QORBitmapPixmapHelperFunctions::bitmap_from_pixmap(pixmap);
    if (result == nullptr) delete pixmap;
    return result;
}

// ---- Invert -----------------------------------------------------------------

QORImage_VBC* InvertOpBitmapImp::apply(QORImage_VBC* image) {
    auto* bitmap = dynamic_cast<QORBitmap*>(image);
    if (bitmap == nullptr) return image;
    unsigned char* p = bitmap->data();
    const size_t n = pixel_bytes(*bitmap);
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(~p[i]);
    return image;
}

// ---- WhiteClamp -------------------------------------------------------------

QORImage_VBC* WhiteClampOpBitmapImp::apply(QORImage_VBC* image) {
    auto* bitmap = dynamic_cast<QORBitmap*>(image);
    if (bitmap == nullptr) return image;
    unsigned char* p = bitmap->data();
    const size_t n = pixel_bytes(*bitmap);
    if (n == 0 || !std::isfinite(fraction)) return image;
    unsigned lo = 255, hi = 0;
    for (size_t i = 0; i < n; ++i) {
        lo = p[i] < lo ? p[i] : lo;
        hi = p[i] > hi ? p[i] : hi;
    }
    // Kept in 8 bits: a fraction above 1 can wrap the threshold round.
    double t = std::fmod(std::round(lo + (double(hi) - lo) * fraction), 256.0);
    if (t < 0) t += 256.0;
    const unsigned threshold = static_cast<unsigned>(t) & 0xFFu;
    for (size_t i = 0; i < n; ++i)
        if (p[i] >= threshold) p[i] = 255;
    return image;
}

// ---- SmoothClamp ------------------------------------------------------------

namespace {

// Bits of a 3 x 3 neighbourhood, 1 = light: top row in bits 8, 7, 6, the row
// itself in 5, 4 (centre), 3, the row below in 2, 1, 0.
struct SmoothClampTable {
    unsigned char whiten[512];
    SmoothClampTable() {
        for (int i = 0; i < 512; ++i) {
            const bool centre = (i >> 4) & 1;
            const int direct = ((i >> 7) & 1) + ((i >> 5) & 1) + ((i >> 3) & 1) + ((i >> 1) & 1);
            whiten[i] = centre ? direct >= 3 : (i | 0x10) == 0x1FF;
        }
    }
};

const SmoothClampTable& smooth_clamp_table() {
    static const SmoothClampTable table;
    return table;
}

// One row's light states with a light pad on either side (width + 2 entries).
void light_states(const unsigned char* row, int width, unsigned char threshold, unsigned char* states) {
    states[0] = 1;
    for (int x = 0; x < width; ++x) states[x + 1] = row[x] >= threshold;
    states[width + 1] = 1;
}

// Decides one row in place from the states of the row above (a), the row (b)
// and the row below (c), all taken before anything changed.
void smooth_clamp_row(unsigned char* row, int width, const unsigned char* a, const unsigned char* b,
                      const unsigned char* c) {
    const unsigned char* whiten = smooth_clamp_table().whiten;
    for (int x = 0; x < width; ++x) {
        const unsigned index = (unsigned(a[x]) << 8) | (unsigned(a[x + 1]) << 7) | (unsigned(a[x + 2]) << 6) |
                               (unsigned(b[x]) << 5) | (unsigned(b[x + 1]) << 4) | (unsigned(b[x + 2]) << 3) |
                               (unsigned(c[x]) << 2) | (unsigned(c[x + 1]) << 1) | unsigned(c[x + 2]);
        if (whiten[index]) row[x] = 255;
    }
}

// Three state rows in rotation over rows fetched by `get`, written back by `put`.
template <class Get, class Put>
void smooth_clamp_rows(int width, int height, unsigned char threshold, Get get, Put put) {
    if (width <= 0 || height <= 0) return;
    const size_t n = size_t(width) + 2;
    std::vector<unsigned char> states(n * 3);
    unsigned char* above = states.data();
    unsigned char* here = above + n;
    unsigned char* below = here + n;
    std::memset(above, 1, n);  // beyond the first row: light
    light_states(get(0), width, threshold, here);
    for (int y = 0; y < height; ++y) {
        if (y + 1 < height)
            light_states(get(y + 1), width, threshold, below);
        else
            std::memset(below, 1, n);
        put(y, above, here, below);
        unsigned char* spare = above;
        above = here;
        here = below;
        below = spare;
    }
}

}  // namespace

QORImage_VBC* SmoothClampOpBitmapImp::apply(QORImage_VBC* image) {
    auto* bitmap = dynamic_cast<QORBitmap*>(image);
    if (bitmap == nullptr || bitmap->data() == nullptr || bitmap->type() != QORBitmap::GREY8) return image;
    const int w = bitmap->width();
    smooth_clamp_rows(
        w, bitmap->height(), threshold, [&](int y) { return bitmap->row(y); },
        [&](int y, const unsigned char* a, const unsigned char* b, const unsigned char* c) {
            smooth_clamp_row(bitmap->row(y), w, a, b, c);
        });
    return image;
}

QORImage_VBC* SmoothClampOpRunLengthImp::apply(QORImage_VBC* image) {
    auto* runs = dynamic_cast<RunLengthImage*>(image);
    if (runs == nullptr) return image;
    const int w = runs->width(), h = runs->height();
    if (w <= 0 || h <= 0) return image;
    // Rows are decoded once each, in index order; a decoded row waits until its
    // neighbour has read its states.
    std::vector<unsigned char> pixels(size_t(w) * 2);
    unsigned char* next = pixels.data();
    unsigned char* current = next + w;
    smooth_clamp_rows(
        w, h, threshold,
        [&](int y) {
            std::swap(next, current);
            runs->decode_row(y, next);
            return next;
        },
        [&](int y, const unsigned char* a, const unsigned char* b, const unsigned char* c) {
            // The row being decided was decoded one fetch ago.
            unsigned char* row = y + 1 < h ? current : next;
            // An absent row is background, which the rule leaves as it is.
            if (runs->row(y) == nullptr) return;
            smooth_clamp_row(row, w, a, b, c);
            auto* encoded = new (std::nothrow) RunLengthRow(row, w, 1);
            if (encoded != nullptr && !runs->set_row(y, encoded)) delete encoded;
        });
    return image;
}

// ---- Save -------------------------------------------------------------------

namespace {

void save_bitmap(const QORBitmap* bitmap, const QORString& file_name) {
    if (bitmap == nullptr || file_name.text() == nullptr) return;
    // The view only reads the pixels.
    std::unique_ptr<QORPixmap> view(
        QORBitmapPixmapHelperFunctions::pixmap_view_of_bitmap(const_cast<QORBitmap*>(bitmap)));
    // What the writers report about the file is theirs to say.
    if (view) view->write_file(file_name.text(), 0, 0, 1);
}

}  // namespace

QORImage_VBC* SaveOpBitmapImp::apply_to_copy(const QORImage_VBC* image) {
    save_bitmap(dynamic_cast<const QORBitmap*>(image), file_name);
    return nullptr;
}

QORImage_VBC* SaveOpBitmapImp::apply(QORImage_VBC* image) {
    save_bitmap(dynamic_cast<QORBitmap*>(image), file_name);
    return image;
}

// ---- DrawIn -----------------------------------------------------------------

QORImage_VBC* DrawInOpBitmapImp::apply_to_copy(const QORImage_VBC*) {
    program_error_stream(kSource, __LINE__) << "DrawInOpBitmapImp not implemented on WIN32\n";
    return nullptr;
}

QORImage_VBC* DrawInOpBitmapImp::apply(QORImage_VBC* image) {
    program_error_stream(kSource, __LINE__) << "DrawInOpBitmapImp not implemented on WIN32\n";
    return image;
}
