// What the tile readers and writers of the two tiled TIFF stores share: one
// tile of a tiled TIFF container, named by a per-tile virtual name (TiffUtil.h),
// read into a pixmap of its own or written from one. The container is reached
// through the open-file cache; the stores create and describe it. MtifReader
// and TtifReader, MtifWriter and TtifWriter differ only in how the name gives
// the container and whether the level is a directory of it.
#pragma once
#include <cstdint>

#include "QORPixmapReader.h"
#include "QORPixmapWriter.h"
#include "QORString.h"

struct TiffHandle;
typedef struct tiff TIFF;

class TiledTiffTileReader : public QORPixmapReader {
public:
    ~TiledTiffTileReader() override;

    // Reads the tile; edge tiles come cropped to the image. Failures report
    // code 3 under the container's name.
    void read(QORPixmap* pixmap, bool header_only) override;

    const QORString& file_name() const { return file_name_; }
    int32_t level() const { return level_; }
    int32_t row() const { return row_; }
    int32_t column() const { return column_; }
    uint32_t tile_width() const { return tile_width_; }
    uint32_t tile_length() const { return tile_length_; }

protected:
    // levels_are_directories: the level is a directory number of the container
    // (MTIF), else the container holds one image (TTIF). source names the
    // reports.
    TiledTiffTileReader(const QORString& tile_name, bool levels_are_directories, const char* source);

private:
    void open_container();
    bool select_level();
    bool describe();
    void drop_handle();

    bool levels_are_directories_;
    const char* source_;
    QORString file_name_;
    TIFF* tiff_ = nullptr;            // borrowed from the cache
    TiffHandle* handle_ = nullptr;    // owned
    uint32_t tile_width_ = 0;
    uint32_t tile_length_ = 0;
    uint32_t image_width_ = 0;
    uint32_t image_length_ = 0;
    uint16_t bits_per_sample_ = 0;
    uint16_t samples_per_pixel_ = 0;
    int32_t column_ = 0;
    int32_t row_ = 0;
    int32_t level_ = 0;
};

class TiledTiffTileWriter : public QORPixmapWriter {
public:
    ~TiledTiffTileWriter() override;

    void storer(QOROStream& out) const override;
    // Writes the pixmap into the tile that the name gives, in a container a
    // store has open for writing. A pixmap smaller than a tile fills its
    // top-left corner, the rest of the tile zero. Failures report code 6.
    void write(const QORString& tile_name, QORPixmap* pixmap) override;

    int16_t compression() const { return compression_; }
    double jpeg_scale() const { return jpeg_scale_; }
    int32_t tile_size() const { return tile_size_; }

protected:
    TiledTiffTileWriter(bool levels_are_directories, const char* class_label, const char* source);
    TiledTiffTileWriter(QORIStream& in, bool levels_are_directories, const char* class_label, const char* source);
    // The settings of a registered format: 0 uncompressed, 1 LZW, 2 JPEG HQ, 3
    // JPEG LQ; any other index LZW.
    void set_format(int format_index);
    void set_settings(int16_t compression, double jpeg_scale, int32_t tile_size);

private:
    bool put_tile(TIFF* tif, QORPixmap* pixmap, int32_t row, int32_t column);

    bool levels_are_directories_;
    const char* class_label_;
    const char* source_;
    int16_t compression_ = 5;
    double jpeg_scale_ = 0.0;
    int32_t tile_size_ = 256;
};
