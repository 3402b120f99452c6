/*
 * Holds an 8-bit grey image as one run-length row per line, where a null row stands for a line of
 * background. Rows are owned by the image and enter and leave through set_row and take_row.
 * decode_row expands a line to plain pixels, while store_rows and read_from move the packets
 * through a stream still encoded. The row vector has height_ entries, and a constructor that runs
 * out of memory falls back to a 0 x 0 image to keep that true.
 */
#include "RunLengthImage.h"

#include <cstring>
#include <new>
#include <vector>

#include "ByteBuffer.h"
#include "QORIStream.h"
#include "QOROStream.h"

namespace {
// Gives 0 if the read stores nothing, so callers must check in.error() before relying on the
// value.
int read_int(QORIStream& in) {
    int v = 0;
    in >> v;
    return v;
}
}  // namespace

RunLengthImage::RunLengthImage(int width, int height)
    : width_(width < 0 ? 0 : width),
      height_(height < 0 ? 0 : height),
      desc_(QORImageDescriptor::KIND_RUN_LENGTH, QORImageDescriptor::GREY, 8, false, true) {
    try {
        rows_.resize(static_cast<size_t>(height_));
    } catch (const std::bad_alloc&) {
        width_ = height_ = 0;
    }
}

RunLengthImage::RunLengthImage(const RunLengthImage& other)
    : QORImage_VBC(other), width_(other.width_), height_(other.height_), desc_(other.desc_) {
    try {
        rows_.resize(static_cast<size_t>(height_));
        for (int i = 0; i < height_; ++i)
            if (const RunLengthRow* r = other.rows_[static_cast<size_t>(i)].get())
                rows_[static_cast<size_t>(i)].reset(new RunLengthRow(*r));
    } catch (const std::bad_alloc&) {
        // A half-made copy is dropped entirely; copy() recognises this by the height no longer
        // matching.
        rows_.clear();
        width_ = height_ = 0;
    }
}

RunLengthImage::~RunLengthImage() = default;

QORObject* RunLengthImage::copy() const {
    auto* c = new (std::nothrow) RunLengthImage(*this);
    if (c != nullptr && c->height_ != height_) {
        delete c;
        return nullptr;
    }
    return c;
}

RunLengthRow* RunLengthImage::row(int i) const {
    if (i < 0 || i >= height_) return nullptr;
    return rows_[static_cast<size_t>(i)].get();
}

// Takes the row over and deletes the one it replaces; null makes the line background. After false
// the caller still owns the row.
bool RunLengthImage::set_row(int i, RunLengthRow* row) {
    if (i < 0 || i >= height_) return false;
    rows_[static_cast<size_t>(i)].reset(row);
    return true;
}

// Passes ownership to the caller and leaves null behind, so the line reads as background
// afterwards.
RunLengthRow* RunLengthImage::take_row(int i) {
    if (i < 0 || i >= height_) return nullptr;
    return rows_[static_cast<size_t>(i)].release();
}

// Needs room for width_ bytes at dst. For a valid line all of them are written even when the
// result is false, so the output is defined for damaged rows as well.
bool RunLengthImage::decode_row(int i, unsigned char* dst) const {
    if ((dst == nullptr && width_ > 0) || i < 0 || i >= height_) return false;
    // Nothing to write here, so dst may be null and only the packets are checked.
    if (width_ == 0) return row(i) == nullptr || row(i)->is_well_formed();
    const RunLengthRow* r = rows_[static_cast<size_t>(i)].get();
    if (r == nullptr) {
        std::memset(dst, RUN_LENGTH_BACKGROUND, static_cast<size_t>(width_));
        return true;
    }
    if (r->width() == width_) {
        // decode() advances the pointer it is given, so it gets a local one.
        unsigned char* p = dst;
        return r->decode(p);
    }
    // A row of another width: cut or padded with background to the image's.
    std::vector<unsigned char> pixels;
    try {
        // decode() writes the row's own width, which could overrun dst, so it goes to a temporary
        // buffer.
        pixels.resize(static_cast<size_t>(r->width()));
    } catch (const std::bad_alloc&) {
        std::memset(dst, RUN_LENGTH_BACKGROUND, static_cast<size_t>(width_));
        return false;
    }
    unsigned char* p = pixels.data();
    const bool ok = r->decode(p);
    // With an image 10 wide and a row of 6, 6 pixels are copied and 4 filled; with a row of 12,
    // the last 2 are cut.
    const int n = r->width() < width_ ? r->width() : width_;
    if (n > 0) std::memcpy(dst, pixels.data(), static_cast<size_t>(n));
    if (n < width_) std::memset(dst + n, RUN_LENGTH_BACKGROUND, static_cast<size_t>(width_ - n));
    return ok;
}

// Each line is a 0 for a null row, or a 1 followed by x, width and the packet bytes. read_from
// depends on this order.
void RunLengthImage::store_rows(QOROStream& out) const {
    out << width_ << height_;
    for (int i = 0; i < height_; ++i) {
        const RunLengthRow* r = rows_[static_cast<size_t>(i)].get();
        if (r == nullptr) {
            out << 0;
            continue;
        }
        out << 1 << r->x() << r->width();
        out << ByteBuffer(const_cast<unsigned char*>(r->bytes()), r->bytes() != nullptr ? r->length() : 0);
    }
}

// The caller owns the result. Each row is validated before it is kept, and the first bad one
// discards everything read so far.
RunLengthImage* RunLengthImage::read_from(QORIStream& in) {
    const int width = read_int(in);
    const int height = read_int(in);
    if (in.error() != 0 || width < 0 || height < 0) {
        in.set_error_if_none(STREAM_BAD_READ_BASIC_OBJECT_ERROR);
        return nullptr;
    }
    // Rows are gathered as they arrive, so a height no data backs costs nothing.
    std::vector<std::unique_ptr<RunLengthRow>> rows;
    bool ok = true;
    for (int i = 0; i < height && ok; ++i) {
        const int present = read_int(in);
        if (in.error() != 0 || (present != 0 && present != 1)) {
            ok = false;
            break;
        }
        std::unique_ptr<RunLengthRow> row;
        if (present == 1) {
            const int x = read_int(in);
            const int row_width = read_int(in);
            ByteBuffer block;
            // The block is read only after the row header has proved good and its width equals the
            // image's.
            if (in.error() == 0 && row_width == width) in >> block;
            if (in.error() != 0 || row_width != width) {
                ok = false;
                break;
            }
            unsigned char* bytes = nullptr;
            if (block.size() > 0) {
                bytes = new (std::nothrow) unsigned char[static_cast<size_t>(block.size())];
                if (bytes == nullptr) {
                    ok = false;
                    break;
                }
                std::memcpy(bytes, block.data(), static_cast<size_t>(block.size()));
            }
            row.reset(new (std::nothrow) RunLengthRow(x, row_width, bytes, true, block.size()));
            if (!row) {
                // The row was never made, so nothing else would free its bytes.
                delete[] bytes;
                ok = false;
                break;
            }
            // A row whose packets do not cover exactly its width is refused whole.
            if (block.size() == 0 ? row_width != 0 : !row->is_well_formed()) {
                ok = false;
                break;
            }
        }
        try {
            rows.push_back(std::move(row));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        in.set_error_if_none(STREAM_BAD_READ_BASIC_OBJECT_ERROR);
        return nullptr;
    }
    // Height 0 keeps the constructor from allocating rows that the gathered vector would replace
    // at once; height and rows are then set together.
    auto* image = new (std::nothrow) RunLengthImage(width, 0);
    if (image == nullptr) return nullptr;
    image->height_ = height;
    image->rows_ = std::move(rows);
    return image;
}
