// Mip maps, tiled images, aligned images and pixmaps and the alignment records
// with their stream forms through real header streams.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "../../../qorlib/tests/support/StreamRoundTrip.h"
#include "AlignInfo.h"
#include "AlignedImage.h"
#include "AlignedPixmap.h"
#include "BitmapAlignment.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "QORMipmap.h"
#include "QORPixmap.h"
#include "QORTiledImage.h"
#include "TransformOb.h"
#include "test_ops_support.h"

using namespace ops_test;

// Level counts come from halving down to 1, so 2 by 2 gives two levels and 1024 by 768 gives
// eleven. The long side alone doesn't set the count, as 1 by 100 has a single level. An empty 0 by
// 7 image still gets one level.
TEST(QORMipmap, LevelCountsAndCopies) {
    struct Case {
        int w, h, levels;
    } cases[] = {{5, 3, 3}, {1, 100, 1}, {2, 2, 2}, {1, 1, 1}, {0, 7, 1}, {1024, 768, 11}};
    for (const Case& c : cases) {
        QORMipmap m;
        m.build_levels(new QORBitmap(c.w, c.h, QORBitmap::GREY8));
        EXPECT_EQ(m.count(), c.levels) << c.w << "x" << c.h;
        EXPECT_TRUE(m.built());
        EXPECT_EQ(m.extra(), 0);
        ASSERT_NE(m.level(0), nullptr);
        // build_levels fills level 0 only. The higher slots are counted but stay null until
        // set_level puts an image there, so callers must expect null below count() as well as at
        // count() itself.
        for (int k = 1; k < m.count(); ++k) EXPECT_EQ(m.level(k), nullptr);
        EXPECT_EQ(m.level(m.count()), nullptr);
    }
    QORMipmap m;
    // release() gives the bitmap to the mipmap, which frees it on a rebuild. Two levels exist for
    // 2 by 2, so set_level accepts index 1 and refuses index 2.
    m.build_levels(bitmap(2, 2, QORBitmap::GREY8, {1, 2, 3, 4}).release());
    EXPECT_TRUE(m.set_level(1, new QORBitmap(1, 1, QORBitmap::GREY8)));
    EXPECT_FALSE(m.set_level(2, nullptr));
    QORMipmap copy(m);
    ASSERT_TRUE(copy.built());
    // The copy has its own level 0 with equal bytes, so the two mipmaps don't share an image.
    ASSERT_NE(copy.level(0), m.level(0));
    EXPECT_EQ(bytes_of(dynamic_cast<QORBitmap&>(*copy.level(0))), (Bytes{1, 2, 3, 4}));
    // Level 1 was set in the source, yet it is null in the copy: copying carries over the base
    // image and not the images added by set_level.
    EXPECT_EQ(copy.level(1), nullptr);
    // Rebuilding frees what was there (checked by the sanitizer build).
    m.build_levels(new QORBitmap(4, 4, QORBitmap::GREY8));
    // 4 by 4 gives the sizes 4, 2 and 1, hence three levels; the count follows the new image
    // rather than the old one.
    EXPECT_EQ(m.count(), 3);
    QORMipmap empty;
    QORMipmap empty_copy(empty);
    EXPECT_FALSE(empty_copy.built());
}

// A mipmap without levels goes through the stream and comes back unbuilt without an error. One
// with levels sets the stream error in both codecs.
TEST(QORMipmap, StreamHeaderBackAsStoredAndLevelsRefused) {
    for (bool binary : {false, true}) {
        QORMipmap unbuilt;
        auto back = roundtrip::round_trip<QORMipmap>(binary, &unbuilt);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.error, 0);
        EXPECT_FALSE(back.object->built());

        QORMipmap built;
        built.build_levels(new QORBitmap(2, 2, QORBitmap::GREY8));
        auto refused = roundtrip::round_trip<QORMipmap>(binary, &built);
        EXPECT_NE(refused.error, 0);
        // After an error the reader may or may not return an object. If it does, the object must
        // hold no base image.
        if (refused.object) {
            EXPECT_EQ(refused.object->level(0), nullptr);
        }
    }
}

// The grid rounds up to whole tiles of 128: 300 by 129 needs 3 across and 2 down, and 256 by 257
// needs 2 by 3. A width of exactly 128 adds no extra tile.
TEST(QORTiledImage, TileGridAndDescriptor) {
    struct Case {
        int w, h, across, down;
    } cases[] = {{300, 129, 3, 2}, {128, 128, 1, 1}, {1, 1, 1, 1}, {256, 257, 2, 3}};
    for (const Case& c : cases) {
        std::vector<QORImage_VBC*> tiles;
        // The image takes these bitmaps over, which is why the test never deletes them.
        for (int i = 0; i < c.across * c.down; ++i) tiles.push_back(new QORBitmap(128, 128, QORBitmap::RGB8));
        QORTiledImage image(c.w, c.h, tiles.data());
        EXPECT_EQ(image.tiles_across(), c.across);
        EXPECT_EQ(image.tiles_down(), c.down);
        EXPECT_EQ(image.tile_width(), 128);
        EXPECT_EQ(image.tile_height(), 128);
        // The size is the one given to the constructor, not the area of the tiles: 300 stays 300
        // although three tiles span 384.
        EXPECT_EQ(image.width(), c.w);
        EXPECT_EQ(image.height(), c.h);
        EXPECT_TRUE(image.is_valid());
        EXPECT_TRUE(image.owns_pixels());
        EXPECT_TRUE(image.image_descriptor().equals(QORBitmap::descriptor_for_type(QORBitmap::RGB8)));
        EXPECT_EQ(image.tile(0), tiles[0]);
        // An index one past the last tile gives null instead of reading beyond the array.
        EXPECT_EQ(image.tile(c.across * c.down), nullptr);
    }
}

TEST(QORTiledImage, CopyOwnsCopiesAndStreamRefusesTiles) {
    // One pointer is enough here, since 5 by 5 fits in a single tile of the grid.
    QORImage_VBC* tiles[] = {bitmap(1, 1, QORBitmap::GREY8, {42}).release()};
    QORTiledImage image(5, 5, tiles);
    std::unique_ptr<QORObject> copy(image.copy());
    auto* tiled = dynamic_cast<QORTiledImage*>(copy.get());
    ASSERT_NE(tiled, nullptr);
    // Different tile pointers with equal bytes show a deep copy, so the copy and the original can
    // each free their own tiles.
    ASSERT_NE(tiled->tile(0), image.tile(0));
    EXPECT_EQ(bytes_of(dynamic_cast<QORBitmap&>(*tiled->tile(0))), (Bytes{42}));

    for (bool binary : {false, true}) {
        // A 0 by 0 image needs no tiles, so the null array is acceptable, and it is the form that
        // survives the stream and comes back valid.
        QORTiledImage none(0, 0, nullptr);
        auto back = roundtrip::round_trip<QORTiledImage>(binary, &none);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.error, 0);
        EXPECT_TRUE(back.object->is_valid());
        auto refused = roundtrip::round_trip<QORTiledImage>(binary, &image);
        EXPECT_NE(refused.error, 0);
        // An object returned despite the error must report itself invalid, so that a caller can't
        // take it for a complete image.
        if (refused.object) {
            EXPECT_FALSE(refused.object->is_valid());
        }
    }
}

TEST(BitmapAlignment, PointsAnglesAndTransform) {
    const BitmapAlignment defaults;
    EXPECT_EQ(defaults.dpi(), -1.0);
    EXPECT_STREQ(defaults.name().text(), "Unknown");
    EXPECT_EQ(defaults.angle(), 0.0);

    // Angles are brought to within half a turn of zero: 7.0 becomes about 0.717 and -4.0 about
    // 2.283.
    EXPECT_NEAR(BitmapAlignment(60, {}, "a", 0, 0, 7.0).angle(), 7.0 - 2 * std::numbers::pi, 1e-12);
    EXPECT_NEAR(BitmapAlignment(60, {}, "a", 0, 0, -4.0).angle(), -4.0 + 2 * std::numbers::pi, 1e-12);
    // The reduction has to take a remainder in one step. Doubles near 1e20 lie 16384 apart, so
    // subtracting one turn at a time would leave the value unchanged.
    EXPECT_NEAR(BitmapAlignment(60, {}, "a", 0, 0, 1e20).angle(), std::remainder(1e20, 2 * std::numbers::pi), 1e-6);

    BitmapAlignment a(120, Vector2(10, 20), "reg", 5, 1, 0);
    EXPECT_EQ(a.scene_point().x, 490);
    EXPECT_EQ(a.scene_point().y, 15);
    // A pixel is mapped by the linear part first and then moved by the scene point. At 120 dpi
    // with no angle the scale is 0.5, so x = 120 becomes 60 and lands at 490 + 60 = 550.
    const Vector2 p = a.linear_part(false) * Vector2(120, 0) + a.scene_point();
    EXPECT_NEAR(p.x, 550, 1e-9);
    EXPECT_NEAR(p.y, 15, 1e-9);
    TransformOb t;
    // With false, append_transform must map the point as the linear part and scene point did
    // above; with true it appends the inverse, which takes the result back to (120, 0).
    a.append_transform(t, false);
    const Vector2 q = t.transform_point(Vector2(120, 0));
    EXPECT_NEAR(q.x, 550, 1e-9);
    EXPECT_NEAR(q.y, 15, 1e-9);
    TransformOb inverse;
    a.append_transform(inverse, true);
    const Vector2 back = inverse.transform_point(q);
    EXPECT_NEAR(back.x, 120, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);

    // A non-zero angle and offsets make this a real test of the setter, which must undo everything
    // that scene_point applies before it can read back the same point.
    BitmapAlignment turned(60, Vector2(3, 4), "t", 2, 0.5, 1.0);
    turned.set_scene_point(Vector2(-7, 11));
    EXPECT_NEAR(turned.scene_point().x, -7, 1e-12);
    EXPECT_NEAR(turned.scene_point().y, 11, 1e-12);
}

// The resolution is the pixel width over the rectangle width, 800 / 8 = 100. The position fits a
// scale of 60 to one unit of the rectangle: -60 is the first peg's x negated, and -540 is the
// distance of 9 from that peg to the edge at 10, negated.
TEST(AlignInfo, ConvertsFromPegsAndRectangle) {
    AlignInfo info;
    info.first_peg = Vector2(1, 1);
    info.second_peg = Vector2(3, 1);
    info.image_rect = QORRectangle(Vector2(0, 0), Vector2(8, 10));
    info.pixel_width = 800;
    std::unique_ptr<BitmapAlignment> a(info.to_alignment());
    ASSERT_TRUE(a);
    EXPECT_DOUBLE_EQ(a->dpi(), 100);
    EXPECT_NEAR(a->position().x, -60, 1e-9);
    EXPECT_NEAR(a->position().y, -540, 1e-9);
    EXPECT_NEAR(a->vertical_offset(), 120, 1e-9);
    EXPECT_EQ(a->horizontal_offset(), 0);
    EXPECT_EQ(a->angle(), 0);
    // An empty rectangle leaves the resolution undefined rather than infinite.
    AlignInfo flat;
    flat.pixel_width = 800;
    std::unique_ptr<BitmapAlignment> b(flat.to_alignment());
    // -1 is also what a default BitmapAlignment holds, so it serves as the mark for an undefined
    // resolution.
    EXPECT_EQ(b->dpi(), -1.0);
}

TEST(AlignmentRecords, RoundTripInBothCodecs) {
    // The numbers differ from each other, so two fields swapped between writing and reading would
    // show up.
    BitmapAlignment a(150, Vector2(1.5, -2.25), "peg bar", 3.5, 0.75, -1.25);
    AlignInfo info;
    info.image_rect = QORRectangle(Vector2(-1, -2), Vector2(3, 4));
    info.second_rect = QORRectangle(Vector2(0.5, 0.5), Vector2(1, 1));
    info.angle = 0.125;
    info.first_peg = Vector2(1, 2);
    info.second_peg = Vector2(3, 4);
    info.detect = false;
    info.first_level = 200;  // above 127: the binary codec escapes it
    info.second_level = 7;
    info.dpi = 300;
    info.ratio = 0.5;
    info.count = 9;
    info.offset = 2.5;
    info.pixel_width = 640;
    info.pixel_height = 480;
    for (bool binary : {false, true}) {
        auto ab = roundtrip::round_trip<BitmapAlignment>(binary, &a);
        ASSERT_TRUE(ab.object);
        EXPECT_EQ(ab.error, 0);
        EXPECT_DOUBLE_EQ(ab.object->dpi(), 150);
        EXPECT_DOUBLE_EQ(ab.object->position().y, -2.25);
        EXPECT_STREQ(ab.object->name().text(), "peg bar");
        EXPECT_DOUBLE_EQ(ab.object->vertical_offset(), 3.5);
        EXPECT_DOUBLE_EQ(ab.object->horizontal_offset(), 0.75);
        EXPECT_DOUBLE_EQ(ab.object->angle(), -1.25);

        auto ib = roundtrip::round_trip<AlignInfo>(binary, &info);
        ASSERT_TRUE(ib.object);
        EXPECT_EQ(ib.error, 0);
        const AlignInfo& r = *ib.object;
        EXPECT_DOUBLE_EQ(r.image_rect.min_y(), -2);
        EXPECT_DOUBLE_EQ(r.second_rect.max_x(), 1);
        EXPECT_DOUBLE_EQ(r.angle, 0.125);
        EXPECT_DOUBLE_EQ(r.second_peg.y, 4);
        EXPECT_FALSE(r.detect);
        EXPECT_EQ(r.first_level, 200);
        EXPECT_EQ(r.second_level, 7);
        EXPECT_EQ(r.count, 9);
        EXPECT_DOUBLE_EQ(r.offset, 2.5);
        EXPECT_EQ(r.pixel_height, 480);
    }
}

namespace {

// An aligned record of the given class in the layout of an older stream version.
class OldAlignedRecord : public QORObject {
public:
    // The version passed here picks the layout and has to match the version given to the stream
    // writer, or the reader would expect other fields than those written.
    OldAlignedRecord(ClassDescriptor* d, int version) : descriptor_(d), version_(version) {}
    // Returning the descriptor of the class under test makes the record go out under that class,
    // while storer below supplies the older body.
    ClassDescriptor* class_descriptor() const override { return descriptor_; }
    // Four main layouts, newest first: from 120 a BitmapAlignment, from 82 to 119 a whole
    // AlignInfo, from 76 to 81 a shorter record ending in two level bytes, and up to 75 the same
    // without those bytes. The order and type of each write matter, since the reader takes the
    // fields back in sequence.
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        if (version_ >= 120) {
            // A BitmapAlignment, its horizontal offset an integer before 122.
            out << 150.0 << 1.0;
            // This position, and the 120 below, equal what the pegs and rectangle of the older
            // layouts convert to, so one set of checks covers every version.
            out.store(Vector2(-60, -540));
            out.store(QORString("stored"));
            out << 120.0;
            if (version_ >= 122)
                out << 2.5;
            else
                out << 2;
            out << 0.0;
            return;
        }
        if (version_ >= 82) {
            // A whole AlignInfo, offset as an integer.
            out.store(rect_);
            out.store(rect_);
            out << 0.0;
            out.store(first_);
            out.store(second_);
            out << 1;
            out.put(char(10));
            out.put(char(20));
            // The 2 is the integer offset and 800 the pixel width. The expected resolution of 100
            // comes from 800 over the rectangle's width of 8, not from the stored -1.0.
            out << -1.0 << 1.0 << 4 << 2 << 800 << 600;
            return;
        }
        out.store(rect_);
        out.store(rect_);
        out << 0.0;
        out.store(first_);
        out.store(second_);
        out << 0;
        if (version_ > 75) {
            out.put(char(10));
            out.put(char(20));
        }
    }

private:
    ClassDescriptor* descriptor_;
    int version_;
    QORRectangle rect_{Vector2(0, 0), Vector2(8, 10)};
    Vector2 first_{1, 1};
    Vector2 second_{3, 1};
};

// Records of every stored form read as T (AlignedImage or AlignedPixmap), in
// both codecs; held(object) is the image or pixmap it carries.
template <class T, class Held>
void check_every_stream_version(Held held) {
    // The versions sit on both sides of each change of layout: 75 and 76, 81 and 82, 119 and 120,
    // 121 and 122. A boundary that is off by one in the reader would therefore fail here.
    struct Case {
        int version;
        int levels;  // first level of the older record; 0 when there is none
        double dpi;
        double horizontal_offset;
    } cases[] = {{75, 128, 0, 0},  {76, 10, 0, 0},   {81, 10, 0, 0},   {82, 10, 100, 2},    {100, 10, 100, 2},
                 {119, 10, 100, 2}, {120, 0, 150, 2}, {121, 0, 150, 2}, {122, 0, 150, 2.5}, {130, 0, 150, 2.5}};
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.version << (binary ? " binary" : " text"));
            OldAlignedRecord record(T::descriptor(), c.version);
            // A trailing value shows whether the record was read to its end.
            const std::string bytes = roundtrip::write(binary, [&](QOROStream& o) { o << &record << 12345; }, c.version);
            roundtrip::Reading r(bytes);
            // The cast below confirms that the reader built a T from the descriptor; ob keeps
            // ownership, and aligned is just a typed pointer to the same object.
            std::unique_ptr<QORObject> ob(r.in.read_object(T::descriptor()));
            auto* aligned = dynamic_cast<T*>(ob.get());
            ASSERT_NE(aligned, nullptr);
            int trailer = 0;
            r.in >> trailer;
            EXPECT_EQ(r.in.error(), 0);
            EXPECT_EQ(trailer, 12345);
            // From 120 the alignment is read directly, with its stored name, and no AlignInfo is
            // kept. Older records keep their AlignInfo as old_alignment and derive the alignment
            // from it, which leaves the name at its default.
            if (c.levels == 0) {
                EXPECT_EQ(aligned->old_alignment(), nullptr);
                EXPECT_STREQ(aligned->alignment().name().text(), "stored");
            } else {
                ASSERT_NE(aligned->old_alignment(), nullptr);
                EXPECT_EQ(aligned->old_alignment()->first_level, c.levels);
                // Version 75 has no level bytes, so both levels fall back to 128; the other old
                // records give the 10 and 20 that were written.
                EXPECT_EQ(aligned->old_alignment()->second_level, c.levels == 128 ? 128 : 20);
                EXPECT_STREQ(aligned->alignment().name().text(), "Unknown");
            }
            EXPECT_EQ(held(*aligned), nullptr);
            // These three are the same for every version. Levels of 10 and 20 from an old record
            // show up in old_alignment only and don't reach the object's own levels.
            EXPECT_EQ(aligned->setting(), 4);
            EXPECT_EQ(aligned->first_level(), 128);
            EXPECT_EQ(aligned->second_level(), 128);
            // The pegs and rectangle of the older records give this position.
            EXPECT_NEAR(aligned->alignment().position().x, -60, 1e-9);
            EXPECT_NEAR(aligned->alignment().position().y, -540, 1e-9);
            EXPECT_NEAR(aligned->alignment().vertical_offset(), 120, 1e-9);
            // Records before 82 carry no pixel width: the resolution comes out 0, undefined.
            EXPECT_DOUBLE_EQ(aligned->alignment().dpi(), c.dpi);
            EXPECT_DOUBLE_EQ(aligned->alignment().horizontal_offset(), c.horizontal_offset);
        }
    }
}

}  // namespace

TEST(AlignedImage, EveryStreamVersionYieldsAnAlignment) {
    check_every_stream_version<AlignedImage>([](const AlignedImage& a) { return a.image(); });
    for (bool binary : {false, true}) {
        AlignedImage current(nullptr, false, BitmapAlignment(90, Vector2(1, 2), "now", 0, 0, 0));
        auto back = roundtrip::round_trip<AlignedImage>(binary, &current);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.error, 0);
        // The flag tells an object that was read from one built in memory; it is false after
        // set_image on a fresh object.
        EXPECT_TRUE(back.object->from_stream());
        EXPECT_EQ(back.object->old_alignment(), nullptr);
        EXPECT_DOUBLE_EQ(back.object->alignment().dpi(), 90);
        EXPECT_STREQ(back.object->alignment().name().text(), "now");
    }
}

TEST(AlignedPixmap, EveryStreamVersionYieldsAnAlignment) {
    const ClassDescriptor* d = ClassManager::instance()->inq_descriptor("AlignedPixmap");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->base_name().text(), "QORObject");
    // The class version is 82 although the cases run to 130, so those numbers are versions of the
    // stream, not of the class.
    EXPECT_EQ(d->version(), 82);
    check_every_stream_version<AlignedPixmap>([](const AlignedPixmap& a) { return a.pixmap(); });
}

TEST(AlignedPixmap, StoresTheAlignmentAloneAndOwnsItsPixmap) {
    for (bool binary : {false, true}) {
        // The owned pixmap goes with the object (the sanitizer build sees a leak otherwise).
        AlignedPixmap current(new QORPixmap(3, 2, QORPixmap::RGBA8), true,
                              BitmapAlignment(150, Vector2(1.5, -2.25), "peg bar", 3.5, 0.75, -1.25));
        EXPECT_TRUE(current.owns_pixmap());
        // A fractional offset read back whole shows the stream was raised to a
        // version that stores it as a real.
        auto back = roundtrip::round_trip<AlignedPixmap>(binary, &current);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.error, 0);
        // The pixels are not part of the record. The object read back has no pixmap and so nothing
        // to own, even though the one written had both.
        EXPECT_EQ(back.object->pixmap(), nullptr);
        EXPECT_FALSE(back.object->owns_pixmap());
        EXPECT_EQ(back.object->old_alignment(), nullptr);
        const BitmapAlignment& a = back.object->alignment();
        EXPECT_DOUBLE_EQ(a.dpi(), 150);
        EXPECT_DOUBLE_EQ(a.position().x, 1.5);
        EXPECT_DOUBLE_EQ(a.position().y, -2.25);
        EXPECT_STREQ(a.name().text(), "peg bar");
        EXPECT_DOUBLE_EQ(a.vertical_offset(), 3.5);
        EXPECT_DOUBLE_EQ(a.horizontal_offset(), 0.75);
        EXPECT_DOUBLE_EQ(a.angle(), -1.25);
    }
}

TEST(AlignedImage, SetImageOwnsAndReplaces) {
    AlignedImage a;
    a.set_image(new QORBitmap(2, 2, QORBitmap::GREY8), true);
    EXPECT_TRUE(a.owns_image());
    EXPECT_FALSE(a.from_stream());
    // The owned image it replaces is freed (the sanitizer build sees a leak otherwise).
    QORBitmap borrowed(1, 1, QORBitmap::GREY8);
    // The bitmap lives on the stack, so it must be passed as not owned; with true the image would
    // try to delete it.
    a.set_image(&borrowed, false);
    EXPECT_EQ(a.image(), &borrowed);
    EXPECT_FALSE(a.owns_image());
}
