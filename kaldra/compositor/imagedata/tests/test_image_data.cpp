// The image data: its record, requests and their layering with pruning under
// an opaque cover, the hand-over of results, and the mipmapped drawing of a
// source through the request's corners.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "CDataImage.h"
#include "CNodeEvaluation.h"
#include "IntBuffer.h"
#include "ImageDataTestNodes.h"
#include "PixOpMix.h"
#include "PixmapDGImage.h"
#include "PixmapMipmap.h"
#include "QORPixmap.h"
#include "Settings.h"
#include "TempFolder.h"

using imagetest::FlatSource;
using imagetest::Layers;
using imagetest::MipSource;

namespace {

// Takes the corners as x0, y0, x1, y1 and reorders them for IntRect, which wants top, bottom,
// left, right. rect(2, 3, 6, 5) is 4 wide and 2 high.
BoundIntRect rect(int x0, int y0, int x1, int y1) { return BoundIntRect(IntRect(y1, y0, x0, x1)); }

// Sets every byte, alpha included, so a value of 200 gives a see-through grey and not an opaque
// one. The tests never delete the pixmap; they hand it to an image data or a mipmap.
QORPixmap* solid(int w, int h, int value) {
    auto* p = new QORPixmap(w, h, QORPixmap::RGBA8);
    std::memset(p->data(), value, p->data_size());
    return p;
}

// Calls info() before each test, so that tests reaching the image type by its number 100 do not
// lean on another test having run first. The aliases below give this one fixture four suite names.
class Registered : public testing::Test {
protected:
    void SetUp() override { CDataImage::info(); }
};

using ImageDataRecord = Registered;
using ImageDataRequest = Registered;
using ImageDataResult = Registered;
using ImageDataLayers = Registered;

TEST_F(ImageDataRecord, TypeHundredMakesEmptyImageData) {
    CDataTypeInfo* info = CDataImage::info();
    EXPECT_STREQ(info->type_class_name(), "CDataImage");
    EXPECT_STREQ(info->display_name(), "BG/OL");
    EXPECT_EQ(info->number(), 100);
    EXPECT_TRUE(info->several_connections());
    EXPECT_TRUE(info->spreads_wire_ends());
    EXPECT_TRUE(info->accepted_types().empty());
    // Made from the number alone; the cast then proves which class came out. A fresh object has an
    // empty region and no image, so a request has to be set before anything can be drawn.
    std::unique_ptr<CData> d(create_data(100));
    auto* image = dynamic_cast<CDataImage*>(d.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->type(), 100);
    EXPECT_TRUE(image->region().is_empty());
    EXPECT_EQ(image->image(), nullptr);
}

TEST_F(ImageDataRequest, SetCopyAndMultiply) {
    CDataImage a;
    Matrix44 t;
    t.set_translation(Vector2(5, 0));
    // Set before the request so that its clearing by set_transform shows. The value 0x12345 is
    // wider than the 16-bit field, which keeps 0x2345.
    a.set_opaque(true);
    a.set_transform(7, true, true, 0x12345, t, rect(0, 0, 4, 4));
    // set_transform has no parameter for this option, so it is set separately; copy_request_from
    // must still carry it.
    a.set_no_blend(2);
    EXPECT_FALSE(a.opaque());  // a new request
    EXPECT_EQ(a.no_smooth(), 0x2345);
    EXPECT_EQ(a.bits_per_sample(), 16);

    CDataImage b;
    b.set_opaque(true);
    b.copy_request_from(a);
    EXPECT_EQ(b.frame(), 7);
    EXPECT_TRUE(b.producer_option());
    EXPECT_TRUE(b.sixteen_bit());
    EXPECT_EQ(b.no_smooth(), 0x2345);
    EXPECT_EQ(b.no_blend(), 2);
    EXPECT_EQ(b.region(), rect(0, 0, 4, 4));
    EXPECT_TRUE(b.opaque());  // not part of the request

    // The request's matrix on the left: the node nearest the source acts first.
    Matrix44 s;
    s.set_scale(Vector2(2, 2));
    b.multiply_matrix(s);
    // (1, 0) is scaled to (2, 0) and then moved by 5 to x = 7. With the matrices multiplied the
    // other way round it would be moved first, giving (1 + 5) * 2 = 12.
    const Vector2 p = project_point(b.transform(), Vector2(1, 0));
    EXPECT_DOUBLE_EQ(p.x, 7);  // scaled, then moved

    // The description is just region and opacity, so c receives these two without a request of its
    // own, and reset_request clears the same two.
    CDataImage c;
    b.copy_description_to(c);
    EXPECT_EQ(c.region(), rect(0, 0, 4, 4));
    EXPECT_TRUE(c.opaque());
    c.reset_request();
    EXPECT_TRUE(c.region().is_empty());
    EXPECT_FALSE(c.opaque());
}

TEST_F(ImageDataRequest, MergeWidensTheRegionAndTracksOpacity) {
    // Each row gives both regions and flags before the merge and what must stand here after it. An
    // empty source changes nothing even when flagged opaque, and an empty receiver takes over the
    // source's flag. In the fourth row the union equals the receiver's region, so a see-through
    // source cannot take the flag away.
    struct Case {
        const char* what;
        BoundIntRect mine;
        bool mine_opaque;
        BoundIntRect theirs;
        bool theirs_opaque;
        BoundIntRect region;
        bool opaque;
    } cases[] = {
        {"empty source", rect(0, 0, 4, 4), true, BoundIntRect(), true, rect(0, 0, 4, 4), true},
        {"empty here", BoundIntRect(), false, rect(1, 1, 3, 3), true, rect(1, 1, 3, 3), true},
        {"opaque source holding all", rect(1, 1, 3, 3), false, rect(0, 0, 4, 4), true, rect(0, 0, 4, 4), true},
        {"source inside keeps the flag", rect(0, 0, 4, 4), true, rect(1, 1, 3, 3), false, rect(0, 0, 4, 4), true},
        {"growing clears the flag", rect(0, 0, 4, 4), true, rect(2, 2, 6, 6), true, rect(0, 0, 6, 6), false},
    };
    // Fresh objects for each row, as a merge changes the receiver and a leftover union would widen
    // the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDataImage here, source;
        here.set_region_and_opacity(c.mine, c.mine_opaque);
        source.set_region_and_opacity(c.theirs, c.theirs_opaque);
        here.merge_request_from(source, nullptr);
        EXPECT_EQ(here.region(), c.region);
        EXPECT_EQ(here.opaque(), c.opaque);
    }
}

TEST_F(ImageDataResult, TakeTargetFillAndPass) {
    CDataImage d;
    d.set_region(rect(2, 3, 6, 5));
    QORPixmap* t = d.target_for_region(QORPixmap::RGBA8);
    ASSERT_NE(t, nullptr);
    // The size comes from the region, 6 - 2 by 5 - 3, and the origin is its lower-left corner
    // negated, so raster position (2, 3) falls on the pixmap's (0, 0).
    EXPECT_EQ(t->width(), 4);
    EXPECT_EQ(t->height(), 2);
    EXPECT_EQ(t->origin().x, -2);
    EXPECT_EQ(t->origin().y, -3);
    // The last byte of the second row: 4 pixels of 4 bytes end at index 15. Zero there shows that
    // a new target starts cleared.
    EXPECT_EQ(t->row(1)[15], 0);
    // A marker byte to tell a kept target from a cleared one. Asking again must not wipe it, or a
    // second drawing into the same target would lose the first.
    t->row(0)[0] = 99;
    EXPECT_EQ(d.target_for_region(QORPixmap::RGBA8), t);  // kept, not cleared
    EXPECT_EQ(t->row(0)[0], 99);

    // Taking moves ownership to the caller, hence the unique_ptr, and sets the origin back to
    // zero, since the pixmap no longer belongs to a region. A second take finds nothing.
    std::unique_ptr<QORPixmap> taken(d.take_image());
    EXPECT_EQ(taken.get(), t);
    EXPECT_EQ(taken->origin().x, 0);
    EXPECT_EQ(taken->origin().y, 0);
    EXPECT_EQ(d.take_image(), nullptr);

    // The region outlives the taken image, so filling makes a new 4 x 2 pixmap. Pixel (3, 1) is
    // its last one, which shows that the fill reaches the end.
    QORPixmap* f = d.fill_region(QORColour(0.0, 1.0, 0.0, 1.0, true), QORPixmap::RGBA16);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->bits_per_sample(), 16);
    EXPECT_EQ(f->get_pixel(3, 1), QORColour(0.0, 1.0, 0.0, 1.0, true));

    // A result drawn elsewhere: the mark travels, the image stays.
    CDataImage drawn_elsewhere, next;
    // With no image of its own, this data gets the mark. Passing it on must not override a
    // receiver that already holds pixels.
    drawn_elsewhere.update_in_place_mark();
    EXPECT_TRUE(drawn_elsewhere.in_place());
    next.set_image(solid(1, 1, 0));
    drawn_elsewhere.pass_result_to(next, nullptr);
    EXPECT_FALSE(next.in_place());  // it holds its own image
    EXPECT_NE(next.image(), nullptr);

    CDataImage after;
    // The pointer itself moves, without a copy, and the giver ends empty, so exactly one of the
    // two owns the pixmap.
    d.pass_result_to(after, nullptr);
    EXPECT_EQ(after.image(), f);
    EXPECT_EQ(d.image(), nullptr);

    // Two ways to drop an image: release_result is checked for the image, clear for the region as
    // well.
    CDataImage holder;
    holder.set_image(solid(2, 2, 1));
    holder.set_region(rect(0, 0, 2, 2));
    holder.release_result();
    EXPECT_EQ(holder.image(), nullptr);
    holder.set_image(solid(2, 2, 1));
    holder.clear();
    EXPECT_EQ(holder.image(), nullptr);
    EXPECT_TRUE(holder.region().is_empty());
}

TEST_F(ImageDataResult, LayerResultsLandAtTheirOffsets) {
    // x 3..8, y 0..8 into x 0..10, y 0..10: 3 columns right, 2 rows down.
    CDataImage merged, layer;
    merged.set_region(rect(0, 0, 10, 10));
    layer.set_region(rect(3, 0, 8, 8));
    layer.set_image(solid(5, 8, 200));
    merged.merge_result_from(layer, nullptr);
    ASSERT_NE(merged.image(), nullptr);
    QORPixmap* m = merged.image();
    // Rows count from the top: the layer's top edge at y = 8 lies 10 - 8 = 2 rows below the
    // union's. It therefore fills columns 3 to 7 and rows 2 to 9. The bytes checked are its first
    // and last columns and the neighbours just outside; the index is the column times 4 bytes.
    EXPECT_EQ(m->row(2)[3 * 4], 200);
    EXPECT_EQ(m->row(1)[3 * 4], 0);
    EXPECT_EQ(m->row(2)[2 * 4], 0);
    EXPECT_EQ(m->row(9)[7 * 4], 200);
    EXPECT_EQ(m->row(9)[8 * 4], 0);
    // Merging uses up the layer's image even when its pixels had to be copied.
    EXPECT_EQ(layer.image(), nullptr);

    // Equal regions: the layer's pixmap itself is adopted.
    CDataImage same, only;
    same.set_region(rect(0, 0, 4, 4));
    only.set_region(rect(0, 0, 4, 4));
    // Kept as a bare pointer just to compare addresses; the data objects own the pixmap.
    QORPixmap* p = solid(4, 4, 9);
    only.set_image(p);
    same.merge_result_from(only, nullptr);
    EXPECT_EQ(same.image(), p);

    // A layered input that already held an image is marked in place; stacked
    // again, it marks the receiver and its image is freed, not leaked.
    CDataImage kept, receiver;
    kept.set_region(rect(0, 0, 4, 4));
    kept.set_image(solid(4, 4, 3));
    // No sources and an empty order, so nothing gets drawn here and the mark can come only from
    // the image that kept already holds.
    OpInput no_sources(nullptr, 0, 100, false);
    IntBuffer order;
    kept.generate_merged_in_order(no_sources, nullptr, order);
    EXPECT_TRUE(kept.in_place());
    receiver.set_region(rect(0, 0, 4, 4));
    receiver.merge_result_from(kept, nullptr);
    // The mark says that the pixels are already where they belong, so the receiver gets no pixmap,
    // even though the regions are equal and adoption would otherwise apply.
    EXPECT_TRUE(receiver.in_place());
    EXPECT_EQ(receiver.image(), nullptr);
    EXPECT_EQ(kept.image(), nullptr);
}

// A graph with two flat sources on the one input of a layering node. Each test case builds its
// own, so that the drawing counts start at 0.
struct Stack {
    Stack() {
        g.stop_type_checking();
        top = imagetest::add_node<FlatSource>(g);
        bottom = imagetest::add_node<FlatSource>(g);
        out = imagetest::add_node<Layers>(g);
        imagetest::connect(g, top, out);  // source 0: on top
        imagetest::connect(g, bottom, out);
        // The top source keeps its default red, so a pixel's colour tells which layer it came
        // from.
        bottom->colour = QORColour(0.0, 0.0, 1.0, 1.0, true);
        g.set_output_node(out);
    }
    // The result of the layering node for the region.
    std::unique_ptr<QORPixmap> render(const BoundIntRect& region) {
        CNodeEvaluation e(100, out, 0);
        auto* d = dynamic_cast<CDataImage*>(e.result_data());
        if (d == nullptr) return nullptr;
        // The request goes on the root's data before prepare, because the sources cut their
        // regions out of it and pruning compares those regions. generate comes last, once the
        // pruned requests are settled.
        d->set_transform(1, false, false, 0, Matrix44(), region);
        e.prepare();
        e.generate(nullptr);
        // Taken out while the evaluation is still alive, so that the pixels outlast it.
        return std::unique_ptr<QORPixmap>(d->take_image());
    }
    CNodeGraph g;
    FlatSource* top;
    FlatSource* bottom;
    Layers* out;
};

TEST_F(ImageDataLayers, AnOpaqueCoverPrunesWhatLiesBelow) {
    Stack s;
    // Both sources cover 0..10 by default and the top one is opaque, so its region equals the
    // whole union. The bottom's request is emptied and its operation returns before drawing, which
    // leaves its count at 0.
    std::unique_ptr<QORPixmap> result = s.render(rect(0, 0, 10, 10));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(s.top->drawings, 1);
    EXPECT_EQ(s.bottom->drawings, 0);
    // last_drawn is a bare pointer that stays good only as long as result holds the pixmap. Equal
    // addresses prove that the single layer was handed through.
    EXPECT_EQ(result.get(), s.top->last_drawn);  // adopted, not copied
    EXPECT_EQ(result->get_pixel(5, 5), QORColour(1.0, 0.0, 0.0, 1.0, true));
}

TEST_F(ImageDataLayers, PartialOrSeeThroughLayersPruneNothing) {
    // Each row breaks one of the two conditions for pruning. The first top spans 5 of 10 columns,
    // so its region differs from the union; the second spans everything but is not flagged opaque.
    struct Case {
        const char* what;
        IntRect top_covers;
        bool top_opaque;
    } cases[] = {
        {"opaque top over part", IntRect(IntVector2(0, 0), 5, 10), true},
        {"see-through top over all", IntRect(IntVector2(0, 0), 10, 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stack s;
        s.top->covers = c.top_covers;
        s.top->opaque = c.top_opaque;
        // Half red at half alpha, already multiplied. Pruning goes by the node's flag and region,
        // never by the pixels, so this colour can serve both rows and lets the blue show through.
        s.top->colour = QORColour(0.5, 0.0, 0.0, 0.5, true);
        std::unique_ptr<QORPixmap> result = s.render(rect(0, 0, 10, 10));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(s.top->drawings, 1);
        EXPECT_EQ(s.bottom->drawings, 1);
        // Top over bottom where both are, bottom alone elsewhere.
        const unsigned char* left = result->pixel_address(1, 5);
        // Pixel (1, 5) lies under both layers. Red is 0.5 * 255 = 127.5, blue is what half alpha
        // lets through, 0.5 * 255 again, and the alphas add up to full. Rounding may go either
        // way, hence the tolerance of 1.
        EXPECT_NEAR(left[0], 128, 1);
        EXPECT_NEAR(left[2], 128, 1);
        EXPECT_EQ(left[3], 255);
    }
}

// A 640 x 480 mipmap whose level k is grey 20 k (opaque), so a drawing shows
// which levels it read.
class MarkedLevels : public LevelOperation {
public:
    QORPixmap* transform(QORPixmap* level) override {
        QORPixmap* p = new QORPixmap(level->width(), level->height(), QORPixmap::RGBA8);
        // Counts its own calls, so the grey is right only if the levels arrive in order from 0,
        // and an object can mark just one mipmap. Level 2 gets 40; the value fits a byte up to
        // level 12.
        const int v = 20 * k_++;
        for (int y = 0; y < p->height(); ++y)
            for (int x = 0; x < p->width(); ++x) {
                unsigned char* q = p->pixel_address(x, y);
                q[0] = q[1] = q[2] = static_cast<unsigned char>(v);
                q[3] = 255;
            }
        return p;
    }
    bool skip() override { return false; }

private:
    int k_ = 0;
};

std::unique_ptr<PixmapMipmap> marked_mipmap() {
    auto m = std::make_unique<PixmapMipmap>(solid(640, 480, 0), true);
    // Asks for every level first, so that all exist when marking starts. A level made afterwards
    // would be reduced from a marked one and carry its grey.
    for (int k = 0; k < m->level_count(); ++k) m->level(k);
    MarkedLevels mark;
    m->apply_to_levels(mark);
    return m;
}

// The corners of a w x h quad at the target's lower-left corner.
void quad(double w, double h, Vector2 c[4]) {
    // The order is top left, top right, bottom right, bottom left, with y pointing up.
    // render_mipmap expects this order, and MipSourceOp fills its corners the same way.
    c[0] = Vector2(0, h);
    c[1] = Vector2(w, h);
    c[2] = Vector2(w, 0);
    c[3] = Vector2(0, 0);
}

TEST_F(ImageDataResult, RenderMipmapPicksAndBlendsLevels) {
    ScopedDefault trilinear("*.UseTrilinearInterpolation", "1");
    ScopedDefault layer("*.Use2.1RenderingLayer", "0");
    // Drops settings read earlier, so that the two values set above take effect.
    PixmapMipmap::forget_settings();
    std::unique_ptr<PixmapMipmap> m = marked_mipmap();
    // Level 1 is 320 wide and level 2 is 160. A width of 160 fits level 2 exactly; 200 lies (200 -
    // 160) / (320 - 160) = 0.25 of the way to level 1, which gives grey 35. Without smoothing
    // there is no blend and level 2 remains. The last row shrinks the two sides by very different
    // amounts.
    struct Case {
        const char* what;
        double w, h;
        int no_smooth;
        double grey;
    } cases[] = {
        {"160 x 120: level 2 alone", 160, 120, 0, 40},
        {"200 x 150: a quarter of level 1", 200, 150, 0, 0.75 * 40 + 0.25 * 20},
        {"200 x 150 unsmoothed: level 2", 200, 150, 1, 40},
        {"600 x 100: level 1 alone", 600, 100, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDataImage d;
        d.set_transform(1, false, false, c.no_smooth, Matrix44(), rect(0, 0, 700, 200));
        QORPixmap* t = d.target_for_region(QORPixmap::RGBA8);
        ASSERT_NE(t, nullptr);
        Vector2 corners[4];
        quad(c.w, c.h, corners);
        d.render_mipmap(*m, corners, t);
        EXPECT_FALSE(d.in_place());  // drawn into its own image
        // Row 0 is the raster's top; the quad fills the bottom-left.
        const unsigned char* p = t->pixel_address(static_cast<int>(c.w / 2), 200 - static_cast<int>(c.h / 2));
        // For 160 x 120 this is pixel (80, 140), the middle of the quad and far from its edges, so
        // nothing but the chosen levels affects the grey.
        EXPECT_NEAR(p[0], c.grey, 1.0);
        EXPECT_EQ(p[3], 255);
    }
    // Forgets once more, because the scoped values end with this test and must not linger in the
    // next.
    PixmapMipmap::forget_settings();
}

// Blending two levels gives, over the whole target, the mix of the two levels
// each drawn alone into the full target, laid over what was there.
TEST_F(ImageDataResult, BlendedRenderingEqualsMixingTwoFullDrawings) {
    ScopedDefault trilinear("*.UseTrilinearInterpolation", "1");
    ScopedDefault layer("*.Use2.1RenderingLayer", "0");
    PixmapMipmap::forget_settings();
    // Colours are multiplied by alpha and so never exceed it. At x = 10, alpha is 148 and red 40 *
    // 148 / 255 = 23. Varying alpha is needed here, since blending the levels first and laying
    // each over the target in turn differ only where pixels are see-through.
    auto* level0 = new QORPixmap(64, 48, QORPixmap::RGBA8);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            unsigned char* q = level0->pixel_address(x, y);
            const int a = 128 + (x * 2) % 128;
            q[0] = static_cast<unsigned char>((x * 4) * a / 255);
            q[1] = static_cast<unsigned char>((y * 5) * a / 255);
            q[2] = 0;
            q[3] = static_cast<unsigned char>(a);
        }
    PixmapMipmap m(level0, true);
    // A turned 20 x 15 quad (level 2 at 16 x 12, a = 0.25) away from the corner
    // of an 80 x 60 target holding grey.
    const double c = std::cos(0.3), sn = std::sin(0.3);
    // Turns a point by 0.3 radians about (40, 30), the middle of the target. The tilt gives edges
    // that cross pixels, where a blend restricted to part of the target would most easily go
    // wrong.
    auto at = [&](double x, double y) { return Vector2(40 + c * x - sn * y, 30 + sn * x + c * y); };
    const Vector2 corners[4] = {at(-10, 7.5), at(10, 7.5), at(10, -7.5), at(-10, -7.5)};
    QORPixmap* fine = m.pixmap_for_size(40, 30);
    QORPixmap* coarse = m.pixmap_for_size(20, 15);
    // The expected image is built from these two levels, so their widths are pinned first: (20 -
    // 16) / (32 - 16) is the 0.25 used in the mix below.
    ASSERT_EQ(coarse->width(), 16);
    ASSERT_EQ(fine->width(), 32);

    CDataImage d;
    d.set_transform(1, false, false, 0, Matrix44(), rect(0, 0, 80, 60));
    QORPixmap* t = d.target_for_region(QORPixmap::RGBA8);
    // Every byte is 60, alpha included, so the old contents show through and the test sees how the
    // result is laid over them.
    std::memset(t->data(), 60, t->data_size());
    d.render_mipmap(m, corners, t);

    QORPixmap expected(80, 60, QORPixmap::RGBA8), s(80, 60, QORPixmap::RGBA8), r(80, 60, QORPixmap::RGBA8);
    std::memset(expected.data(), 60, expected.data_size());
    std::memset(s.data(), 0, s.data_size());
    std::memset(r.data(), 0, r.data_size());
    // Draws each level alone into a cleared pixmap of the full target size. Three corners are
    // enough, lower left, upper left and upper right, because the quad is a parallelogram.
    for (auto [level, into] : {std::pair{fine, &s}, std::pair{coarse, &r}}) {
        PixmapDGImage target(into);
        target.set_flag(true);
        PixmapDGImage from(level);
        from.compositeAffine(corners[3].x, corners[3].y, corners[0].x, corners[0].y, corners[1].x, corners[1].y,
                             target.bitmap());
    }
    // Changes r in place to a quarter of the fine drawing and three quarters of the coarse one.
    // The mix is laid over the grey just once, afterwards.
    PixOpMix mix(0.25, &s);
    mix.apply_in_place(&r);
    {
        PixmapDGImage mixed(&r);
        PixmapDGImage target(&expected);
        mixed.compositeIn(0, 0, 80, 60, target.bitmap());
    }
    // Compared byte for byte with no tolerance, so the order of the rounding steps must match too.
    EXPECT_EQ(std::memcmp(t->data(), expected.data(), expected.data_size()), 0);
    // Guards against an empty success: had neither side drawn anything, both would still hold 60
    // and compare equal.
    EXPECT_NE(t->pixel_address(40, 30)[3], 60);  // something was drawn
    PixmapMipmap::forget_settings();
}

TEST_F(ImageDataResult, RenderMipmapMatchesTheEngineDrawing) {
    // Level 0 of a patterned image, at 1:1 and through a 2x enlargement.
    auto* source = new QORPixmap(16, 12, QORPixmap::RGBA8);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            unsigned char* q = source->pixel_address(x, y);
            // The largest values are 15 * 15 = 225, 11 * 20 = 220 and 15 * 8 = 120, so nothing
            // wraps. No two pixels are alike, and a shifted or mirrored drawing would show.
            q[0] = static_cast<unsigned char>(x * 15);
            q[1] = static_cast<unsigned char>(y * 20);
            q[2] = static_cast<unsigned char>((x ^ y) * 8);
            q[3] = 255;
        }
    PixmapMipmap m(source, true);
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const int w = static_cast<int>(16 * scale), h = static_cast<int>(12 * scale);
        CDataImage d;
        d.set_transform(1, false, false, 0, Matrix44(), rect(0, 0, w, h));
        Vector2 corners[4];
        quad(w, h, corners);
        // This form makes the target itself from the region, so no target_for_region call comes
        // first.
        d.render_mipmap_into_new(m, corners);
        ASSERT_NE(d.image(), nullptr);

        QORPixmap direct(w, h, QORPixmap::RGBA8);
        std::memset(direct.data(), 0, direct.data_size());
        {
            PixmapDGImage target(&direct);
            target.set_flag(true);
            PixmapDGImage from(source);
            from.compositeAffine(0, 0, 0, h, w, h, target.bitmap());
        }
        // The sizes must agree before memcmp reads that many bytes from both.
        ASSERT_EQ(d.image()->data_size(), direct.data_size());
        EXPECT_EQ(std::memcmp(d.image()->data(), direct.data(), direct.data_size()), 0);
        // At 1:1 the result must also equal the source, which a mistake shared by both drawings
        // could not satisfy.
        if (scale == 1.0) {
            EXPECT_EQ(std::memcmp(d.image()->data(), source->data(), direct.data_size()), 0);
        }
    }
}

// A target left unset ends as a cleared one would, whatever it held before:
// copied where the level lands whole on integer pixels, drawn elsewhere.
TEST_F(ImageDataResult, UnsetTargetEndsAsAClearedOne) {
    ScopedDefault layer("*.Use2.1RenderingLayer", "0");
    PixmapMipmap::forget_settings();
    auto* source = new QORPixmap(20, 14, QORPixmap::RGBA8);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 20; ++x) {
            unsigned char* q = source->pixel_address(x, y);
            // Alpha runs through many values, fully transparent at (0, 0), and wraps past 255: 19
            // * 13 + 13 * 7 = 338 becomes 82. See-through pixels matter, as old bytes would shine
            // through if the level were blended rather than copied. The colours stay at or below
            // alpha.
            const int a = (x * 13 + y * 7) % 256;
            q[0] = static_cast<unsigned char>(a * x / 20);
            q[1] = static_cast<unsigned char>(a * y / 14);
            q[2] = static_cast<unsigned char>(a / 3);
            q[3] = static_cast<unsigned char>(a);
        }
    PixmapMipmap m(source, true);
    // The level is 20 x 14 and the target 32 x 24. The first four rows are 1:1 on whole pixels;
    // two of them are clipped, for example -6..14 to 0..14, and one misses the target, which must
    // still end cleared. The rest need a real drawing: a half-pixel offset, an enlargement by 1.5
    // and a reduction by 2.
    struct Case {
        const char* what;
        double x, y, w, h;
        int no_smooth;
    } cases[] = {
        {"whole pixels inside", 5, 3, 20, 14, 0},
        {"whole pixels off the left and bottom", -6, -4, 20, 14, 0},
        {"whole pixels off the right and top", 24, 15, 20, 14, 1},
        {"wholly outside", 40, 3, 20, 14, 0},
        {"half a pixel over", 5.5, 3, 20, 14, 0},
        {"enlarged", 2, 1, 30, 21, 0},
        {"reduced to level 1", 3, 2, 10, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vector2 corners[4] = {Vector2(c.x, c.y + c.h), Vector2(c.x + c.w, c.y + c.h), Vector2(c.x + c.w, c.y),
                                    Vector2(c.x, c.y)};
        CDataImage cleared, unset;
        cleared.set_transform(1, false, false, c.no_smooth, Matrix44(), rect(0, 0, 32, 24));
        unset.set_transform(1, false, false, c.no_smooth, Matrix44(), rect(0, 0, 32, 24));
        QORPixmap* expected = cleared.target_for_region(QORPixmap::RGBA8);
        // The false argument leaves the new target uncleared. The caller must then pass true to
        // render_mipmap, as below, so that pixels outside the quad get cleared as well.
        QORPixmap* got = unset.target_for_region(QORPixmap::RGBA8, false);
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(got, nullptr);
        // Gives the buffer known nonzero contents, so a byte that the drawing misses differs from
        // the cleared case instead of matching by luck.
        std::memset(got->data(), 0xA7, got->data_size());  // what a reused buffer might hold
        cleared.render_mipmap(m, corners, expected);
        unset.render_mipmap(m, corners, got, true);
        EXPECT_EQ(std::memcmp(got->data(), expected->data(), expected->data_size()), 0);
    }
    PixmapMipmap::forget_settings();
}

// The main road: an image file, its mipmap drawn by a source through the
// request, handed on by a pass-through root, taken and written to a file.
TEST_F(ImageDataResult, FileToMipmapToResultToFile) {
    TempFolder dir;
    const std::string in_path = dir.file("in.tif"), out_path = dir.file("out.tif");
    {
        // Opaque and different at every pixel, with values up to 220 and 210, so that a swapped
        // row or column shows. The block ends the pixmap once it is written, and what follows has
        // to come from the file.
        QORPixmap p(12, 8, QORPixmap::RGBA8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                unsigned char* q = p.pixel_address(x, y);
                q[0] = static_cast<unsigned char>(20 * x);
                q[1] = static_cast<unsigned char>(30 * y);
                q[2] = 7;
                q[3] = 255;
            }
        ASSERT_TRUE(p.write_file(in_path.c_str(), 0, 0, 0));
    }
    PixmapMipmap m(QORString(in_path.c_str()), nullptr, nullptr, 0, false, false, false);
    // Loads level 0 up front, since the comparisons below read its bytes directly.
    ASSERT_TRUE(m.level(0)->ensure_loaded());
    const QORRectangle e = m.extent();

    CNodeGraph g;
    g.stop_type_checking();
    auto* source = imagetest::add_node<MipSource>(g);
    auto* out = imagetest::add_node<Layers>(g);
    imagetest::connect(g, source, out);
    // The node keeps a bare pointer. The mipmap is declared before the graph and so outlives it.
    source->mipmap = &m;
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        // Scene to raster: the image's lower-left corner to (0, 0), one pixel per pixel times the scale.
        Matrix44 to_raster;
        // The extent is in scene units, which need not be pixels, so dividing by it makes the
        // image 12 * scale pixels wide and 8 * scale high.
        to_raster.set_scale(Vector2(scale * 12 / e.width(), scale * 8 / e.height()));
        Matrix44 shift;
        shift.set_translation(Vector2(-e.min_x(), -e.min_y()));
        const int w = static_cast<int>(12 * scale), h = static_cast<int>(8 * scale);
        CNodeEvaluation ev(100, out, 0);
        auto* d = dynamic_cast<CDataImage*>(ev.result_data());
        ASSERT_NE(d, nullptr);
        // The shift acts first and brings the lower-left corner to the origin, where scaling
        // leaves it. The other way round, a corner at -6 scaled by 2 would go to -12 and then,
        // moved by 6, end at -6 instead of 0.
        d->set_transform(1, false, false, 0, multiply(to_raster, shift), rect(0, 0, w, h));
        ev.prepare();
        ev.generate(nullptr);
        std::unique_ptr<QORPixmap> result(d->take_image());
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(result->width(), w);
        ASSERT_TRUE(result->write_file(out_path.c_str(), 0, 0, 0));
        // Read back into a new pixmap, so the comparison covers writing and reading as well as the
        // drawing.
        QORPixmap back{QORString(out_path.c_str())};
        ASSERT_TRUE(back.ensure_loaded());

        QORPixmap direct(w, h, QORPixmap::RGBA8);
        std::memset(direct.data(), 0, direct.data_size());
        {
            PixmapDGImage target(&direct);
            target.set_flag(true);
            PixmapDGImage from(m.level(0));
            from.compositeAffine(0, 0, 0, h, w, h, target.bitmap());
        }
        ASSERT_EQ(back.data_size(), direct.data_size());
        EXPECT_EQ(std::memcmp(back.data(), direct.data(), direct.data_size()), 0);
        // At scale 1 the whole road must give back the input bytes unchanged.
        if (scale == 1.0) {
            EXPECT_EQ(std::memcmp(back.data(), m.level(0)->data(), direct.data_size()), 0);
        }
    }
}

}  // namespace
