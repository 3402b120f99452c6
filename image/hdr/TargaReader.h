// Reader of true-colour Targa files (".tga"), uncompressed or run-length coded,
// 8-bit grey, 15/16/24-bit RGB and 32-bit RGBA (opaque when the descriptor
// gives no alpha bits), into 8-bit pixmaps. The pixmap keeps the origin it
// had; the version 2 extension area gives the pixel aspect ratio.
#pragma once
#include "QORPixmapReader.h"
#include "QORString.h"

class TargaReader : public QORPixmapReader {
    QOR_DECLARE_CLASS(TargaReader)
public:
    explicit TargaReader(const QORString& file_name) : file_name_(file_name) {}

    void read(QORPixmap* pixmap, bool header_only) override;
    const QORString& file_name() const { return file_name_; }

private:
    QORString file_name_;
};

// The registry's factory: a reader for one file.
QORPixmapReader* new_targa_reader(const QORString& file_name);
