// "SubSample" (one source pixel picked per target pixel, no filtering) and
// "Reduce" (box halving through the pixel operation).
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "DiskImage.h"
#include "ImageOpImplementations.h"
#include "PixOpReduce.h"
#include "ProgramError.h"
#include "QORBitmap.h"
#include "QORBitmapHelperFunctions.h"
#include "QORPixmap.h"
#include "RunLengthImage.h"

namespace {

constexpr const char* kSource = "image/image/ops/src/SubSampleOps";

// Source index k x m / n (truncated) for each of n targets over m sources,
// worked out once per call so the pixel loops only look it up.
std::vector<int> sample_indexes(int n, int m) {
    std::vector<int> out(size_t(n > 0 ? n : 0));
    for (int k = 0; k < n; ++k) out[size_t(k)] = static_cast<int>(int64_t(k) * m / n);
    return out;
}

template <int BPP>
void sample_row(const unsigned char* src, const std::vector<int>& columns, unsigned char* dst) {
    for (size_t i = 0; i < columns.size(); ++i) {
        const unsigned char* s = src + size_t(columns[i]) * BPP;
        if constexpr (BPP == 4) {
            uint32_t word;
            std::memcpy(&word, s, 4);
            std::memcpy(dst + i * 4, &word, 4);
        } else {
            for (int c = 0; c < BPP; ++c) dst[i * BPP + size_t(c)] = s[c];
        }
    }
}

void sample_row_any(const unsigned char* src, const std::vector<int>& columns, int bpp, unsigned char* dst) {
    switch (bpp) {
        case 1: sample_row<1>(src, columns, dst); return;
        case 3: sample_row<3>(src, columns, dst); return;
        case 4: sample_row<4>(src, columns, dst); return;
        default:
            for (size_t i = 0; i < columns.size(); ++i)
                std::memcpy(dst + i * size_t(bpp), src + size_t(columns[i]) * bpp, size_t(bpp));
    }
}

// A new cleared bitmap of the target size, or null.
QORBitmap* target_bitmap(int width, int height, const QORImageDescriptor& d) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* out = new (std::nothrow) QORBitmap(width, height, d);
    if (out != nullptr && (!out->is_valid() || out->data() == nullptr)) {
        delete out;
        return nullptr;
    }
    return out;
}

}  // namespace

QORImage_VBC* SubSampleOpBitmapImp::apply_to_copy(const QORImage_VBC* image) {
    auto* src = dynamic_cast<const QORBitmap*>(image);
    if (src == nullptr || src->data() == nullptr || src->width() <= 0 || src->height() <= 0) return nullptr;
    QORBitmap* out = target_bitmap(target_width, target_height, src->image_descriptor());
    if (out == nullptr) return nullptr;
    int bpp;
    switch (src->type()) {
        case QORBitmap::RGBA8: bpp = 4; break;
        case QORBitmap::RGB8: bpp = 3; break;
        case QORBitmap::GREY8: bpp = 1; break;
        default:
            program_error_stream(kSource, __LINE__) << "SubSmapleOp::get_pixel_sampled default reached!\n";
            return out;
    }
    const std::vector<int> rows = sample_indexes(target_height, src->height());
    const std::vector<int> columns = sample_indexes(target_width, src->width());
    for (int j = 0; j < target_height; ++j) sample_row_any(src->row(rows[size_t(j)]), columns, bpp, out->row(j));
    return out;
}

QORImage_VBC* SubSampleOpRunLengthImp::apply_to_copy(const QORImage_VBC* image) {
    auto* src = dynamic_cast<const RunLengthImage*>(image);
    if (src == nullptr || src->width() <= 0 || src->height() <= 0) return nullptr;
    QORBitmap* out = target_bitmap(target_width, target_height, QORBitmap::descriptor_for_type(QORBitmap::GREY8));
    if (out == nullptr) return nullptr;
    const int H = src->height(), W = src->width();
    const std::vector<int> rows = sample_indexes(target_height, H);
    const std::vector<int> columns = sample_indexes(target_width, W);
    std::vector<unsigned char> decoded(size_t(W > 0 ? W : 0));
    for (int i = 0; i < target_height; ++i) {
        // Run-length rows count from the bottom. An absent row decodes as
        // background (and malformed code is padded with it), so no target row
        // is left unset.
        src->decode_row(rows[size_t(target_height - i - 1)], decoded.data());
        sample_row<1>(decoded.data(), columns, out->row(i));
    }
    return out;
}

QORImage_VBC* SubSampleOpDiskImp::apply_to_copy(const QORImage_VBC* image) {
    // Reading moves the image's file handle, not its pixels.
    auto* disk = const_cast<DiskImage*>(dynamic_cast<const DiskImage*>(image));
    if (disk == nullptr) return nullptr;
    const QORImageDescriptor& d = disk->image_descriptor();
    const QORImageDescriptor bitmap_desc(QORImageDescriptor::KIND_BITMAP, d.colour_space(), d.depth(), d.has_alpha(),
                                         d.variant_flag());
    const long long row_bytes = disk->row_bytes();
    if (row_bytes < 0 || disk->width() <= 0 || disk->height() <= 0) return nullptr;
    std::unique_ptr<QORBitmap> out(target_bitmap(target_width, target_height, bitmap_desc));
    if (!out) return nullptr;
    if (disk->open_file() == nullptr) return nullptr;
    const std::vector<int> rows = sample_indexes(target_height, disk->height());
    const std::vector<int> columns = sample_indexes(target_width, disk->width());
    std::vector<unsigned char> row(static_cast<size_t>(row_bytes));
    // The registrations are 8-bit: one byte per channel.
    const int bpp = d.channels() * d.depth() / 8;
    bool ok = true;
    int loaded = -1;
    for (int i = 0; i < target_height && ok; ++i) {
        const int r = rows[size_t(i)];
        if (r != loaded) ok = disk->read_row(r, row.data());
        loaded = r;
        if (ok) sample_row_any(row.data(), columns, bpp, out->row(i));
    }
    disk->close_file();
    return ok ? out.release() : nullptr;
}

QORImage_VBC* ReduceOpBitmapImp::apply_to_copy(const QORImage_VBC* image) {
    auto* bitmap = dynamic_cast<const QORBitmap*>(image);
    if (bitmap == nullptr || bitmap->data() == nullptr) return nullptr;
    // The view only reads the pixels.
    std::unique_ptr<QORPixmap> view(
        QORBitmapPixmapHelperFunctions::pixmap_view_of_bitmap(const_cast<QORBitmap*>(bitmap)));
    if (!view) return nullptr;
    // Colour spaces without a bitmap type of their own are viewed as RGBA 8-bit;
    // a view larger than the pixels would read past them.
    if (bitmap->byte_count() < 0 || view->data_size() > static_cast<size_t>(bitmap->byte_count())) return nullptr;
    QORPixmap* reduced = PixOpReduce(level).apply(view.get());
    view.reset();
    if (reduced == nullptr) return nullptr;
    QORBitmap* out = QORBitmapPixmapHelperFunctions::bitmap_from_pixmap(reduced);
    if (out == nullptr) delete reduced;
    return out;
}
