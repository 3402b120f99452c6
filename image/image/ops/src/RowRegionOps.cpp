// "InsertLine", "Extract", "GrossRotate" and "CrossImage": whole rows and
// blocks of pixels moved without changing their values.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "DiskImage.h"
#include "ImageOpImplementations.h"
#include "ProgramError.h"
#include "QORBitmap.h"
#include "RunLengthImage.h"

namespace {

constexpr const char* kSource = "image/image/ops/src/RowRegionOps";

// Truncated toward zero and held inside int (NaN gives 0), so that hostile
// rectangles cannot overflow the conversion.
int truncate_to_int(double v) {
    // NaN is the one value unequal to itself. It has to be caught first, because both range tests
    // below are false for it and the cast would then be undefined.
    if (!(v == v)) return 0;
    // Values beyond the range of int are clamped before the cast. In between, the fraction is
    // dropped: 2.7 gives 2 and -2.7 gives -2.
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

// Rounded to the nearest integer, halves away from zero; false when not finite
// or outside int.
bool round_to_int(double v, int& out) {
    if (!std::isfinite(v)) return false;
    // The range is tested after rounding, since rounding can carry a value out of int:
    // 2147483647.4 still fits, 2147483647.5 does not. On failure out is left untouched.
    const double r = std::round(v);
    if (r > 2147483647.0 || r < -2147483648.0) return false;
    out = static_cast<int>(r);
    return true;
}

// Multiplying before dividing matters for small depths. Three channels of 16 bits give 48 / 8 = 6,
// while a pixel of less than 8 bits gives 0.
int bytes_per_pixel(const QORImageDescriptor& d) { return d.channels() * d.depth() / 8; }

void report_depth_failure() { program_error_stream(kSource, __LINE__) << "Insert Line depth failure\n"; }

// Where source memory pixel (row r, column x) of a w x h image lands in the
// turned image, as (row, column) of the result's memory.
struct Turn {
    // t must already be in 0..3, and w and h are the source's size, not the result's.
    int t, w, h;
    void place(int r, int x, int& out_row, int& out_col) const {
        switch (t) {
            // With w = 3 and h = 2, the top right pixel (row 0, column 2) lands at row 0, column
            // 0, so t = 1 turns counterclockwise. For t = 3 the top left pixel lands at row 0,
            // column 1, which is clockwise.
            case 1: out_row = w - 1 - x; out_col = r; return;
            case 2: out_row = h - 1 - r; out_col = w - 1 - x; return;
            case 3: out_row = x; out_col = h - 1 - r; return;
            default: out_row = r; out_col = x; return;
        }
    }
    // Odd turns swap the sides, so a 3 x 2 image becomes 2 x 3.
    int out_width() const { return (t & 1) ? h : w; }
    int out_height() const { return (t & 1) ? w : h; }
};

// One source memory row placed into the turned bitmap, pixel by pixel.
void place_row(const Turn& turn, int r, const unsigned char* src, int bpp, QORBitmap& out) {
    unsigned char* base = out.data();
    // The result has its own row length, which differs from the source's after a quarter turn.
    // Offsets are computed in size_t so that large images do not overflow int.
    const size_t out_stride = static_cast<size_t>(out.row_bytes());
    for (int x = 0; x < turn.w; ++x) {
        int orow, ocol;
        turn.place(r, x, orow, ocol);
        unsigned char* d = base + size_t(orow) * out_stride + size_t(ocol) * bpp;
        const unsigned char* s = src + size_t(x) * bpp;
        // The common sizes get fixed-length copies because this runs once per pixel; other sizes
        // take the general path.
        switch (bpp) {
            case 1: *d = *s; break;
            case 3: d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; break;
            case 4: std::memcpy(d, s, 4); break;
            default: std::memcpy(d, s, size_t(bpp)); break;
        }
    }
}

}  // namespace

// ---- InsertLine -------------------------------------------------------------

QORImage_VBC* InsertLineOpBitmapImp::apply(QORImage_VBC* image) {
    auto* bitmap = dynamic_cast<QORBitmap*>(image);
    if (bitmap == nullptr || bitmap->data() == nullptr || row_pixels == nullptr) return image;
    const int h = bitmap->height();
    // An index outside the image would write outside the pixels.
    if (row_index < 0 || row_index >= h) return image;
    // row_index counts from the bottom, memory rows from the top. In an image 480 rows high, index
    // 0 is memory row 479.
    unsigned char* dst = bitmap->row(h - row_index - 1);
    const QORImageDescriptor& d = bitmap->image_descriptor();
    if (colour_space == d.colour_space()) {
        // A whole memory row is copied, so row_pixels must provide row_bytes() bytes.
        std::memcpy(dst, row_pixels, static_cast<size_t>(bitmap->row_bytes()));
    } else if (colour_space == QORImageDescriptor::GREY) {
        // One grey byte per pixel goes into the pixel's first byte.
        const int bpp = std::max(1, bytes_per_pixel(d));
        for (int x = 0; x < bitmap->width(); ++x) dst[size_t(x) * bpp] = row_pixels[x];
    } else {
        report_depth_failure();
    }
    return image;
}

QORImage_VBC* InsertLineOpRunLengthImp::apply(QORImage_VBC* image) {
    auto* runs = dynamic_cast<RunLengthImage*>(image);
    if (runs == nullptr || row_pixels == nullptr) return image;
    // Run-length rows are numbered from the bottom like row_index, so the index is used without
    // the flip that bitmaps need.
    if (row_index < 0 || row_index >= runs->height()) return image;
    auto* row = new (std::nothrow) RunLengthRow(row_pixels, runs->width(), 1);
    // The image owns the row once set_row accepts it; a refused row is still ours to delete. If
    // the allocation failed, the old row stays in place.
    if (row != nullptr && !runs->set_row(row_index, row)) delete row;
    return image;
}

QORImage_VBC* InsertLineOpDiskImp::apply(QORImage_VBC* image) {
    auto* disk = dynamic_cast<DiskImage*>(image);
    if (disk == nullptr || row_pixels == nullptr) return image;
    // Unlike the bitmap form, this one does not spread grey rows into colour pixels: the colour
    // spaces must be equal.
    if (colour_space != disk->image_descriptor().colour_space()) {
        report_depth_failure();
        return image;
    }
    // The file stays open, so a picture written row by row opens it once;
    // write_row refuses indexes outside the image.
    disk->write_row(disk->height() - row_index - 1, row_pixels);
    return image;
}

// ---- Extract ----------------------------------------------------------------

namespace {

// A block in whole pixels, with bottom counted upwards from the image's lowest row.
struct Region {
    int left, bottom, width, height;
};

Region region_of(const QORRectangle& rect) {
    // Adding 0.5 before truncating rounds non-negative values to the nearest integer. The size
    // comes from the unrounded edges: x from 10.6 to 20.2 gives left 11 and width 10, since 9.6 +
    // 0.5 truncates to 10.
    return {truncate_to_int(rect.min_x() + 0.5), truncate_to_int(rect.min_y() + 0.5),
            truncate_to_int(rect.max_x() - rect.min_x() + 0.5), truncate_to_int(rect.max_y() - rect.min_y() + 0.5)};
}

}  // namespace

QORImage_VBC* ExtractOpBitmapImp::apply_to_copy(const QORImage_VBC* image) {
    auto* src = dynamic_cast<const QORBitmap*>(image);
    if (src == nullptr || src->data() == nullptr) return nullptr;
    const Region g = region_of(rect);
    if (g.width < 0 || g.height < 0) return nullptr;
    auto* out = new (std::nothrow) QORBitmap(g.width, g.height, src->image_descriptor());
    if (out == nullptr) return nullptr;
    if (!out->is_valid()) {
        delete out;
        return nullptr;
    }
    if (out->data() == nullptr) return out;
    const int W = src->width(), H = src->height();
    // Held in 64 bits because left + width could overflow int when the rectangle was clamped to
    // its limits.
    const int64_t left = g.left, bottom = g.bottom;
    // Only a region reaching outside the source needs the fill of 255; otherwise the copy below
    // covers every pixel.
    if (left < 0 || bottom < 0 || left + g.width > W || bottom + g.height > H)
        std::memset(out->data(), 255, static_cast<size_t>(out->byte_count()));
    const int bpp = bytes_per_pixel(src->image_descriptor());
    // Columns and rows (y upwards) that lie inside the source.
    const int64_t x0 = std::max<int64_t>(0, -left), x1 = std::min<int64_t>(g.width, W - left);
    // With bottom = -5, height 20 and H = 10 this gives y0 = 5 and y1 = 15: the ten source rows
    // land in the middle, with five filled rows on either side. Columns work the same way.
    const int64_t y0 = std::max<int64_t>(0, -bottom), y1 = std::min<int64_t>(g.height, H - bottom);
    // An empty row range simply ends the loop, but a negative column count would become a huge
    // size in memcpy.
    if (x0 >= x1) return out;
    for (int64_t y = y0; y < y1; ++y) {
        // Both sides are flipped from y upwards to memory order: y = 0 reads row H - 1 - bottom
        // and writes the result's last row.
        const unsigned char* s = src->row(static_cast<int>(H - 1 - (y + bottom)));
        unsigned char* d = out->row(static_cast<int>(g.height - 1 - y));
        std::memcpy(d + x0 * bpp, s + (x0 + left) * bpp, static_cast<size_t>((x1 - x0) * bpp));
    }
    return out;
}

QORImage_VBC* ExtractOpRunLengthImp::apply_to_copy(const QORImage_VBC* image) {
    auto* src = dynamic_cast<const RunLengthImage*>(image);
    if (src == nullptr) return nullptr;
    const Region g = region_of(rect);
    if (g.width < 0 || g.height < 0) return nullptr;
    std::unique_ptr<RunLengthImage> out(new (std::nothrow) RunLengthImage(g.width, g.height));
    if (!out) return nullptr;
    const int W = src->width();
    // Source rows are decoded whole, so this buffer has the source's width, not the region's.
    std::vector<unsigned char> decoded(size_t(std::max(W, 0)));
    std::vector<unsigned char> row(size_t(g.width));
    const int64_t left = g.left;
    const int64_t x0 = std::max<int64_t>(0, -left), x1 = std::min<int64_t>(g.width, W - left);
    for (int y = 0; y < g.height; ++y) {
        // The buffer is reused, so without refilling, pixels of the previous row would show where
        // this one has no source.
        std::fill(row.begin(), row.end(), RUN_LENGTH_BACKGROUND);
        const int64_t source_row = int64_t(y) + g.bottom;
        // The range tests must come before row(), and they run in 64 bits, so the narrowing to int
        // cannot change the index.
        if (x0 < x1 && source_row >= 0 && source_row < src->height() &&
            src->row(static_cast<int>(source_row)) != nullptr) {
            src->decode_row(static_cast<int>(source_row), decoded.data());
            std::memcpy(row.data() + x0, decoded.data() + (x0 + left), size_t(x1 - x0));
        }
        auto* encoded = new (std::nothrow) RunLengthRow(row.data(), g.width, 1);
        if (encoded != nullptr && !out->set_row(y, encoded)) delete encoded;
    }
    return out.release();
}

// ---- GrossRotate ------------------------------------------------------------

QORImage_VBC* GrossRotateOpBitmapImp::apply_to_copy(const QORImage_VBC* image) {
    auto* src = dynamic_cast<const QORBitmap*>(image);
    if (src == nullptr || src->data() == nullptr) return nullptr;
    const Turn turn{quarter_turns_mod4(quarter_turns), src->width(), src->height()};
    auto* out = new (std::nothrow) QORBitmap(turn.out_width(), turn.out_height(), src->image_descriptor());
    if (out == nullptr) return nullptr;
    if (out->data() == nullptr) {
        if (!out->is_valid()) {
            delete out;
            return nullptr;
        }
        return out;
    }
    const int bpp = bytes_per_pixel(src->image_descriptor());
    if (turn.t == 0) {
        // Size and descriptor are the same without a turn, so the pixels can go over as one block.
        std::memcpy(out->data(), src->data(), static_cast<size_t>(src->byte_count()));
        return out;
    }
    for (int r = 0; r < turn.h; ++r) place_row(turn, r, src->row(r), bpp, *out);
    return out;
}

QORImage_VBC* GrossRotateOpDiskImp::apply_to_copy(const QORImage_VBC* image) {
    // Reading moves the image's file handle, not its pixels.
    auto* disk = const_cast<DiskImage*>(dynamic_cast<const DiskImage*>(image));
    if (disk == nullptr) return nullptr;
    const QORImageDescriptor& d = disk->image_descriptor();
    const Turn turn{quarter_turns_mod4(quarter_turns), disk->width(), disk->height()};
    // The result lives in memory, so only the kind changes; colour space, depth, alpha and variant
    // are kept.
    const QORImageDescriptor bitmap_desc(QORImageDescriptor::KIND_BITMAP, d.colour_space(), d.depth(), d.has_alpha(),
                                         d.variant_flag());
    const long long row_bytes = disk->row_bytes();
    if (row_bytes < 0) return nullptr;
    std::unique_ptr<QORBitmap> out(new (std::nothrow) QORBitmap(turn.out_width(), turn.out_height(), bitmap_desc));
    if (!out || !out->is_valid()) return nullptr;
    // An empty image is returned before the file is opened, so there is nothing to close.
    if (out->data() == nullptr || turn.h <= 0 || turn.w <= 0) return out.release();
    if (disk->open_file() == nullptr) return nullptr;
    std::vector<unsigned char> row(static_cast<size_t>(row_bytes));
    const int bpp = bytes_per_pixel(d);
    bool ok = true;
    // The first failed read ends the loop. The file is then closed as after a full read, and the
    // partly filled bitmap is dropped instead of returned.
    for (int r = 0; r < turn.h && ok; ++r) {
        ok = disk->read_row(r, row.data());
        if (ok) place_row(turn, r, row.data(), bpp, *out);
    }
    disk->close_file();
    return ok ? out.release() : nullptr;
}

namespace {

// Turns the rows of a run-length image half a turn in place: rows swapped
// top for bottom, each row re-encoded read backwards.
void half_turn(RunLengthImage& image) {
    const int h = image.height(), w = image.width();
    // Both rows are taken out before either is put back, so neither is replaced while still held
    // by the image. With h = 5, rows 0 and 4 and rows 1 and 3 change places; row 2 stays and is
    // only mirrored below.
    for (int r = 0; r < h / 2; ++r) {
        RunLengthRow* a = image.take_row(r);
        RunLengthRow* b = image.take_row(h - 1 - r);
        image.set_row(r, b);
        image.set_row(h - 1 - r, a);
    }
    std::vector<unsigned char> pixels(size_t(std::max(w, 0)));
    for (int r = 0; r < h; ++r) {
        // An absent row is all background and looks the same mirrored, so it stays absent.
        if (image.row(r) == nullptr || w <= 0) continue;
        image.decode_row(r, pixels.data());
        // Encoding starts at the last pixel and steps by -1, which mirrors the row without a
        // second buffer.
        auto* turned = new (std::nothrow) RunLengthRow(pixels.data() + (w - 1), w, -1);
        if (turned != nullptr && !image.set_row(r, turned)) delete turned;
    }
}

// A quarter turn (t 1 or 3) into a new image: one cursor per source row walks
// all rows in step, column by column. An absent row reads as background.
RunLengthImage* quarter_turn(const RunLengthImage& src, int t) {
    const int w = src.width(), h = src.height();
    std::unique_ptr<RunLengthImage> out(new (std::nothrow) RunLengthImage(h, w));
    if (!out || w <= 0 || h <= 0) return out.release();
    // Absent rows need a cursor too, so that cursor numbers match row numbers. The present flags
    // keep those cursors from ever being advanced.
    static const RunLengthRow kBackground(1, RUN_LENGTH_BACKGROUND);
    std::vector<RunLengthRowCursor> cursors;
    std::vector<bool> present(static_cast<size_t>(h));
    cursors.reserve(size_t(h));
    for (int r = 0; r < h; ++r) {
        const RunLengthRow* row = src.row(r);
        present[size_t(r)] = row != nullptr;
        cursors.emplace_back(row != nullptr ? *row : kBackground);
    }
    std::vector<unsigned char> column(static_cast<size_t>(h));
    for (int x = 0; x < w; ++x) {
        // Taking one pixel from every row per step avoids holding the whole image decoded; only a
        // single column is buffered.
        for (int r = 0; r < h; ++r)
            column[size_t(r)] = present[size_t(r)] ? cursors[size_t(r)].next_pixel() : RUN_LENGTH_BACKGROUND;
        // Rows count from the bottom here. With w = 3 and h = 2, the bottom right pixel (row 0, x
        // = 2) goes for t = 1 to row 2, position 1, and for t = 3 to row 0, position 0, the same
        // directions as in Turn.
        RunLengthRow* row = t == 1 ? new (std::nothrow) RunLengthRow(column.data() + (h - 1), h, -1)
                                   : new (std::nothrow) RunLengthRow(column.data(), h, 1);
        if (row != nullptr && !out->set_row(t == 1 ? x : w - 1 - x, row)) delete row;
    }
    return out.release();
}

}  // namespace

QORImage_VBC* GrossRotateOpRunLengthImp::apply(QORImage_VBC* image) {
    auto* runs = dynamic_cast<RunLengthImage*>(image);
    if (runs == nullptr) return image;
    const int t = quarter_turns_mod4(quarter_turns);
    if (t == 0) return image;
    if (t == 2) {
        half_turn(*runs);
        return image;
    }
    QORImage_VBC* turned = quarter_turn(*runs, t);
    // The source is deleted even if quarter_turn ran out of memory and gave null, so the caller
    // must go on with the returned pointer only.
    delete image;
    return turned;
}

QORImage_VBC* GrossRotateOpRunLengthImp::apply_to_copy(const QORImage_VBC* image) {
    auto* runs = dynamic_cast<const RunLengthImage*>(image);
    if (runs == nullptr) return nullptr;
    const int t = quarter_turns_mod4(quarter_turns);
    // A quarter turn builds a new image anyway, so copying first would be wasted. Turns of 0 and 2
    // leave the image object in place and therefore run on a copy.
    if (t == 1 || t == 3) return quarter_turn(*runs, t);
    QORImage_VBC* copy = runs->copy_image();
    return copy != nullptr ? apply(copy) : nullptr;
}

// ---- CrossImage -------------------------------------------------------------

QORImage_VBC* CrossImageOpBitmapImp::apply(QORImage_VBC* image) {
    auto* bitmap = dynamic_cast<QORBitmap*>(image);
    if (bitmap == nullptr || bitmap->data() == nullptr || bitmap->type() != QORBitmap::GREY8) return image;
    int X, Y;
    if (!round_to_int(position.x, X) || !round_to_int(position.y, Y)) return image;
    const int w = bitmap->width(), h = bitmap->height();
    // The mark reaches two pixels to each side of its centre and is drawn whole or not at all.
    // With w = 10, X may be 2 to 7; an image under five pixels wide or high takes no mark.
    if (X < 2 || X > w - 3 || Y < 2 || Y > h - 3) return image;
    // A plus sign three pixels across in 0, surrounded by 255 so that it stands out on dark ground
    // as well.
    static const unsigned char kMark[5][5] = {
        {255, 255, 255, 255, 255}, {255, 255, 0, 255, 255}, {255, 0, 0, 0, 255},
        {255, 255, 0, 255, 255},   {255, 255, 255, 255, 255},
    };
    // Mark row 0 is the top, y = Y + 2, which is memory row h - 1 - (Y + 2).
    for (int i = 0; i < 5; ++i) std::memcpy(bitmap->row(h - 1 - (Y + 2 - i)) + (X - 2), kMark[i], 5);
    return image;
}
