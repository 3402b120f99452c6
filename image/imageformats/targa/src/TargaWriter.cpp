// Targa writing: the 18-byte header, then the rows from the last to the first.
// The file is written beside the target and renamed over it when complete.
#include "TargaWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "FileUtils.h"
#include "QORClass.h"
#include "QORPixmap.h"
#include "QORPixmapRegistry.h"

QOR_DEFINE_PIXMAP_WRITER(TargaWriter, "TargaWriter")

QORPixmapWriter* new_targa_writer(int, int32_t) { return new (std::nothrow) TargaWriter; }

void TargaWriter::storer(QOROStream& out) const { QORObject::storer(out); }

namespace {

// Loops because write may take fewer bytes than asked. On false, errno still holds the cause.
bool write_all(int fd, const unsigned char* p, size_t n) {
    while (n > 0) {
        const ssize_t k = ::write(fd, p, n);
        if (k < 0) {
            // A signal that arrived before any byte was written is no failure, so the same bytes
            // are tried again.
            if (errno == EINTR) continue;
            return false;
        }
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

}  // namespace

void TargaWriter::write(const QORString& path, QORPixmap* pixmap) {
    // Each write starts afresh: an earlier failure must not spoil this file.
    clear_error();
    QORString file_name(path);
    file_name.replace_extension(".tga");
    // Taken after the extension is replaced, so that error reports name the file really written.
    const char* name = file_name.c_str();

    // Bytes per pixel, and also the verdict: it stays 0 for a null pixmap or another type. The
    // check below tests it first, so a null pixmap is never dereferenced.
    int d = 0;
    if (pixmap != nullptr) {
        switch (pixmap->type()) {
            case QORPixmap::RGBA8: d = 4; break;
            case QORPixmap::RGB8: d = 3; break;
            case QORPixmap::GREY8: d = 1; break;
            default: break;
        }
    }
    // Nothing is written, and no file touched, for a pixmap this writer cannot store.
    if (d == 0 || pixmap->width() > 0xFFFF || pixmap->height() > 0xFFFF || !pixmap->ensure_loaded() ||
        (pixmap->data() == nullptr && pixmap->data_size() != 0) ||
        pixmap->bytes_per_row() < static_cast<uint32_t>(pixmap->width()) * d) {
        report_error(name, PIXMAP_WRITE_FAILED);
        return;
    }
    const int width = pixmap->width();
    const int height = pixmap->height();

    const int err = save_file_atomically(file_name, [&](int fd) {
        unsigned char header[18] = {};
        header[2] = 2;
        // Sizes are stored low byte first: a width of 1000 gives 0xE8, then 0x03. Two bytes are
        // why sizes above 0xFFFF were refused.
        header[12] = static_cast<unsigned char>(width & 0xFF);
        header[13] = static_cast<unsigned char>(width >> 8);
        header[14] = static_cast<unsigned char>(height & 0xFF);
        header[15] = static_cast<unsigned char>(height >> 8);
        header[16] = static_cast<unsigned char>(8 * d);
        header[17] = pixmap->has_alpha() ? 8 : 0;
        if (!write_all(fd, header, sizeof header)) return false;
        std::vector<unsigned char> buffer;
        const size_t row_bytes = static_cast<size_t>(width) * d;
        // Whole rows are gathered up to 256 KiB to save system calls: 1920 RGBA pixels take 7680
        // bytes, so 34 rows go in one chunk. The widest RGBA row, 65535 * 4 = 262140 bytes, still
        // fits.
        const size_t rows_per_chunk = row_bytes > 0 ? std::max<size_t>(1, (size_t(1) << 18) / row_bytes) : 1;
        try {
            buffer.resize(row_bytes * rows_per_chunk);
        } catch (const std::bad_alloc&) {
            // A failed write leaves its own errno, but bad_alloc need not, so it is set by hand.
            errno = ENOMEM;
            return false;
        }
        size_t filled = 0;
        // Bottom row first, matching the clear origin bit in header byte 17. With empty rows the
        // loop is skipped and only the header is written.
        for (int y = row_bytes > 0 ? height - 1 : -1; y >= 0; --y) {
            const unsigned char* in = pixmap->row(y);
            unsigned char* out = buffer.data() + filled;
            if (d == 1) {
                std::memcpy(out, in, row_bytes);
            } else if (d == 3) {
                for (int x = 0; x < width; ++x, in += 3, out += 3) {
                    // Targa stores blue first, so red and blue change places.
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                }
            } else {
                for (int x = 0; x < width; ++x, in += 4, out += 4) {
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                    out[3] = in[3];
                }
            }
            filled += row_bytes;
            // The last chunk is often part full: 100 rows at 34 a chunk are written as 34, 34 and
            // 32, the last when y reaches 0.
            if (filled == buffer.size() || y == 0) {
                if (!write_all(fd, buffer.data(), filled)) return false;
                filled = 0;
            }
        }
        return true;
    });
    if (err != 0) report_system_error(name, err);
}
