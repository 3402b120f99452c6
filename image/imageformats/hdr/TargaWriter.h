// Writer of uncompressed Targa files from 8-bit grey, RGB and RGBA pixmaps:
// bottom-up rows, samples as they are in the pixmap, no footer. Its only
// output format is "TGA".
#pragma once
#include "QORPixmapWriter.h"

class TargaWriter : public QORPixmapWriter {
    QOR_DECLARE_CLASS(TargaWriter)
public:
    TargaWriter() = default;
    explicit TargaWriter(QORIStream& in) : QORPixmapWriter(in) {}

    // Nothing beyond the root part.
    void storer(QOROStream& out) const override;
    // Writes the path with its extension replaced by ".tga". The file is
    // replaced only when the whole image was written.
    void write(const QORString& path, QORPixmap* pixmap) override;
};

// The registry's factory: the same writer for every format index.
QORPixmapWriter* new_targa_writer(int format_index, int32_t option);
