// An image with room for its successively halved versions: level 0 is the full
// image, level k its k-th halving (absent until someone stores one). It is not
// an image itself.
#pragma once
#include <cstdint>

#include "QORObject.h"

class QORImage_VBC;

class QORMipmap : public QORObject {
    QOR_DECLARE_CLASS(QORMipmap)
public:
    QORMipmap() = default;
    // Built over a copy of the other's level 0 when the other is built.
    QORMipmap(const QORMipmap& other);
    QORMipmap& operator=(const QORMipmap&) = delete;
    // The header fields come back as stored. Levels are stored without their
    // class names and cannot be read back: when the record holds any, the
    // stream's error is set and the mip map has no levels.
    explicit QORMipmap(QORIStream& in);
    ~QORMipmap() override;

    // owns_first, built, count, extra, then each present level by its storer alone.
    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    // Frees any levels, then makes room for the image and its halvings (one
    // level more while both sides are above 1, each halving rounding up); the
    // image (owned when owns_first) is level 0, the others are absent.
    void build_levels(QORImage_VBC* image);
    // Null outside 0..count-1 and for absent levels.
    QORImage_VBC* level(int k) const;
    // Stores (taking over) the image of level k >= 1, deleting the one there;
    // false, the image left to the caller, when k is out of range.
    bool set_level(int k, QORImage_VBC* image);

    int count() const { return count_; }
    bool built() const { return built_; }
    bool owns_first() const { return owns_first_; }
    void set_owns_first(bool owns) { owns_first_ = owns; }
    int extra() const { return extra_; }

    // Levels of an image of width x height.
    static int level_count(int width, int height);

private:
    void free_levels();

    QORImage_VBC** levels_ = nullptr;
    bool owns_first_ = true;
    int32_t count_ = 0;
    int32_t extra_ = 0;
    bool built_ = false;
};
