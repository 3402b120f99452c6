/*
 * Lays out raster images in memory, tracks which part of them is drawn from, and looks up the
 * engines that work on their pixels. One constructor fills the image record from a type code, and
 * the one taking a bitmap delegates to it before copying the colour masks. That record is the
 * shared state: the destructor relies on its ownership flag, and the engine lookups go by its
 * type. Both lookups hand the caller a new engine, or null when none is registered.
 */
#include "DGImage.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "DGOpEngine.h"
#include "DGRegistry.h"

namespace {

// Rasters whose row or whole size does not fit the record are refused: such an
// image is empty.
constexpr int64_t kMaxBytes = int64_t(1) << 39;

// Codes 100 to 103 are a second numbering for four of the DG types; other codes pass through
// unchanged.
int bitmap_type(int code) {
    switch (code) {
        case 100: return DG_RGBA8;
        case 101: return DG_RGB8;
        case 102: return DG_GREY8;
        case 103: return DG_BGRA8;
        default: return code;
    }
}

}  // namespace

DGRegion::~DGRegion() = default;

// Stores the rectangle unchecked, unlike the DGImage version, which clamps it to the raster.
void DGRegion::set_source_rect(int x, int y, int w, int h) {
    source_x_ = x;
    source_y_ = y;
    source_width_ = w;
    source_height_ = h;
}

// A solid fill whose top colour byte is 255 is opaque, whatever its type would otherwise report.
bool DGImage::ImageBitmap::has_alpha() {
    DGImageRecord& r = record();
    if (r.type == DG_SOLID && (fill_colour() >> 24) == 255) return false;
    return DGBitmap::has_alpha();
}

DGImage::DGImage(int type, void* memory, int width, int height) {
    DGImageRecord& r = bitmap_.record();
    width = std::max(width, 0);
    height = std::max(height, 0);
    r.type = type;
    bitmap_.set_fill_colour(0);
    r.flags = 0;
    if (const DGTypeInfo* info = dg_type_info(type)) {
        r.layout = info->layout;
        r.bits_per_channel = info->bits_per_channel;
        r.channels = info->channels;
        r.bytes_per_pixel = info->bytes_per_pixel;
        r.flags = info->flags;
    }
    const int64_t bits = int64_t(r.channels) * r.bits_per_channel;
    int64_t row_bytes, size;
    if (r.flags & DG_BIT_PACKED) {
        // Packed size counts the bits of the whole raster, not rows times row bytes: 10 one-bit
        // pixels by 4 rows give 5 bytes.
        row_bytes = bits * width / 8;
        size = bits * width * height / 8;
    } else {
        // Without whole-byte pixels each row rounds up to a byte, so 10 bits take 2.
        row_bytes = r.bytes_per_pixel ? int64_t(r.bytes_per_pixel) * width : (bits * width + 7) / 8;
        size = row_bytes * height;
    }
    if (row_bytes > INT32_MAX || size > kMaxBytes) {
        width = height = 0;
        row_bytes = size = 0;
    }
    if (memory) {
        r.data = static_cast<uint8_t*>(memory);
        r.owns_data = 0;
    } else {
        // At least one byte is requested, because calloc may return null for a zero size.
        const int64_t bytes = (r.flags & DG_NO_DIRECT_ACCESS) ? 4 : size;
        // Cleared, so that nothing left in memory shows through pixels never written.
        r.data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(std::max<int64_t>(bytes, 1)), 1));
        r.owns_data = r.data ? 1 : 0;
    }
    r.cursor = r.data;
    source_x_ = source_y_ = 0;
    source_width_ = width;
    source_height_ = height;
    r.width = r.row_pixels = width;
    r.height = height;
    r.x_start = r.y_start = 0;
    r.bytes_per_row = static_cast<int32_t>(row_bytes);
    r.size_bytes = size;
    bitmap_.set_clip(0, 0, width, height);
}

// Borrows the bitmap's pixels when it has any, so that memory must outlive this image.
DGImage::DGImage(DGBitmap& bitmap)
    : DGImage(bitmap_type(bitmap.record().type), bitmap.record().data, bitmap.record().width,
              bitmap.record().height) {
    // The masks of a 16-bit masked raster come with it.
    const DGImageRecord& from = bitmap.record();
    DGImageRecord& r = record();
    r.red_mask = from.red_mask;
    r.green_mask = from.green_mask;
    r.blue_mask = from.blue_mask;
    r.red_shift = from.red_shift;
    r.green_shift = from.green_shift;
    r.blue_shift = from.blue_shift;
    r.red_expand = from.red_expand;
    r.green_expand = from.green_expand;
    r.blue_expand = from.blue_expand;
}

DGImage::~DGImage() {
    DGImageRecord& r = record();
    if (r.owns_data) std::free(r.data);
}

// Clips to the raster: x = -10, w = 30 gives start 0 and width 20. A negative size reaches to the
// far edge, and zero keeps the previous size.
void DGImage::set_source_rect(int x, int y, int w, int h) {
    const int64_t W = width(), H = height();
    const int64_t xc = std::clamp<int64_t>(x, 0, W), yc = std::clamp<int64_t>(y, 0, H);
    source_x_ = static_cast<int32_t>(xc);
    source_y_ = static_cast<int32_t>(yc);
    if (w > 0) source_width_ = static_cast<int32_t>(std::min<int64_t>(int64_t(x) + w, W) - xc);
    else if (w < 0) source_width_ = static_cast<int32_t>(W - xc);
    if (h > 0) source_height_ = static_cast<int32_t>(std::min<int64_t>(int64_t(y) + h, H) - yc);
    else if (h < 0) source_height_ = static_cast<int32_t>(H - yc);
}

std::unique_ptr<DGOpEngine> DGImage::make_pixel_engine() {
    const DGPixelEngineRegistration* registration = dg_pixel_engine_registration(type());
    if (!registration) {
        report_dg_failure("make_pixel_engine");
        return nullptr;
    }
    return std::unique_ptr<DGOpEngine>(registration->factory()(*this));
}

std::unique_ptr<DGOpEngine> DGImage::find_op_engine(int destination_type, bool filtered) {
    if (dg_op_engines_bypassed()) return nullptr;
    // The second kind is tried only when the first has no registration; finding neither returns
    // null without a report.
    const int first = filtered ? 3 : 1, second = filtered ? 2 : 0;
    const DGOpRegistration* registration = dg_op_registration(first, destination_type, type());
    if (!registration) registration = dg_op_registration(second, destination_type, type());
    if (!registration) return nullptr;
    return std::unique_ptr<DGOpEngine>(registration->factory()(*this));
}

void DGImage::report_dg_failure(const char* operation) {
    std::cerr << "DG Failure in " << operation << " - inform QOR support\n";
}
