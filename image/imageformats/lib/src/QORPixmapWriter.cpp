/*
 * Gives pixmap writers a common entry point that clears old errors, calls write and turns the
 * resulting error code into success or failure.
 */
#include "QORPixmapWriter.h"

#include "QORClass.h"

QOR_DEFINE_ABSTRACT_CLASS(QORPixmapWriter, "QORPixmapRWBase", -1)

QORPixmapWriter::QORPixmapWriter(QORIStream& in) : QORPixmapRWBase(in) {}

QORPixmapWriter::~QORPixmapWriter() = default;

void QORPixmapWriter::set_jpeg_quality(int) {}

bool QORPixmapWriter::write_pixmap(const QORString& path, QORPixmap* pixmap) {
    clear_error();
    write(path, pixmap);
    return error_code() == PIXMAP_NO_ERROR;
}
