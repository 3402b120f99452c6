/*
 * Keeps an image and its smaller versions in one array of levels. build_levels stores the given
 * image as level 0 and only reserves the other slots, which stay null until set_level fills them.
 * Higher levels belong to this object; level 0 does so only while owns_first_ is set.
 */
#include "QORMipmap.h"

#include <new>

#include "QORClass.h"
#include "QORImage_VBC.h"

QOR_DEFINE_CLASS(QORMipmap, "QORObject", -1)

namespace {
// More levels than any image in memory can have (sides below 2^31).
constexpr int kMaxLevels = 40;
}  // namespace

// Halves both sides, rounding up, until either reaches 1: 5 x 3, 3 x 2, 2 x 1 gives 3 levels, and
// 100 x 1 gives just one.
int QORMipmap::level_count(int width, int height) {
    int count = 1;
    int64_t w = width, h = height;
    while (w > 1 && h > 1) {
        ++count;
        w = (w + 1) / 2;
        h = (h + 1) / 2;
    }
    return count;
}

QORMipmap::QORMipmap(const QORMipmap& other) : QORObject(other), owns_first_(true) {
    if (other.built_ && other.level(0) != nullptr) {
        // Only level 0 is duplicated; the copy's higher slots start out null.
        if (QORImage_VBC* first = other.level(0)->copy_image()) build_levels(first);
    }
}

QORMipmap::QORMipmap(QORIStream& in) : QORObject(in) {
    int owns = 1, built = 0, count = 0, extra = 0;
    in >> owns >> built >> count >> extra;
    if (in.error() != 0) return;
    owns_first_ = owns != 0;
    built_ = built != 0;
    extra_ = extra;
    // The count comes from the stream, so it is checked before it sizes an allocation.
    if (count < 0 || count > kMaxLevels) {
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        built_ = false;
        return;
    }
    count_ = count;
    levels_ = new (std::nothrow) QORImage_VBC*[size_t(count_ > 0 ? count_ : 1)]();
    if (levels_ == nullptr) {
        count_ = 0;
        built_ = false;
        return;
    }
    // The levels that follow carry no class names, so nothing can read them.
    if (built_ && count_ > 0) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
}

QORMipmap::~QORMipmap() { free_levels(); }

// Leaves owns_first_ alone, since build_levels still needs it for the next image.
void QORMipmap::free_levels() {
    if (levels_ != nullptr) {
        for (int k = 0; k < count_; ++k)
            if (k > 0 || owns_first_) delete levels_[k];
        delete[] levels_;
    }
    levels_ = nullptr;
    count_ = 0;
    built_ = false;
}

void QORMipmap::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << (owns_first_ ? 1 : 0) << (built_ ? 1 : 0) << static_cast<int>(count_) << static_cast<int>(extra_);
    for (int k = 0; k < count_; ++k)
        if (levels_[k] != nullptr) out.store(*levels_[k]);
}

QORObject* QORMipmap::copy() const { return new (std::nothrow) QORMipmap(*this); }

void QORMipmap::build_levels(QORImage_VBC* image) {
    // Old levels go first, so the image passed in must not be one this object owns.
    free_levels();
    if (image == nullptr) return;
    const int count = level_count(image->width(), image->height());
    levels_ = new (std::nothrow) QORImage_VBC*[size_t(count)]();
    if (levels_ == nullptr) {
        // An image that was to be owned has been handed over, so it must not leak when the array
        // fails.
        if (owns_first_) delete image;
        return;
    }
    count_ = count;
    levels_[0] = image;
    extra_ = 0;
    built_ = true;
}

QORImage_VBC* QORMipmap::level(int k) const {
    return levels_ != nullptr && k >= 0 && k < count_ ? levels_[k] : nullptr;
}

// Takes the image over and deletes the level it replaces. Level 0 is refused, and after false the
// caller still owns the image.
bool QORMipmap::set_level(int k, QORImage_VBC* image) {
    if (levels_ == nullptr || k < 1 || k >= count_) return false;
    if (levels_[k] != image) delete levels_[k];
    levels_[k] = image;
    return true;
}
