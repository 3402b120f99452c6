/*
 * Stores a large image as a grid of tiles held in one flat pointer array. The constructor takes
 * over the tiles but not the caller's array, and borrows its descriptor from the first tile.
 * Copying duplicates each tile and passes the duplicates through that same constructor. From a
 * stream only an image without tiles can be restored.
 */
#include "QORTiledImage.h"

#include <new>

#include "QORClass.h"

QOR_DEFINE_CLASS(QORTiledImage, "QORImage_VBC", -1)

int QORTiledImage::tiles_for(int size) {
    // A partly filled last tile counts as a whole one: TILE_SIZE pixels need 1 tile, one more
    // needs 2. The 64-bit sum cannot overflow near INT_MAX.
    return size > 0 ? static_cast<int>((int64_t(size) + TILE_SIZE - 1) / TILE_SIZE) : 0;
}

QORTiledImage::QORTiledImage(int width, int height, QORImage_VBC* const* tiles)
    : width_(width), height_(height), tiles_across_(tiles_for(width)), tiles_down_(tiles_for(height)) {
    const int n = tile_count();
    if (n > 0) tiles_ = new (std::nothrow) QORImage_VBC*[size_t(n)]();
    // An image with no tiles also arrives here, because no array is allocated for it; that case is
    // valid, unlike a failed allocation.
    if (tiles_ == nullptr) {
        // The tiles were handed over: without an array to hold them they go.
        if (tiles != nullptr)
            for (int i = 0; i < n; ++i) delete tiles[i];
        tiles_across_ = tiles_down_ = 0;
        valid_ = n == 0;
        return;
    }
    if (tiles != nullptr)
        for (int i = 0; i < n; ++i) tiles_[i] = tiles[i];
    if (tiles_[0] != nullptr) desc_ = tiles_[0]->image_descriptor();
}

QORTiledImage::QORTiledImage(QORIStream& in) : QORImage_VBC(in) {
    int owns = 1, valid = 1, count = 0;
    int width = 0, height = 0;
    in >> owns >> valid >> width >> height >> count;
    if (in.error() != 0) {
        valid_ = false;
        return;
    }
    owns_tiles_ = owns != 0;
    width_ = width;
    height_ = height;
    tiles_across_ = tiles_for(width);
    tiles_down_ = tiles_for(height);
    // The tiles that follow carry no class names, so nothing can read them.
    valid_ = valid != 0 && count == 0 && tile_count() == 0;
    if (count != 0 || tile_count() != 0) {
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        // With no array present the tile counts must be zero too.
        tiles_across_ = tiles_down_ = 0;
        valid_ = false;
        return;
    }
    int has_extra = 0;
    in >> has_extra;
    if (has_extra != 0) {
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        valid_ = false;
    }
}

QORTiledImage::~QORTiledImage() { free_tiles(); }

void QORTiledImage::free_tiles() {
    // Ownership covers the tiles only; the pointer array is this object's own and is freed in both
    // cases.
    if (tiles_ != nullptr && owns_tiles_)
        for (int i = 0; i < tile_count(); ++i) delete tiles_[i];
    delete[] tiles_;
    tiles_ = nullptr;
}

void QORTiledImage::storer(QOROStream& out) const {
    QORImage_VBC::storer(out);
    out << (owns_tiles_ ? 1 : 0) << (valid_ ? 1 : 0) << static_cast<int>(width_) << static_cast<int>(height_);
    const int n = tiles_ != nullptr ? tile_count() : 0;
    out << n;
    for (int i = 0; i < n; ++i)
        if (tiles_[i] != nullptr) out.store(*tiles_[i]);
    if (extra_) {
        out << 1;
        out.store(*extra_);
    } else {
        out << 0;
    }
}

QORObject* QORTiledImage::copy() const {
    const int n = tiles_ != nullptr ? tile_count() : 0;
    // At least one slot is requested, so null means out of memory rather than an empty image. The
    // unique_ptr frees the array, not the tiles in it.
    std::unique_ptr<QORImage_VBC*[]> copies(new (std::nothrow) QORImage_VBC*[size_t(n > 0 ? n : 1)]());
    if (!copies) return nullptr;
    for (int i = 0; i < n; ++i) {
        if (tiles_[i] == nullptr) continue;
        copies[size_t(i)] = tiles_[i]->copy_image();
        // One failed tile abandons the whole copy, and the duplicates made so far are deleted.
        if (copies[size_t(i)] == nullptr) {
            for (int j = 0; j < i; ++j) delete copies[size_t(j)];
            return nullptr;
        }
    }
    auto* out = new (std::nothrow) QORTiledImage(width_, height_, n > 0 ? copies.get() : nullptr);
    // Once constructed, the new image is responsible for the duplicates, even if its own array
    // failed. They are still ours only when the object itself could not be allocated.
    if (out == nullptr)
        for (int i = 0; i < n; ++i) delete copies[size_t(i)];
    return out;
}

QORImage_VBC* QORTiledImage::tile(int i) const {
    return tiles_ != nullptr && i >= 0 && i < tile_count() ? tiles_[i] : nullptr;
}
