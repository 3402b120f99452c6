/*
 * Stores one reference: a path, a flag, a 3x3 transform and an optional second path. The stream
 * constructor accepts several older layouts and converts them to these fields, while storer writes
 * just the newest one. The array type owns its elements through raw pointers, filled by the
 * traits' read and freed in its destructor.
 */
#include "DrawRegInfoElem.h"
#include "StreamRefs.h"

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "Vector.h"

QOR_DEFINE_CLASS(DrawRegInfoElem, "QORObject", 55)
QOR_DEFINE_CLASS(DrawRegInfoElemPtrDArray, "QORObject", 75)

template class DArray<DrawRegInfoElem*, OwnedRegInfoElemTraits>;

namespace {
constexpr int kWriteVersion = 121;
// Versions 121 and up hold a 3x3 matrix, 115 to 120 a 4x4 matrix, and older ones an offset. The
// second path starts at 117, so versions 115 and 116 have a 4x4 matrix but no second path.
constexpr int kMatrix33Version = 121;
constexpr int kMatrix44Version = 115;
constexpr int kSecondPathVersion = 117;

}  // namespace

void OwnedRegInfoElemTraits::read(QORIStream& in, DrawRegInfoElem*& slot) {
    // Cleared first, so a missing or failed element leaves a null that the array's destructor can
    // delete harmlessly.
    slot = nullptr;
    int flag = 0;
    in >> flag;
    if (flag == 0 || in.error() != 0) return;
    slot = read_owned_unique<DrawRegInfoElem>(in).release();
}

DrawRegInfoElem::DrawRegInfoElem(const QORString& path, bool flag, const Matrix33& transform,
                                 const QORString* second_path)
    : path_(path),
      flag_(flag),
      transform_(transform),
      second_path_(second_path ? std::make_unique<QORString>(*second_path) : nullptr) {}

DrawRegInfoElem::DrawRegInfoElem(QORIStream& in) : QORObject(in) {
    const int v = in.version();
    if (auto p = read_owned_unique<QORString>(in)) path_ = *p;
    int flag = 0;
    in >> flag;
    flag_ = flag != 0;
    if (in.error() != 0) return;
    if (v >= kMatrix33Version) {
        if (auto m = read_owned_unique<Matrix33>(in)) transform_ = *m;
    } else if (v >= kMatrix44Version) {
        // The 2D affine part of a 4x4 matrix: rows and columns 0, 1 and 3.
        if (auto m = read_owned_unique<Matrix44>(in)) {
            static const int kPick[3] = {0, 1, 3};
            // Row and column 2 are dropped: elem(0, 2) takes at(0, 3), and elem(2, 2) takes at(3,
            // 3).
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) transform_.elem(r, c) = m->at(kPick[r], kPick[c]);
            }
        }
    } else {
        read_owned_unique<Vector2>(in);  // an offset these streams kept; the transform is the identity
    }
    if (in.error() != 0) return;
    // These streams end here, with no second-path marker to read, and their path is given the .gra
    // extension.
    if (v < kSecondPathVersion) {
        path_.replace_extension(QORString(".gra"));
        return;
    }
    int has_second = 0;
    in >> has_second;
    if (in.error() == 0 && has_second != 0) second_path_ = read_owned_unique<QORString>(in);
}

// The second path is duplicated, so both objects own their own string.
DrawRegInfoElem::DrawRegInfoElem(const DrawRegInfoElem& other)
    : QORObject(other),
      path_(other.path_),
      flag_(other.flag_),
      transform_(other.transform_),
      second_path_(other.second_path_ ? std::make_unique<QORString>(*other.second_path_) : nullptr) {}

DrawRegInfoElem::~DrawRegInfoElem() = default;

void DrawRegInfoElem::storer(QOROStream& out) const {
    out.note_version(kWriteVersion);
    QORObject::storer(out);
    out << static_cast<const QORObject*>(&path_);
    out << (flag_ ? 1 : 0);
    out << static_cast<const QORObject*>(&transform_);
    // The marker tells the reader whether a second path follows.
    out << (second_path_ ? 1 : 0);
    if (second_path_) out << static_cast<const QORObject*>(second_path_.get());
}

DrawRegInfoElemPtrDArray::~DrawRegInfoElemPtrDArray() {
    for (int i = 0; i < size; ++i) delete elements[i];
}
