/*
 * Holds a grey image as run-length coded rows and builds it from a stream, from ready rows, from a
 * pixmap or by halving a finer layer. The stream form is width, height and one block with the
 * coded rows end to end; storer writes it and read_rows splits it again by the length of each row.
 * row_table and decoded_row then give readers the coded bytes or the plain tones.
 */
#include "GrayscaleLayer.h"

#include <algorithm>

#include "QORClass.h"
#include "QORPixmap.h"

QOR_DEFINE_CLASS(GrayscaleLayer, "QORObject", 99)

GrayscaleLayer::GrayscaleLayer(QORIStream& in) : QORObject(in) { read_rows(in, nullptr, 255); }

GrayscaleLayer::GrayscaleLayer(QORIStream& in, const IntRect* region, unsigned char outside) : QORObject(in) {
    read_rows(in, region, outside);
}

void GrayscaleLayer::read_rows(QORIStream& in, const IntRect* region, unsigned char outside) {
    int w = 0, h = 0;
    in >> w >> h;
    // The size is checked before it is used to reserve rows.
    if (in.error() == 0 && (w < 0 || h < 0 || w > kMaxSize || h > kMaxSize)) in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
    if (in.error() == 0) in >> data_;
    if (in.error() != 0) return;
    // Every row of the stored image must be coded whole within the block.
    std::vector<std::unique_ptr<RunLengthRow>> stored;
    stored.reserve(static_cast<std::size_t>(h));
    int offset = 0;
    for (int y = 0; y < h; ++y) {
        // The block has no row offsets: a row starts where the one before ended, and gets the
        // bytes left in the block as its limit. One malformed row refuses the whole layer, and no
        // rows are kept.
        auto r = std::make_unique<RunLengthRow>(0, w, data_.data() + offset, false, 0, data_.size() - offset);
        if (!r->is_well_formed()) {
            in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
            data_ = ByteBuffer();
            return;
        }
        offset += r->length();
        stored.push_back(std::move(r));
    }
    // These rows were built over the bytes of data_, so the block stays with them; the region case
    // below copies its rows and can drop it.
    if (!region) {
        width_ = w;
        height_ = h;
        rows_ = std::move(stored);
        return;
    }
    IntRect r = *region;
    r.normalise();
    width_ = r.width();
    height_ = r.height();
    rows_.reserve(static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
        // A region from y -2 with 5 rows over an image of 2 gives outside, outside, stored 0,
        // stored 1, outside.
        const long long sy = static_cast<long long>(r.min_y()) + y;
        if (sy < 0 || sy >= h) {
            rows_.push_back(std::make_unique<RunLengthRow>(width_, outside));
            continue;
        }
        auto row = std::make_unique<RunLengthRow>(*stored[static_cast<std::size_t>(sy)]);
        row->shift_and_resize(-r.min_x(), width_, outside);
        rows_.push_back(std::move(row));
    }
    data_ = ByteBuffer();
}

GrayscaleLayer::GrayscaleLayer(int width, int height, std::vector<std::unique_ptr<RunLengthRow>> rows)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), rows_(std::move(rows)) {
    // Surplus rows are dropped, and missing ones become blank rows of 255.
    rows_.resize(static_cast<std::size_t>(height_));
    for (auto& r : rows_)
        if (!r) r = std::make_unique<RunLengthRow>(width_, 255);
}

GrayscaleLayer::GrayscaleLayer(const QORPixmap& pixmap, int orientation) {
    const int w = pixmap.width(), h = pixmap.height();
    // t counts anticlockwise quarter turns. For t 1 the picture's left column, read downwards,
    // becomes the bottom row, so width and height change places for odd t.
    const int t = orientation & 3;
    width_ = (t & 1) ? h : w;
    height_ = (t & 1) ? w : h;
    rows_.reserve(static_cast<std::size_t>(height_));
    const bool grey = pixmap.type() == QORPixmap::GREY8 && pixmap.data() && w > 0 && h > 0;
    const long stride = static_cast<long>(pixmap.bytes_per_row());
    for (int y = 0; y < height_; ++y) {
        if (!grey) {
            rows_.push_back(std::make_unique<RunLengthRow>(width_, 255));
            continue;
        }
        // Stored rows run bottom first: row H - 1 is the picture's top.
        switch (t) {
            case 0: rows_.push_back(std::make_unique<RunLengthRow>(pixmap.row(h - 1 - y), w, 1)); break;
            case 1: rows_.push_back(std::make_unique<RunLengthRow>(pixmap.row(0) + y, h, static_cast<int>(stride))); break;
            case 2: rows_.push_back(std::make_unique<RunLengthRow>(pixmap.row(y) + w - 1, w, -1)); break;
            default: rows_.push_back(std::make_unique<RunLengthRow>(pixmap.row(h - 1) + (w - 1 - y), h, -static_cast<int>(stride))); break;
        }
    }
}

GrayscaleLayer::GrayscaleLayer(const GrayscaleLayer& finer, unsigned char value)
    : width_((finer.width_ + 1) / 2), height_((finer.height_ + 1) / 2) {
    const long long H = finer.height_, h2 = 2LL * height_;
    rows_.reserve(static_cast<std::size_t>(height_));
    // A coarse row merges two fine ones, spread evenly: 5 rows give 3, from the pairs 0 and 1, 2
    // and 3, 4 and 4.
    for (int i = 0; i < height_; ++i) {
        const long long g = (H - 1) + 2 * H * i;
        const auto a = static_cast<std::size_t>(g / h2), b = static_cast<std::size_t>((g + H) / h2);
        rows_.push_back(std::make_unique<RunLengthRow>(*finer.rows_[a], *finer.rows_[b], value));
    }
}

// table_ is not taken over, as its pointers lead into the other layer's rows.
GrayscaleLayer::GrayscaleLayer(const GrayscaleLayer& other)
    : QORObject(other), width_(other.width_), height_(other.height_) {
    rows_.reserve(other.rows_.size());
    for (const auto& r : other.rows_) rows_.push_back(std::make_unique<RunLengthRow>(*r));
}

GrayscaleLayer::~GrayscaleLayer() = default;

void GrayscaleLayer::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.note_version(99);
    out << width_ << height_;
    ByteBuffer block(memory_size());
    int at = 0;
    for (const auto& r : rows_) {
        if (r->length() > 0) std::copy(r->bytes(), r->bytes() + r->length(), block.data() + at);
        at += r->length();
    }
    out << block;
}

// Built once, on first use. It holds bare pointers into rows_, so it lasts no longer than the
// layer.
const GrayRowTable& GrayscaleLayer::row_table() const {
    if (!table_) {
        table_ = std::make_unique<GrayRowTable>();
        table_->width = width_;
        table_->height = height_;
        for (const auto& r : rows_) table_->rows.push_back(r->bytes());
    }
    return *table_;
}

int GrayscaleLayer::memory_size() const {
    long long sum = 0;
    for (const auto& r : rows_) sum += r->length();
    return static_cast<int>(std::min<long long>(sum, 0x7fffffff));
}

// y must be a valid row, as it is not checked. The spare byte keeps the buffer non-empty at width
// 0.
std::vector<unsigned char> GrayscaleLayer::decoded_row(int y) const {
    std::vector<unsigned char> out(static_cast<std::size_t>(width_) + 1);
    unsigned char* p = out.data();
    rows_[static_cast<std::size_t>(y)]->decode(p);
    out.resize(static_cast<std::size_t>(width_));
    return out;
}
