// Base of the image file writers. A writer is made by its descriptor's factory
// for one output format (or by its constructor) and may write several files;
// write is the format's own, write_pixmap the call users make.
#pragma once
#include "QORPixmapRWBase.h"

class QORPixmap;

class QORPixmapWriter : public QORPixmapRWBase {
    QOR_DECLARE_CLASS(QORPixmapWriter)
public:
    QORPixmapWriter() = default;
    explicit QORPixmapWriter(QORIStream& in);
    ~QORPixmapWriter() override;

    // The format's own write; failures go through report_error or
    // report_system_error. Saves replace the file atomically: a failed write
    // leaves what was on disk.
    virtual void write(const QORString& path, QORPixmap* pixmap) = 0;
    // JPEG quality (1 to 100) for writers that compress with JPEG; the others
    // ignore it.
    virtual void set_jpeg_quality(int quality);

    // Clears the error code, runs write, and answers whether no error was reported.
    bool write_pixmap(const QORString& path, QORPixmap* pixmap);
};
