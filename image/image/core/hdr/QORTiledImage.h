// An image made of 128 x 128 tiles, each an image of its own; the array holds
// tiles_across x tiles_down tiles in the order it was given.
#pragma once
#include <cstdint>
#include <memory>

#include "QORImage_VBC.h"
#include "QORImageDescriptor.h"

class QORTiledImage : public QORImage_VBC {
    QOR_DECLARE_CLASS(QORTiledImage)
public:
    static constexpr int TILE_SIZE = 128;

    // Takes over the tiles (the array itself is copied; it must hold
    // tiles_across x tiles_down entries). The descriptor is the first tile's.
    QORTiledImage(int width, int height, QORImage_VBC* const* tiles);
    QORTiledImage(const QORTiledImage&) = delete;
    QORTiledImage& operator=(const QORTiledImage&) = delete;
    // The header fields come back as stored. Tiles are stored without their
    // class names and cannot be read back: when the record holds any, the
    // stream's error is set and the image has no tiles and is not valid.
    explicit QORTiledImage(QORIStream& in);
    ~QORTiledImage() override;

    // owns_tiles, valid, width, height, tile count, each tile by its storer
    // alone, then 0, or 1 and the extra object by its storer.
    void storer(QOROStream& out) const override;
    // A new tiled image over copies of every tile; null when a copy fails.
    QORObject* copy() const override;

    const QORImageDescriptor& image_descriptor() const override { return desc_; }
    bool is_valid() const override { return valid_; }
    bool owns_pixels() const override { return owns_tiles_; }
    int width() const override { return width_; }
    int height() const override { return height_; }

    int tile_width() const { return tile_width_; }
    int tile_height() const { return tile_height_; }
    int tiles_across() const { return tiles_across_; }
    int tiles_down() const { return tiles_down_; }
    int tile_count() const { return tiles_across_ * tiles_down_; }
    // Entry i of the array; null outside it.
    QORImage_VBC* tile(int i) const;
    QORObject* extra() const { return extra_.get(); }
    // Takes the object over.
    void set_extra(QORObject* extra) { extra_.reset(extra); }

    // ceil(size / 128); 0 for sizes of 0 or less.
    static int tiles_for(int size);

private:
    void free_tiles();

    QORImage_VBC** tiles_ = nullptr;
    bool owns_tiles_ = true;
    bool valid_ = true;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t tile_width_ = TILE_SIZE;
    int32_t tile_height_ = TILE_SIZE;
    int32_t tiles_across_ = 0;
    int32_t tiles_down_ = 0;
    QORImageDescriptor desc_;
    std::unique_ptr<QORObject> extra_;
};
