// The members of QORPixmap that read and write files. They live with the image
// files so that the pixmap layer knows no file format.
#include <cmath>
#include <memory>

#include "ProgramError.h"
#include "QORPixmap.h"
#include "QORPixmapReader.h"
#include "QORPixmapRegistry.h"
#include "QORPixmapWriter.h"

namespace {
// Reports keep the pixmap's source name: these are QORPixmap members.
constexpr const char* kSource = "image/pixmap/src/QORPixmap";
}  // namespace

QORPixmap::QORPixmap(const QORString& file_name)
    : QORPixmap(find_pixmap_reader(file_name), false, nullptr, 0, false, false) {}

// Targa for ".tga" and ".TGA", TIFF for every other name. TIFF compression from
// the option: 0 none, 3 JPEG (quality from 1 to 100 when given), else LZW. The
// flag selects nothing. True only when the file was written.
bool QORPixmap::write_file(const char* path, int format_option, double quality, int) {
    if (path == nullptr || *path == '\0' || !ensure_loaded()) return false;
    const QORString name(path);
    const QORString ext = name.extension();
    const bool targa = ext == ".tga" || ext == ".TGA";
    QORPixmapWriterDescriptor* d = find_pixmap_writer_descriptor(targa ? "TargaWriter" : "TiffWriter");
    if (d == nullptr) {
        program_error_stream(kSource, __LINE__) << "No image writer for " << name.c_str() << ".\n";
        return false;
    }
    int format = 0;
    if (targa) {
        format = d->format_index("TGA");
    } else if (format_option == 0) {
        format = d->format_index("Uncompressed TIFF");
    } else if (format_option == 3) {
        format = d->format_index("JPEG compressed TIFF (HQ)");
    } else {
        format = d->format_index("LZW compressed TIFF");
    }
    std::unique_ptr<QORPixmapWriter> writer(d->make_writer(format));
    if (!writer) return false;
    if (!targa && format_option == 3 && quality >= 1.0) {
        writer->set_jpeg_quality(quality >= 100.0 ? 100 : static_cast<int>(std::lround(quality)));
    }
    return writer->write_pixmap(name, this);
}
