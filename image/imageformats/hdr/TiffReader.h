// Reads a whole TIFF image file (extensions "tiff", "tif", "TIFF", "TIF") into a
// pixmap through libtiff. RGB and grey files of 4, 8 and 16 bits come in as
// stored, in strips, tiles or separate planes; other photometrics (palette,
// MinIsWhite, YCbCr, CMYK, 1-bit ...) through libtiff's RGBA conversion as 8-bit
// RGB, RGBA, grey or grey and alpha. The TIFF entry of the reader registry.
#pragma once
#include "QORPixmapReader.h"
#include "QORString.h"

typedef struct tiff TIFF;

class TiffReader : public QORPixmapReader {
    QOR_DECLARE_CLASS(TiffReader)
public:
    explicit TiffReader(const QORString& file_name);
    ~TiffReader() override;

    void read(QORPixmap* pixmap, bool header_only) override;

    const QORString& file_name() const { return file_name_; }

private:
    QORString file_name_;
};

// The resolution, alpha and side-file step every TIFF reader shares: dpi and
// aspect ratio from XResolution / YResolution and ResolutionUnit, the origin
// centred, straight alpha (a single ExtraSamples value 2) noted for
// premultiplying unless the pixels were already premultiplied on the way in,
// then the side file beside file_name.
void read_tiff_resolution(QORPixmapReader* reader, TIFF* tif, QORPixmap* pixmap, const QORString& file_name,
                          bool pixels_premultiplied = false);
