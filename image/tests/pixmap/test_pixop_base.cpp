// The pixel operation base: each default written in terms of the other.
#include <gtest/gtest.h>

#include <memory>

#include "PixOp.h"
#include "QORPixmap.h"
#include "pixmap_test_support.h"

namespace {

// Adds one to every byte in place; fails when asked to.
class AddOne : public PixOp {
public:
    explicit AddOne(bool fail = false) : fail_(fail) {}
    PixOp* copy() const override { return new AddOne(*this); }
    // Overrides the in-place form alone, so apply on this class runs the base's default.
    bool apply_in_place(QORPixmap* p) override {
        if (fail_ || !p->ensure_loaded()) return false;
        for (size_t i = 0; i < p->data_size(); ++i) ++p->data()[i];
        return true;
    }

private:
    bool fail_;
};

// Makes a new pixmap of twice the width, in the first half the source.
class Widen : public PixOp {
public:
    PixOp* copy() const override { return new Widen; }
    // Overrides apply alone, so the in-place form comes from the base. The result is a new pixmap
    // that the caller owns.
    QORPixmap* apply(QORPixmap* p) override {
        if (!p->ensure_loaded()) return nullptr;
        auto* r = new QORPixmap(p->width() * 2, p->height(), p->type());
        // The row copies below fill the left half, so the right half must be cleared first.
        r->set_colour(QORColour(0.0, 0.0, 0.0, 0.0, true));
        for (int y = 0; y < p->height(); ++y) std::memcpy(r->row(y), p->row(y), p->bytes_per_row());
        return r;
    }
};

// Overrides neither default.
class Neither : public PixOp {
public:
    PixOp* copy() const override { return new Neither; }
};

class NoPixels : public QORPixmapLoader {
public:
    bool load(QORPixmap*, bool, int, bool, bool) override { return false; }
};

TEST(PixOpBase, ApplyCopiesThenChangesTheCopy) {
    QORPixmap p(2, 2, QORPixmap::GREY8);
    p.set_colour(QORColour(0.0, 0.0, 0.0, 0.0, true));
    AddOne op;
    std::unique_ptr<QORPixmap> r(op.apply(&p));
    ASSERT_TRUE(r);
    EXPECT_NE(r.get(), &p);
    EXPECT_EQ(r->data()[3], 1);
    EXPECT_EQ(p.data()[3], 0);

    // A failed change gives null, not the half-made copy.
    AddOne failing(true);
    EXPECT_EQ(failing.apply(&p), nullptr);
    QORPixmap lazy(new NoPixels, false, nullptr, 0, false, false);
    EXPECT_EQ(op.apply(&lazy), nullptr);
    EXPECT_EQ(op.apply(nullptr), nullptr);
    // The copy is worked through the base pointer and, unlike apply, changes the pixmap itself.
    std::unique_ptr<PixOp> twin(op.copy());
    EXPECT_TRUE(twin->apply_in_place(&p));
    EXPECT_EQ(p.data()[0], 1);
}

TEST(PixOpBase, ApplyInPlaceTakesOverTheResult) {
    QORPixmap p(3, 2, QORPixmap::RGB8);
    p.set_colour(QORColour(1.0, 0.0, 0.0));
    p.set_dpi_and_aspect(90.0, 1.0);
    Widen op;
    // p stays the same object but takes on the result's size and pixels.
    ASSERT_TRUE(op.apply_in_place(&p));
    EXPECT_EQ(p.width(), 6);
    // Column 2 is the last of the source and column 3 the first of the cleared half, which reads
    // as opaque black because RGB8 has no alpha.
    EXPECT_EQ(p.get_pixel(2, 1), QORColour(1.0, 0.0, 0.0, 1.0, true));
    EXPECT_EQ(p.get_pixel(3, 1), QORColour(0.0, 0.0, 0.0, 1.0, true));
    QORPixmap lazy(new NoPixels, false, nullptr, 0, false, false);
    EXPECT_FALSE(op.apply_in_place(&lazy));
    EXPECT_FALSE(op.apply_in_place(nullptr));
}

TEST(PixOpBase, OperationWithoutEitherOverrideFailsInsteadOfRecursing) {
    QORPixmap p(2, 2, QORPixmap::GREY8);
    Neither op;
    // Starts true so that the failure is seen to be returned. The two defaults call each other, so
    // without a guard this call would recurse until the stack ran out.
    bool done = true;
    std::string err = stderr_of([&] { done = op.apply_in_place(&p); });
    EXPECT_FALSE(done);
    EXPECT_TRUE(contains(err, "Program error.\n"));
    QORPixmap* r = nullptr;
    err = stderr_of([&] { r = op.apply(&p); });
    EXPECT_EQ(r, nullptr);
    EXPECT_TRUE(contains(err, "Program error.\n"));
}

}  // namespace
