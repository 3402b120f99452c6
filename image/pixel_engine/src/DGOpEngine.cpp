/*
 * Supplies the neutral behaviour that pixel and operation engines inherit: pixel slots that do
 * nothing, row forms built from the single-pixel slots, and operation slots that only decline. A
 * caller makes an engine for one call, invokes one operation slot and then reads not_handled to
 * decide on the generic path. Nothing here clears that mark, so an engine that has declined once
 * keeps saying so. The row table and the neighbour offsets are built on request from the engine's
 * own copy of the source record.
 */
#include "DGOpEngine.h"

#include <new>

#include "DGImage.h"

// The record is held by value, so its cursor must be set before construction; later changes to the
// image's record are not seen. Both positions start at that cursor, for walking without a row
// table.
DGPixelAccess::DGPixelAccess(const DGImageRecord& record)
    : record_(record), row_(record.cursor), pixel_(record.cursor) {}

DGPixelAccess::~DGPixelAccess() = default;

// Builds the table of row addresses once; repeated calls return at once. Without direct access,
// pixels or memory the table stays null, which row_address answers with null and common_seek by
// not moving.
void DGPixelAccess::common_prepare() {
    if (row_table_ || (record_.flags & DG_NO_DIRECT_ACCESS) || !record_.data || record_.height <= 0) return;
    row_table_.reset(new (std::nothrow) uint8_t*[static_cast<size_t>(record_.height)]);
    if (!row_table_) return;
    // The row offset is computed in pointer width, as a large raster can exceed 32 bits.
    for (int i = 0; i < record_.height; ++i)
        row_table_[i] = record_.data + static_cast<intptr_t>(i) * record_.bytes_per_row;
}

void DGPixelAccess::prepare() {}
void DGPixelAccess::next_pixel() {}
void DGPixelAccess::next_row() {}
void DGPixelAccess::seek(int, int) {}
void DGPixelAccess::get_in_row_f(int, DGPixelF&) {}
int DGPixelAccess::get_in_row(int, DGPixel& value) { return value.a; }
void DGPixelAccess::get_f(int, int, DGPixelF&) {}
int DGPixelAccess::get(int, int, DGPixel& value) { return value.a; }
void DGPixelAccess::read_f(DGPixelF&) {}
int DGPixelAccess::read(DGPixel& value) { return value.a; }
void DGPixelAccess::write_f(const DGPixelF&) {}
void DGPixelAccess::write(const DGPixel&) {}
void DGPixelAccess::over_f(const DGPixelF&) {}
void DGPixelAccess::over(const DGPixel&) {}
void DGPixelAccess::put_f(const DGPixelF&) {}
void DGPixelAccess::put(const DGPixel&) {}

// The row forms of the base go through the slots, so that a subclass that
// overrides only the single-pixel slots still behaves the same in bulk.
void DGPixelAccess::read_n(DGPixel* values, int n) {
    for (int i = 0; i < n; ++i) read(values[i]);
}
void DGPixelAccess::get_in_row_n(const int* columns, int n, DGPixel* values) {
    for (int i = 0; i < n; ++i) get_in_row(columns[i], values[i]);
}
void DGPixelAccess::get_n(const int* xs, const int* rows, int n, DGPixel* values) {
    for (int i = 0; i < n; ++i) get(xs[i], rows[i], values[i]);
}
void DGPixelAccess::get_f_n(const int* xs, const int* rows, int n, DGPixelF* values) {
    for (int i = 0; i < n; ++i) get_f(xs[i], rows[i], values[i]);
}
void DGPixelAccess::write_n(const DGPixel* values, const uint8_t* valid, int n) {
    // The else belongs to the inner if: a masked pixel still advances the position, so that
    // values[i] lands on the i-th pixel of the run whatever was passed over before it. The five
    // forms below follow the same rule.
    for (int i = 0; i < n; ++i)
        if (!valid || valid[i]) write(values[i]);
        else next_pixel();
}
void DGPixelAccess::over_n(const DGPixel* values, const uint8_t* valid, int n) {
    for (int i = 0; i < n; ++i)
        if (!valid || valid[i]) over(values[i]);
        else next_pixel();
}
void DGPixelAccess::put_n(const DGPixel* values, const uint8_t* valid, int n) {
    for (int i = 0; i < n; ++i)
        if (!valid || valid[i]) put(values[i]);
        else next_pixel();
}
void DGPixelAccess::write_f_n(const DGPixelF* values, const uint8_t* valid, int n) {
    for (int i = 0; i < n; ++i)
        if (!valid || valid[i]) write_f(values[i]);
        else next_pixel();
}
void DGPixelAccess::over_f_n(const DGPixelF* values, const uint8_t* valid, int n) {
    for (int i = 0; i < n; ++i)
        if (!valid || valid[i]) over_f(values[i]);
        else next_pixel();
}
void DGPixelAccess::put_f_n(const DGPixelF* values, const uint8_t* valid, int n) {
    for (int i = 0; i < n; ++i)
        if (!valid || valid[i]) put_f(values[i]);
        else next_pixel();
}

// Keeps a plain pointer to the image without owning it, so the image must outlive the engine.
DGOpEngine::DGOpEngine(DGImage& image) : DGPixelAccess(image.record()), image_(&image) {}

DGOpEngine::~DGOpEngine() = default;

void DGOpEngine::convert(DGImageRecord&) { not_handled_ = 1; }
void DGOpEngine::reduceBy(DGImageRecord&, int, int) { not_handled_ = 1; }
void DGOpEngine::drawAt(DGImageRecord&) { not_handled_ = 1; }
void DGOpEngine::drawIn(DGImageRecord&, double, double, double, double) { not_handled_ = 1; }
void DGOpEngine::drawAffine(DGImageRecord&, double, double, double, double, double, double) { not_handled_ = 1; }
void DGOpEngine::drawTransformed(DGImageRecord&, const Matrix33&) { not_handled_ = 1; }
void DGOpEngine::compositeAt(DGImageRecord&) { not_handled_ = 1; }
void DGOpEngine::compositeIn(DGImageRecord&, double, double, double, double) { not_handled_ = 1; }
void DGOpEngine::compositeAffine(DGImageRecord&, double, double, double, double, double, double) {
    not_handled_ = 1;
}
void DGOpEngine::compositeTransformed(DGImageRecord&, const Matrix33&) { not_handled_ = 1; }
void DGOpEngine::compositeAtReplace(DGImageRecord&) { not_handled_ = 1; }
void DGOpEngine::compositeInReplace(DGImageRecord&, double, double, double, double) { not_handled_ = 1; }
void DGOpEngine::compositeAffineReplace(DGImageRecord&, double, double, double, double, double, double) {
    not_handled_ = 1;
}
void DGOpEngine::compositeTransformedReplace(DGImageRecord&, const Matrix33&) { not_handled_ = 1; }
void DGOpEngine::matteAt(DGImageRecord&, int) { not_handled_ = 1; }

const DGNeighbourOffsets (&DGOpEngine::neighbours())[2][2] {
    if (!neighbours_built_) {
        // Set before the access test, so that the zero offsets of a record without direct access
        // also count as built.
        neighbours_built_ = true;
        if (!(record_.flags & DG_NO_DIRECT_ACCESS)) {
            const intptr_t px = record_.bytes_per_pixel, row = record_.bytes_per_row;
            for (int lower = 0; lower < 2; ++lower)
                for (int right = 0; right < 2; ++right) {
                    // The upper or left half of a pixel blends with the neighbour before it, the
                    // lower or right half with the one after. With 4-byte pixels and 400-byte
                    // rows, the upper left entry is {-4, -400, -404} and the lower right {4, 400,
                    // 404}.
                    const intptr_t x = right ? px : -px, y = lower ? row : -row;
                    neighbours_[lower][right] = {x, y, x + y};
                }
        }
    }
    return neighbours_;
}
