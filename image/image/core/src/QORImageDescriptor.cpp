/*
 * Describes how an image's pixels are laid out and works out how many bytes they need. Two
 * descriptors are equal when all five fields agree, and the stream form is those five fields as
 * integers in a fixed order. Sizes come from width times channels times depth in bits, with -1 for
 * anything that cannot be sized.
 */
#include "QORImageDescriptor.h"

#include <climits>

#include "QORClass.h"

QOR_DEFINE_CLASS(QORImageDescriptor, "QORObject", 0)

QORImageDescriptor::QORImageDescriptor(int kind, int colour_space, int depth, bool has_alpha, bool variant_flag)
    : kind_(kind), colour_space_(colour_space), depth_(depth), has_alpha_(has_alpha), variant_flag_(variant_flag) {}

QORImageDescriptor::QORImageDescriptor(QORIStream& in) : QORObject(in) { read_fields(in); }

QORImageDescriptor::~QORImageDescriptor() = default;

void QORImageDescriptor::store_fields(QOROStream& out) const {
    out << kind_ << colour_space_ << depth_ << (has_alpha_ ? 1 : 0) << (variant_flag_ ? 1 : 0);
}

// Reads into locals first, so a stream error leaves the descriptor's fields as they were.
bool QORImageDescriptor::read_fields(QORIStream& in) {
    int v[5] = {0, 0, 0, 0, 0};
    for (int& x : v) in >> x;
    if (in.error() != 0) return false;
    kind_ = v[0];
    colour_space_ = v[1];
    depth_ = v[2];
    has_alpha_ = v[3] != 0;
    variant_flag_ = v[4] != 0;
    return true;
}

void QORImageDescriptor::storer(QOROStream& out) const {
    QORObject::storer(out);
    store_fields(out);
}

QORObject* QORImageDescriptor::copy() const { return new (std::nothrow) QORImageDescriptor(*this); }

bool QORImageDescriptor::is_equal(const QORObject* other) const {
    auto* d = dynamic_cast<const QORImageDescriptor*>(other);
    return d != nullptr && equals(*d);
}

unsigned QORImageDescriptor::hash() const {
    return static_cast<unsigned>(kind_) * 0x9E3779B1u ^ static_cast<unsigned>(colour_space_) * 131u ^
           static_cast<unsigned>(depth_) * 7u ^ (has_alpha_ ? 2u : 0u) ^ (variant_flag_ ? 1u : 0u);
}

// Alpha adds one: grey with alpha gives 2, four components with alpha give 5.
int QORImageDescriptor::channels() const {
    int n = colour_space_ == GREY ? 1 : colour_space_ == FOUR_COMPONENT ? 4 : 3;
    return n + (has_alpha_ ? 1 : 0);
}

bool QORImageDescriptor::equals(const QORImageDescriptor& o) const {
    return kind_ == o.kind_ && colour_space_ == o.colour_space_ && depth_ == o.depth_ &&
           has_alpha_ == o.has_alpha_ && variant_flag_ == o.variant_flag_;
}

// Null means either already a bitmap or out of memory, so test the kind first if the difference
// matters.
QORImageDescriptor* QORImageDescriptor::generic_copy() const {
    if (kind_ == KIND_BITMAP) return nullptr;
    auto* d = new (std::nothrow) QORImageDescriptor(*this);
    if (d != nullptr) d->kind_ = KIND_BITMAP;
    return d;
}

long long QORImageDescriptor::row_bytes(int width) const {
    if (width < 0 || depth_ <= 0 || depth_ > 64) return -1;
    long long bits = static_cast<long long>(width) * channels() * depth_;
    // Rounds up to whole bytes: 3 grey pixels of 4 bits are 12 bits, hence 2 bytes.
    return (bits + 7) / 8;
}

long long QORImageDescriptor::raster_bytes(int width, int height) const {
    if (width < 0 || height < 0 || depth_ <= 0 || depth_ > 64) return -1;
    // Packed across rows: a 4-bit raster of odd row length shares bytes between rows.
    long long bits = static_cast<long long>(width) * channels() * depth_;
    // Dividing the limit avoids overflowing in the test itself, and halving it leaves room for the
    // + 7.
    if (height > 0 && bits > (LLONG_MAX / 2) / height) return -1;
    // Three rows of 3 pixels with 3 channels of 4 bits are 108 bits, so 14 bytes, where separately
    // rounded rows would take 15.
    long long n = (bits * height + 7) / 8;
    return n > static_cast<long long>(INT_MAX) ? -1 : n;
}
