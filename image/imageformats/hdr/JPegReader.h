// Reader of JPEG (JFIF) files through libjpeg into 8-bit grey or RGB pixmaps
// (CMYK files are converted to RGB). The JFIF density gives the resolution and
// aspect ratio; the origin is centred and the side file read.
#pragma once
#include "QORPixmapReader.h"
#include "QORString.h"

class JPegReader : public QORPixmapReader {
    QOR_DECLARE_CLASS(JPegReader)
public:
    explicit JPegReader(const QORString& file_name) : file_name_(file_name) {}

    // libjpeg's fatal errors give "Failed to read" with its message as the
    // detail; its warnings go to the progress object only.
    void read(QORPixmap* pixmap, bool header_only) override;
    const QORString& file_name() const { return file_name_; }

private:
    QORString file_name_;
};

QORPixmapReader* new_jpeg_reader(const QORString& file_name);
