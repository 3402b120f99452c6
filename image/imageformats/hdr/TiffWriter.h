// Writes a pixmap as a TIFF file through libtiff: uncompressed, LZW or JPEG, in
// strips or in square tiles, with its resolution and the "Kuvra" Software tag.
// The file is replaced atomically, so a failed write leaves what was on disk.
// The TIFF entry of the writer registry; streamable (its three settings).
#pragma once
#include <cstdint>

#include "QORPixmapWriter.h"
#include "QORString.h"

class TiffWriter : public QORPixmapWriter {
    QOR_DECLARE_CLASS(TiffWriter)
public:
    enum Compression : int32_t { NONE = 0, LZW = 1, JPEG = 2 };

    // The settings of a registered format: 0 "Uncompressed TIFF", 1 LZW, 2 JPEG
    // HQ, 3 JPEG LQ, 4 to 7 the same in 128 x 128 tiles; any other index is 0.
    explicit TiffWriter(int format_index = 0);
    TiffWriter(int32_t compression, double jpeg_scale, int32_t tile_size);
    explicit TiffWriter(QORIStream& in);
    ~TiffWriter() override;

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    // The file written is path when its extension is exactly ".tif" or ".tiff",
    // else path with its extension replaced by (or given) ".tiff". Failures name
    // path as passed.
    void write(const QORString& path, QORPixmap* pixmap) override;
    // Sets the JPEG scale that gives this quality (1 to 100).
    void set_jpeg_quality(int quality) override;

    int32_t compression() const { return compression_; }
    double jpeg_scale() const { return jpeg_scale_; }
    int32_t tile_size() const { return tile_size_; }

    // The file name write uses for a path.
    static QORString file_name_for(const QORString& path);
    // libjpeg's quality for a compression scale (the inverse of its quality
    // scaling): 100 - s / 2 below 100, else 5000 / s, rounded, within 1 .. 100.
    static int jpeg_quality(double scale);
    // Rows per strip for rows of bits_per_row bits: about 64 kbit, a multiple of 8.
    static uint32_t rows_per_strip(uint64_t bits_per_row);

private:
    bool write_to(int fd, const QORString& name, QORPixmap* pixmap) const;

    int32_t compression_ = NONE;
    double jpeg_scale_ = 0.0;
    int32_t tile_size_ = 0;
};
