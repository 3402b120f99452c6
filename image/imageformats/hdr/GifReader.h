// Reader of the first image of a GIF file (87a or 89a) into an 8-bit RGB
// pixmap: colour tables, extension blocks, interlaced rows and LZW image data.
// Transparency, the logical screen and later images are read past. The origin
// is centred and the side file read.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "QORPixmapReader.h"
#include "QORString.h"

// What one decode found: its own state, so that reads never share any.
struct GifDecodeState {
    bool ok = false;  // the wanted image's descriptor was read and nothing failed
    int width = 0;
    int height = 0;
    // Red, green, blue per pixel, rows top to bottom; empty until the wanted
    // image is decoded.
    std::vector<unsigned char> image;
    // The last graphic control extension, kept but not used.
    int disposal = 0;
    int user_input = 0;
    int delay = 0;
    int transparent_index = -1;
};

// Decodes image number n (from 1) of an open file; with header_only it stops
// after that image's descriptor. False, with state.ok clear, on any failure.
bool gif_decode(FILE* file, int image_number, bool header_only, GifDecodeState& state);

class GifReader : public QORPixmapReader {
    QOR_DECLARE_CLASS(GifReader)
public:
    explicit GifReader(const QORString& file_name) : file_name_(file_name) {}

    void read(QORPixmap* pixmap, bool header_only) override;
    const QORString& file_name() const { return file_name_; }

private:
    QORString file_name_;
};

QORPixmapReader* new_gif_reader(const QORString& file_name);
