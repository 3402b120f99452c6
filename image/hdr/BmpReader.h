// Reader of Windows BMP files with the 40-byte information header: 1, 4, 8, 24
// and 32 bits per pixel, uncompressed or run-length coded (4 and 8 bits),
// always into 8-bit RGBA pixmaps; 32-bit files with bit-field compression when
// their masks are the plain byte positions. The pixmap keeps the origin it had.
#pragma once
#include <array>
#include <cstdint>

#include "QORPixmapReader.h"
#include "QORString.h"

class BmpReader : public QORPixmapReader {
    QOR_DECLARE_CLASS(BmpReader)
public:
    explicit BmpReader(const QORString& file_name) : file_name_(file_name) {}

    // Rows stored top-down (a negative height) are read as such; pixels the
    // file does not supply are transparent black.
    void read(QORPixmap* pixmap, bool header_only) override;
    const QORString& file_name() const { return file_name_; }
    // Red, green, blue and 255 per entry, rebuilt at each read; entries the
    // file does not give are zero.
    const std::array<unsigned char, 1024>& colour_table() const { return colours_; }

private:
    QORString file_name_;
    std::array<unsigned char, 1024> colours_{};
};

QORPixmapReader* new_bmp_reader(const QORString& file_name);
