// Modifiers and pixmaps for the chain tests: an affine colour modifier whose
// order of application shows, and one that refuses every pixmap.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "PixMod.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORPixmap.h"

namespace pixmodtest {

// Colour samples become sample x factor + offset (offset in fractions of the
// maximum); alpha is kept. A new pixmap per call.
class AffinePixMod : public PixMod {
    QOR_DECLARE_CLASS(AffinePixMod)
public:
    AffinePixMod(float factor, float offset) : factor_(factor), offset_(offset) {}
    explicit AffinePixMod(QORIStream& in) : PixMod(in) { in >> factor_ >> offset_; }
    void storer(QOROStream& out) const override {
        PixMod::storer(out);
        out << factor_ << offset_;
    }
    AffinePixMod* copy() const override { return new (std::nothrow) AffinePixMod(*this); }
    QORPixmap* modify_8bit(QORPixmap* p) override {
        auto* r = new QORPixmap(*p);
        const int colours = p->samples_per_pixel() >= 3 ? 3 : 1;
        for (int y = 0; y < r->height(); ++y) {
            for (int x = 0; x < r->width(); ++x) {
                unsigned char* s = r->pixel_address(x, y);
                for (int c = 0; c < colours; ++c) s[c] = map(s[c]);
            }
        }
        return r;
    }
    QORColour modify_colour(const QORColour& c) override {
        QORColour out = c;
        out.set_red(c.red() * factor_ + offset_);
        return out;
    }
    int inq_kind() const override { return 100; }
    bool inq_identity() const override { return factor_ == 1.0f && offset_ == 0.0f; }
    bool inq_equal(const PixMod& other) const override {
        auto* o = dynamic_cast<const AffinePixMod*>(&other);
        return PixMod::inq_equal(other) && o != nullptr && o->factor_ == factor_ && o->offset_ == offset_;
    }
    float factor() const { return factor_; }
    float offset() const { return offset_; }

private:
    unsigned char map(unsigned char v) const {
        const float f = v * factor_ + offset_ * 255.0f;
        return static_cast<unsigned char>(std::clamp(f, 0.0f, 255.0f) + 0.5f);
    }
    float factor_;
    float offset_;
};

// Gives no pixmap, as for a depth a modifier cannot handle.
class RefusingPixMod : public PixMod {
    QOR_DECLARE_CLASS(RefusingPixMod)
public:
    RefusingPixMod() = default;
    explicit RefusingPixMod(QORIStream& in) : PixMod(in) {}
    RefusingPixMod* copy() const override { return new (std::nothrow) RefusingPixMod(*this); }
    QORPixmap* modify(QORPixmap*) override { return nullptr; }
    int inq_kind() const override { return 101; }
    bool inq_identity() const override { return false; }
};

// An 8-bit RGB pixmap of w x h pixels, every sample v.
inline std::unique_ptr<QORPixmap> rgb8(int w, int h, unsigned char v) {
    auto p = std::make_unique<QORPixmap>(w, h, QORPixmap::RGB8);
    std::fill(p->data(), p->data() + p->data_size(), v);
    return p;
}

}  // namespace pixmodtest
