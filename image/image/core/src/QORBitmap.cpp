/*
 * Holds a raster in one block of memory, its own or the caller's, with a descriptor from which the
 * byte sizes and the type code are derived. The size constructors go through init, which settles
 * memory, ownership and validity together. The stream constructor checks the header fields first
 * and then takes over the block it read. storer writes exactly the packed byte count that reading
 * demands, so the two must change together.
 */
#include "QORBitmap.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "ByteBuffer.h"
#include "QORClass.h"

QOR_DEFINE_CLASS(QORBitmap, "QORImage_VBC", 0)

namespace {
constexpr const char* kSource = "image/image/core/src/QORBitmap";

struct TypeRow {
    int colour_space;
    int depth;
    bool alpha;
};
// descriptor_for_type indexes this table by type code, so the rows must stay in the order of the
// codes for type_for to lead back to the same type.
constexpr TypeRow kTypes[QORBitmap::TYPE_COUNT] = {
    {QORImageDescriptor::RGB, 8, true},   {QORImageDescriptor::RGB, 8, false},
    {QORImageDescriptor::RGB, 16, true},  {QORImageDescriptor::RGB, 16, false},
    {QORImageDescriptor::RGB, 4, false},  {QORImageDescriptor::RGB, 4, true},
    {QORImageDescriptor::BGR, 8, true},   {QORImageDescriptor::BGR, 16, true},
    {QORImageDescriptor::BGR, 4, true},   {QORImageDescriptor::GREY, 8, false},
    {QORImageDescriptor::GREY, 8, true},  {QORImageDescriptor::GREY, 16, false},
    {QORImageDescriptor::GREY, 16, true},
};

int read_int(QORIStream& in) {
    int v = 0;
    in >> v;
    return v;
}

// Memory for the raster: the packed size, and never less than whole rows, so
// that a pixmap over the same memory (rows rounded up to bytes) stays inside.
long long allocation_bytes(const QORImageDescriptor& d, int width, int height) {
    long long packed = d.raster_bytes(width, height);
    long long row = d.row_bytes(width);
    if (packed < 0 || row < 0) return -1;
    // Dividing tests the product without forming it. The limit is INT_MAX because the byte counts
    // are later narrowed to int for ByteBuffer.
    if (height > 0 && row > static_cast<long long>(INT_MAX) / height) return -1;
    // For 3 x 3 pixels of 12 bits the packed raster is 108 bits, or 14 bytes, but three whole rows
    // of 5 bytes need 15.
    return std::max(packed, row * height);
}
}  // namespace

QORBitmap::QORBitmap(int width, int height, const QORImageDescriptor& descriptor, unsigned char* memory)
    : desc_(descriptor), width_(width), height_(height), type_(type_for(descriptor)) {
    init(memory);
}

// The type goes through the descriptor and back, so a code out of range ends up as RGBA8 in both
// desc_ and type_.
QORBitmap::QORBitmap(int width, int height, int type, unsigned char* memory)
    : desc_(descriptor_for_type(type)), width_(width), height_(height), type_(type_for(desc_)) {
    init(memory);
}

void QORBitmap::init(unsigned char* memory) {
    long long n = allocation_bytes(desc_, width_, height_);
    // A size that cannot be allocated leaves an invalid 0 x 0 bitmap, while the descriptor keeps
    // what was asked for.
    if (n < 0) {
        width_ = height_ = 0;
        valid_ = false;
        return;
    }
    // The caller's memory must hold at least n bytes and stay alive as long as the bitmap uses it;
    // the destructor leaves it alone.
    if (memory != nullptr) {
        data_ = memory;
        owns_data_ = false;
        valid_ = true;
        return;
    }
    // Cleared, so that no result ever shows what the memory held before.
    data_ = new (std::nothrow) unsigned char[static_cast<size_t>(std::max(n, 1LL))]();
    // At least one byte is requested, so an empty bitmap still gets a pointer and null means only
    // that memory ran out.
    owns_data_ = data_ != nullptr;
    valid_ = data_ != nullptr;
}

QORBitmap::QORBitmap(QORIStream& in) : QORImage_VBC(in) {
    read_int(in);  // owns_data and valid: what was stored does not matter
    read_int(in);
    const int width = read_int(in);
    const int height = read_int(in);
    QORImageDescriptor desc;
    // Each test guards the next: the descriptor is read only from a stream without error, and the
    // sizes are computed only from accepted fields.
    bool ok = in.error() == 0 && desc.read_fields(in) && width >= 0 && height >= 0;
    const long long expected = ok ? desc.raster_bytes(width, height) : -1;
    const long long room = ok ? allocation_bytes(desc, width, height) : -1;
    ok = ok && expected >= 0 && room >= 0;
    ByteBuffer block;
    if (ok) {
        in >> block;
        ok = in.error() == 0 && block.size() == expected;
    }
    // The stored block is packed, so it may have to grow to whole rows, as from 14 to 15 bytes for
    // 3 x 3 pixels of 12 bits; the added tail is cleared.
    if (ok && room > expected) ok = block.resize(static_cast<int>(room));
    if (ok && room > expected) std::memset(block.data() + expected, 0, static_cast<size_t>(room - expected));
    if (!ok) {
        // No partial object: an empty, invalid bitmap.
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        desc_ = desc;
        type_ = 0;
        return;
    }
    desc_ = desc;
    width_ = width;
    height_ = height;
    type_ = type_for(desc_);
    // An empty raster has no block worth taking over, so init supplies the one-byte allocation
    // that makes the bitmap valid.
    if (room == 0) {
        init(nullptr);
        return;
    }
    // Ownership passes from the block to the bitmap, whose destructor frees it with delete[].
    data_ = block.detach();
    owns_data_ = data_ != nullptr;
    valid_ = data_ != nullptr;
}

QORBitmap::~QORBitmap() {
    if (owns_data_) delete[] data_;
}

void QORBitmap::storer(QOROStream& out) const {
    const long long n = byte_count();
    // Checked before the base part is written, so a bitmap that cannot be stored adds nothing to
    // the stream but the error.
    if (!valid_ || data_ == nullptr || n < 0) {
        out.set_error_if_none(STREAM_BAD_OPERATION_ERROR);
        return;
    }
    QORImage_VBC::storer(out);
    out << (owns_data_ ? 1 : 0) << (valid_ ? 1 : 0) << width_ << height_;
    desc_.store_fields(out);
    out << ByteBuffer(data_, static_cast<int>(n));
}

QORObject* QORBitmap::copy() const {
    if (!valid_) return nullptr;
    // Null memory makes the copy allocate its own, even when this bitmap lies over the caller's.
    auto* b = new (std::nothrow) QORBitmap(width_, height_, desc_, nullptr);
    if (b == nullptr) return nullptr;
    if (!b->valid_) {
        delete b;
        return nullptr;
    }
    // Whole rows are counted here, not just the packed size, so the bytes behind the packed raster
    // are copied too.
    const long long n = allocation_bytes(desc_, width_, height_);
    if (data_ != nullptr && n > 0) std::memcpy(b->data_, data_, static_cast<size_t>(n));
    return b;
}

unsigned char* QORBitmap::row(int y) const {
    if (data_ == nullptr || y < 0 || y >= height_) return nullptr;
    const long long r = row_bytes();
    // Row 0 can still be given, because the raster itself starts on a byte; 3 pixels of 12 bits
    // take 36 bits, so row 1 cannot.
    if (r < 0 || (desc_.depth() * desc_.channels() * static_cast<long long>(width_)) % 8 != 0) {
        // Rows of a packed 4-bit raster of odd length do not start on a byte.
        return y == 0 ? data_ : nullptr;
    }
    return data_ + r * y;
}

// Combinations without a type code are reported and answered as RGBA8, so that result alone does
// not prove the descriptor was RGB with 8 bits and alpha. Grey at depth 4 is one such case.
int QORBitmap::type_for(const QORImageDescriptor& d) {
    const int cs = d.colour_space();
    const int depth = d.depth();
    const bool alpha = d.has_alpha();
    switch (cs) {
    case QORImageDescriptor::RGB:
        if (depth == 4) return alpha ? RGBA4 : RGB4;
        if (depth == 8) return alpha ? RGBA8 : RGB8;
        if (depth == 16) return alpha ? RGBA16 : RGB16;
        break;
    case QORImageDescriptor::BGR:
        if (depth == 4 || depth == 8 || depth == 16) {
            if (!alpha) {
                program_error_stream(kSource, __LINE__) << "BGR type without alpha in QORBitmap\n";
                return RGBA8;
            }
            return depth == 4 ? BGRA4 : depth == 8 ? BGRA8 : BGRA16;
        }
        break;
    case QORImageDescriptor::GREY:
        if (depth == 8) return alpha ? GREY_ALPHA8 : GREY8;
        if (depth == 16) return alpha ? GREY_ALPHA16 : GREY16;
        break;
    default:
        program_error_stream(kSource, __LINE__) << "Colour space not supported by QORBitmap: " << cs << "\n";
        return RGBA8;
    }
    // The colour space is what is reported, not the depth.
    program_error_stream(kSource, __LINE__) << "Component_depth not supported by QORBitmap: " << cs << "\n";
    return RGBA8;
}

QORImageDescriptor QORBitmap::descriptor_for_type(int type) {
    // Unlike type_for, this falls back to RGBA8 without a report.
    if (type < 0 || type >= TYPE_COUNT) type = RGBA8;
    const TypeRow& t = kTypes[type];
    return QORImageDescriptor(QORImageDescriptor::KIND_BITMAP, t.colour_space, t.depth, t.alpha, true);
}
