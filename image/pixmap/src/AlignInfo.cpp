/*
 * Reads and stores an alignment record of two rectangles, two pegs and an angle, and converts it
 * to a BitmapAlignment, which supplies the matrix. Loading picks the stream form by version and
 * converts older records at once. The stream constructor and storer share one field order, so they
 * must change together. A failed scalar read yields a default rather than stopping construction.
 */
#include "AlignInfo.h"

#include <new>

#include "BitmapAlignment.h"
#include "QORClass.h"

QOR_DEFINE_CLASS(AlignInfo, "QORObject", 76)

namespace {

constexpr int kRealOffsetVersion = 122;
// Stream versions at which aligned records changed form.
constexpr int kBitmapAlignmentVersion = 120;
constexpr int kWholeRecordVersion = 82;
constexpr int kLevelsVersion = 76;

// The error is tested after the read, so one already set on the stream also gives the fallback.
double read_double(QORIStream& in, double fallback) {
    double v = fallback;
    in >> v;
    return in.error() != 0 ? fallback : v;
}

int read_int(QORIStream& in, int fallback) {
    int v = fallback;
    in >> v;
    return in.error() != 0 ? fallback : v;
}

unsigned char read_byte(QORIStream& in, unsigned char fallback) {
    char c = static_cast<char>(fallback);
    in.get(c);
    return in.error() != 0 ? fallback : static_cast<unsigned char>(c);
}

}  // namespace

// Members initialise in declaration order, whatever the order here, so the class must declare them
// in stream order.
AlignInfo::AlignInfo(QORIStream& in)
    : QORObject(in),
      image_rect(in),
      second_rect(in),
      angle(read_double(in, 0.0)),
      first_peg(in),
      second_peg(in),
      detect(read_int(in, 1) != 0),
      first_level(read_byte(in, 128)),
      second_level(read_byte(in, 128)),
      dpi(read_double(in, -1.0)),
      ratio(read_double(in, 1.0)),
      count(read_int(in, 4)),
      offset(in.version() >= kRealOffsetVersion ? read_double(in, 0.0) : read_int(in, 0)),
      pixel_width(read_int(in, 0)),
      pixel_height(read_int(in, 0)) {}

// Reads no QORObject part and nothing after the levels.
AlignInfo::AlignInfo(QORIStream& in, bool with_levels, LeadingFieldsTag)
    : image_rect(in),
      second_rect(in),
      angle(read_double(in, 0.0)),
      first_peg(in),
      second_peg(in),
      detect(read_int(in, 1) != 0),
      first_level(with_levels ? read_byte(in, 128) : 128),
      second_level(with_levels ? read_byte(in, 128) : 128) {}

AlignInfo* AlignInfo::read_leading_fields(QORIStream& in, bool with_levels) {
    return new (std::nothrow) AlignInfo(in, with_levels, LeadingFieldsTag{});
}

// Versions from 120 leave old untouched; 82 to 119 hold a whole record, earlier ones the leading
// fields. Thus 80 reads both level bytes, while 75 takes 128 for each. Null means an allocation
// failed.
std::unique_ptr<BitmapAlignment> AlignInfo::read_versioned_alignment(QORIStream& in, std::unique_ptr<AlignInfo>& old) {
    const int version = in.version();
    if (version >= kBitmapAlignmentVersion) return std::unique_ptr<BitmapAlignment>(new (std::nothrow) BitmapAlignment(in));
    if (version >= kWholeRecordVersion)
        old.reset(new (std::nothrow) AlignInfo(in));
    else
        old.reset(read_leading_fields(in, version >= kLevelsVersion));
    return std::unique_ptr<BitmapAlignment>(old ? old->to_alignment() : nullptr);
}

void AlignInfo::storer(QOROStream& out) const {
    // offset is written as a double, which the constructor expects only from this version.
    out.note_version(kRealOffsetVersion);
    QORObject::storer(out);
    out.store(image_rect);
    out.store(second_rect);
    out << angle;
    out.store(first_peg);
    out.store(second_peg);
    out << (detect ? 1 : 0);
    out.put(static_cast<char>(first_level));
    out.put(static_cast<char>(second_level));
    out << dpi << ratio << static_cast<int>(count) << offset << static_cast<int>(pixel_width)
        << static_cast<int>(pixel_height);
}

QORObject* AlignInfo::copy() const { return new (std::nothrow) AlignInfo(*this); }

BitmapAlignment* AlignInfo::to_alignment() const {
    // The first peg relative to the second, in scene units, y downwards, in the
    // pegs' own frame.
    Vector2 d = 60.0 * (first_peg - second_peg);
    // Flipping y before the rotation matters: the other order would turn the vector the opposite
    // way.
    d.y = -d.y;
    d = d.rotated(-angle);
    // The bitmap's top-left corner in the same frame.
    Vector2 c = image_rect.inq_min_x_max_y() - second_peg;
    c.y = -c.y;
    c = 60.0 * c.rotated(-angle);
    double resolution = dpi;
    // Without a positive dpi, resolution comes from the width: 600 pixels over 2.0 give 300, and
    // zero width gives -1.
    if (!(resolution > 0.0)) {
        const double inches = image_rect.width();
        resolution = inches != 0.0 ? pixel_width / inches : -1.0;
    }
    // c - d cancels the second peg, leaving the corner relative to the first.
    return new (std::nothrow) BitmapAlignment(resolution, c - d, "Unknown", d.length(), offset, -angle);
}

Matrix33 AlignInfo::matrix(bool invert) const {
    BitmapAlignment* a = to_alignment();
    // A failed allocation yields a default-constructed matrix.
    if (a == nullptr) return Matrix33();
    Matrix33 m = a->matrix(invert);
    delete a;
    return m;
}
