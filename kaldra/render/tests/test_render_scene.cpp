// The scene render driver: a scene built through the API (sources under
// transform and camera nodes) rendered to pixmaps whose size, type, pixels,
// background, letterbox bars and stamp are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AffineTestSupport.h"
#include "CNodeAffineNodes.h"
#include "CNodeCamera.h"
#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "CoverSheet.h"
#include "ImageDataTestNodes.h"
#include "PixmapMipmap.h"
#include "ProgressMonitor.h"
#include "QORCamera.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "RenderScene.h"
#include "StreamRoundTrip.h"

// A source handing over an RGB image of its own (no alpha) covering the given
// bounds, so that the driver's no-copy path can be seen.
class RgbSource : public CNode {
    CNODE_DECLARE_CLASS(RgbSource)
public:
    RgbSource() = default;
    explicit RgbSource(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "rgb"; }
    CNodeOp* make_op(int) override;

    // In output pixels with y upward, like the bounds the driver places an image by.
    IntRect bounds{IntVector2(0, 0), 8, 8};
    // The pixmap of the latest render, kept for comparing addresses. It belongs to whoever took it
    // from the data, so it may be gone by the time a test looks and must not be dereferenced.
    QORPixmap* made = nullptr;
};

namespace {

// Announces its region in init_data and makes the image in generate_data, both from the node's
// bounds, so a test can alter the bounds between renders of one driver.
class RgbSourceOp : public CNodeOp {
public:
    explicit RgbSourceOp(RgbSource* n) : CNodeOp(n), node_(n) {}
    void init_data(ProgressMonitor*) override {
        if (auto* d = dynamic_cast<CDataImage*>(own_data())) d->set_region_and_opacity(BoundIntRect(node_->bounds), true);
    }
    void generate_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr) return;
        // RGB8 has no alpha, one of the two conditions for render_prepared to return an image
        // uncopied; the other is bounds that match the frame exactly.
        auto* p = new QORPixmap(node_->bounds.width(), node_->bounds.height(), QORPixmap::RGB8);
        p->set_colour(QORColour(0.0, 0.0, 1.0));
        node_->made = p;
        d->set_image(p);
    }

private:
    RgbSource* node_;
};

// Leaves a 0 in the result for the caller and ignores the graph; putting the node into one is a
// separate step, as in add().
template <class T>
CNode* factory(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new T;
}

}  // namespace

CNodeOp* RgbSource::make_op(int) { return new RgbSourceOp(this); }
CNODE_DEFINE_CLASS_COMMON(RgbSource, "CNode", -1, "Rgb", 30, false, 0, 1, 100, &factory<RgbSource>)

namespace {

using imagetest::FlatSource;
using imagetest::MipSource;

// Asks to stop at every poll, so render_prepared generates the image and then gives null instead
// of a frame.
class Stop : public ProgressMonitor {
public:
    bool poll(int) override { return true; }
};

// The pixel's samples, 8 bits each.
std::vector<int> samples(const QORPixmap& p, int x, int y) {
    // Takes one byte per sample, so it suits 8-bit pixmaps; the 16-bit test reads its pixels
    // through a lambda of its own.
    const unsigned char* q = p.pixel_address(x, y);
    return std::vector<int>(q, q + p.samples_per_pixel());
}
// Compares every sample, so in a pixmap with alpha the alpha has to be zero too.
bool is_zero(const QORPixmap& p, int x, int y) { return samples(p, x, y) == std::vector<int>(p.samples_per_pixel(), 0); }

class RenderSceneTest : public testing::Test {
protected:
    void SetUp() override {
        install_affine_for_tests();
        scene.graph()->stop_type_checking();
        set_camera_ratio(4.0 / 3.0);
    }
    // Call it before building a RenderScene, because the driver decides how to fit the output in
    // its constructor.
    void set_camera_ratio(double r) { scene.cover_sheet()->set_camera_ratio(r); }

    // Makes the node through its class descriptor, then adds it to the fixture's graph. T has to
    // be a node class whose descriptor is a CNodeDescriptor.
    template <class T>
    T* add() {
        unsigned char result = 1;
        auto* d = dynamic_cast<CNodeDescriptor*>(T::descriptor());
        auto* n = static_cast<T*>(d->make_node(nullptr, &result));
        n->add_to_graph(scene.graph());
        return n;
    }
    void wire(CNode* from, CNode* to) { imagetest::connect(*scene.graph(), from, to); }
    // A flat opaque white source over the whole of a w x h output, under the
    // camera, which is the graph's output.
    FlatSource* white_over_camera(int w, int h) {
        // The covered area is in output pixels, not scene units, so a test can predict the result
        // without the view. The node is returned for tests that change its area or colour
        // afterwards.
        auto* flat = imagetest::add_node<FlatSource>(*scene.graph());
        flat->covers = IntRect(IntVector2(0, 0), w, h);
        flat->colour = QORColour(1.0, 1.0, 1.0, 1.0, true);
        auto* camera = add<CNodeCamera>();
        wire(flat, camera);
        scene.graph()->set_output_node(camera);
        return flat;
    }
    std::unique_ptr<QORPixmap> render(RenderScene& r, int frame = 1, ProgressMonitor* progress = nullptr) {
        // Set before each render because preparing the frame reads the view; a driver that has not
        // been given one would render through its initial matrix.
        r.set_field_view();
        return std::unique_ptr<QORPixmap>(r.render_frame(frame, progress, 1));
    }

    QORScene scene;
};

TEST_F(RenderSceneTest, ASourceLandsWhereItsTransformsAndTheCameraPutIt) {
    // 40 x 20 scene units of opaque red from the scene origin; at 720 x 540 with
    // a 4:3 camera one unit is one pixel and the origin is pixel (360, 270), y up.
    auto* red = new QORPixmap(40, 20, QORPixmap::RGBA8);
    red->set_colour(QORColour(1.0, 0.0, 0.0));
    // Declared before the driver, so the driver and the frame it keeps are destroyed first, while
    // the mipmap the source points to still exists.
    PixmapMipmap mipmap(red, true);
    auto* source = imagetest::add_node<MipSource>(*scene.graph());
    source->mipmap = &mipmap;
    auto* move = add<CNodeTranslate>();
    auto* camera = add<CNodeCamera>();
    wire(source, move);
    wire(move, camera);
    scene.graph()->set_output_node(camera);
    // Keyed at frames 2 and 3 alike, so the third case keeps the move and differs from the second
    // by the camera size alone. Frame 1 lies before the first key and is expected unmoved.
    key(move->move_track(), 2, 100, -50);
    key(move->move_track(), 3, 100, -50);
    key(camera->size_track(), 3, 360);  // twice as close

    struct Case {
        const char* what;
        int frame;
        // Frame 2 moves by 100, -50: left is 360 + 100 and the bottom, with y upward, is 270 + 50
        // = 320. Frame 3 doubles everything about the centre: left is 360 + 200, the bottom 270 +
        // 100 = 370, and the size 80 x 40.
        int left, top, right, bottom;  // the red rectangle, in pixels from the top-left
    } cases[] = {
        {"at the origin", 1, 360, 250, 400, 270},
        {"moved", 2, 460, 300, 500, 320},
        {"moved, the camera closer", 3, 560, 330, 640, 370},
    };
    // One driver renders all three frames, so each render after the first runs while the frame
    // before it is still kept.
    RenderScene r(&scene, 720, 540, 1.0, 0, 0, 8, 0, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QORPixmap> p = render(r, c.frame);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->width(), 720);
        EXPECT_EQ(p->height(), 540);
        EXPECT_EQ(p->type(), QORPixmap::RGB8);
        const std::vector<int> red_pixel = {255, 0, 0}, black = {0, 0, 0};
        // The probes stand two or three pixels to either side of each edge, so a blended pixel on
        // the edge itself does not matter, while a shift of a few pixels or a flipped y fails.
        EXPECT_EQ(samples(*p, c.left + 2, c.top + 2), red_pixel);
        EXPECT_EQ(samples(*p, c.right - 3, c.bottom - 3), red_pixel);
        EXPECT_EQ(samples(*p, c.left - 3, c.top + 2), black);
        EXPECT_EQ(samples(*p, c.right + 2, c.bottom - 3), black);
        EXPECT_EQ(samples(*p, c.left + 2, c.top - 3), black);
        EXPECT_EQ(samples(*p, c.left + 2, c.bottom + 2), black);
    }
}

TEST_F(RenderSceneTest, EightBitLevelsKeepTheirValuesInASixteenBitFrame) {
    // An 8-bit level moved off the frame's corner, so that its image is placed
    // on the background; 16-bit frames show each value x 257.
    auto* level = new QORPixmap(40, 20, QORPixmap::RGBA8);
    // Three different levels, so swapped channels would show as well as a wrong scale. 200 x 257 =
    // 51400, 100 x 257 = 25700 and 50 x 257 = 12850.
    level->set_colour(QORColour(200 / 255.0, 100 / 255.0, 50 / 255.0));
    PixmapMipmap mipmap(level, true);
    auto* source = imagetest::add_node<MipSource>(*scene.graph());
    source->mipmap = &mipmap;
    auto* camera = add<CNodeCamera>();
    wire(source, camera);
    scene.graph()->set_output_node(camera);
    struct Case {
        const char* what;
        int bits;
        bool keep_alpha;
        uint32_t type;
        std::vector<int> level, background;
    } cases[] = {
        {"8 bits", 8, false, QORPixmap::RGB8, {200, 100, 50}, {0, 0, 255}},
        {"16 bits", 16, false, QORPixmap::RGB16, {51400, 25700, 12850}, {0, 0, 65535}},
        {"16 bits with alpha", 16, true, QORPixmap::RGBA16, {51400, 25700, 12850, 65535}, {0, 0, 65535, 65535}},
    };
    // background_under turns down 16-bit frames and frames that keep alpha, so the last two cases
    // go through background_frame and composite.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderScene r(&scene, 720, 540, 1.0, 0, 0, c.bits, 0, false);
        r.set_background(QORColour(0.0, 0.0, 1.0));
        r.set_keep_alpha(c.keep_alpha);
        std::unique_ptr<QORPixmap> p = render(r);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->type(), c.type);
        // Reads two bytes per sample for 16-bit frames, where samples() would return the first
        // bytes of the pixel instead of its values.
        auto at = [&](int x, int y) {
            std::vector<int> v;
            for (unsigned s = 0; s < p->samples_per_pixel(); ++s)
                v.push_back(c.bits == 16 ? reinterpret_cast<const uint16_t*>(p->pixel_address(x, y))[s]
                                         : p->pixel_address(x, y)[s]);
            return v;
        };
        EXPECT_EQ(at(362, 252), c.level);  // the level spans 360..400 x 250..270
        EXPECT_EQ(at(397, 267), c.level);
        // Just left of the level and just below it, where the blue background has to show at full
        // scale for the depth.
        EXPECT_EQ(at(357, 260), c.background);
        EXPECT_EQ(at(380, 273), c.background);
    }
}

TEST_F(RenderSceneTest, BarsAreClearedWhereTheOutputShapeDiffersFromTheCamera) {
    struct Case {
        const char* what;
        int w, h;
        double camera;
        int side, rows;  // bar widths and heights expected
    } cases[] = {
        {"same shape", 640, 360, 16.0 / 9.0, 0, 0},
        {"taller output", 640, 480, 16.0 / 9.0, 0, 60},
        {"wider output", 800, 480, 4.0 / 3.0, 80, 0},
    };
    // Each case gets a scene of its own with its own camera ratio, and the source is the output
    // node itself, with no camera node between.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QORScene fresh;
        fresh.graph()->stop_type_checking();
        fresh.cover_sheet()->set_camera_ratio(c.camera);
        auto* flat = imagetest::add_node<FlatSource>(*fresh.graph());
        flat->covers = IntRect(IntVector2(0, 0), c.w, c.h);
        flat->colour = QORColour(1.0, 1.0, 1.0, 1.0, true);
        fresh.graph()->set_output_node(flat);
        RenderScene r(&fresh, c.w, c.h, 1.0, 0, 0, 8, 0, false);
        // Of the three cases just the wider output is fitted by height. 800 x 480 gives 1.667
        // against 1.333, and its picture is 480 x 4 / 3 = 640 wide, which leaves 80 on each side.
        EXPECT_EQ(r.fit_height(), c.side > 0);
        std::unique_ptr<QORPixmap> p = render(r);
        ASSERT_NE(p, nullptr);
        const std::vector<int> white = {255, 255, 255};
        // Samples both sides of every bar edge. With bars of 60 in 480 rows, row 59 is bar and 60
        // picture, then 419 is picture and 420 bar.
        for (int y : {0, c.rows - 1, c.rows, c.h / 2, c.h - c.rows - 1, c.h - c.rows, c.h - 1}) {
            for (int x : {0, c.side - 1, c.side, c.w / 2, c.w - c.side - 1, c.w - c.side, c.w - 1}) {
                // With a bar size of 0, c.rows - 1 is -1 and c.h - c.rows is c.h, so the list
                // holds positions outside the frame; these are passed over.
                if (x < 0 || y < 0 || x >= c.w || y >= c.h) continue;
                const bool bar = x < c.side || x >= c.w - c.side || y < c.rows || y >= c.h - c.rows;
                SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
                if (bar) {
                    EXPECT_TRUE(is_zero(*p, x, y));
                } else {
                    EXPECT_EQ(samples(*p, x, y), white);
                }
            }
        }
        // With no letterbox nothing is cleared and the output is fitted by width.
        RenderScene open(&fresh, c.w, c.h, 1.0, 0, 0, 8, 0, true);
        EXPECT_FALSE(open.fit_height());
        std::unique_ptr<QORPixmap> q = render(open);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(samples(*q, 0, 0), white);
        EXPECT_EQ(samples(*q, c.w - 1, c.h - 1), white);
    }
}

TEST_F(RenderSceneTest, NoImageGivesAFullBackgroundFrameOfTheRightType) {
    auto* flat = white_over_camera(10, 10);
    // The frame is 72 x 54, so nothing of the source is left to place and render_prepared falls
    // back to background_frame. That shape is the camera's 4:3, so no bars are cut into the
    // background either.
    flat->covers = IntRect(IntVector2(2000, 2000), 10, 10);  // outside the frame: nothing drawn
    struct Case {
        const char* what;
        QORColour background;
        bool keep_alpha;
        int bits;
        uint32_t type;
    } cases[] = {
        {"opaque", QORColour(0.0, 0.5, 1.0), false, 8, QORPixmap::RGB8},
        {"nearly opaque", QORColour(0.0, 0.5, 1.0, 0.99, false), false, 8, QORPixmap::RGBA8},
        {"opaque, alpha kept", QORColour(0.0, 0.5, 1.0), true, 8, QORPixmap::RGBA8},
        {"opaque, 16 bits", QORColour(0.0, 0.5, 1.0), false, 16, QORPixmap::RGB16},
        {"clear, 16 bits", QORColour(0.0, 0.0, 0.0, 0.0, false), false, 16, QORPixmap::RGBA16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderScene r(&scene, 72, 54, 1.0, 0, 0, c.bits, 0, false);
        r.set_background(c.background);
        r.set_keep_alpha(c.keep_alpha);
        std::unique_ptr<QORPixmap> p = render(r);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->type(), c.type);
        EXPECT_EQ(p->width(), 72);
        EXPECT_EQ(p->height(), 54);
        for (int y : {0, 27, 53})
            for (int x : {0, 36, 71}) {
                const QORColour got = p->get_pixel(x, y);
                // A frame without alpha has to read as fully opaque. The tolerance is one 8-bit
                // step, since 0.99 cannot be stored exactly: 252 / 255 is 0.988.
                EXPECT_NEAR(got.alpha(), p->has_alpha() ? c.background.alpha() : 1.0, 1.0 / 255);
                EXPECT_NEAR(got.green(), QORColour(c.background, true).green(), 0.01);
            }
    }
    // The default background is opaque black.
    RenderScene r(&scene, 72, 54, 1.0, 0, 0, 8, 0, false);
    std::unique_ptr<QORPixmap> p = render(r);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(samples(*p, 36, 27), (std::vector<int>{0, 0, 0}));
}

TEST_F(RenderSceneTest, APartialImageIsPlacedOnTheBackgroundByItsBounds) {
    auto* flat = white_over_camera(10, 10);
    // With y upward in a 54-high frame the image fills rows 54 - 35 = 19 to 54 - 31 = 23.
    flat->covers = IntRect(IntVector2(20, 30), 10, 5);  // x 20..30, y up 30..35
    RenderScene r(&scene, 72, 54, 1.0, 0, 0, 8, 0, false);
    r.set_background(QORColour(0.0, 0.0, 1.0));
    std::unique_ptr<QORPixmap> p = render(r);
    ASSERT_NE(p, nullptr);
    const std::vector<int> white = {255, 255, 255}, blue = {0, 0, 255};
    EXPECT_EQ(samples(*p, 20, 54 - 35), white);  // top-left of the image
    EXPECT_EQ(samples(*p, 29, 54 - 31), white);
    // One pixel beyond each side: column 19, column 30, row 18 and row 24. An offset wrong by one
    // in either direction turns one of the probes white.
    EXPECT_EQ(samples(*p, 19, 54 - 35), blue);
    EXPECT_EQ(samples(*p, 30, 54 - 31), blue);
    EXPECT_EQ(samples(*p, 20, 54 - 36), blue);
    EXPECT_EQ(samples(*p, 20, 54 - 30), blue);
}

TEST_F(RenderSceneTest, OnlyAnOpaqueImageThatIsExactlyTheFrameIsReturnedAsItIs) {
    auto* rgb = imagetest::add_node<RgbSource>(*scene.graph());
    scene.graph()->set_output_node(rgb);
    RenderScene r(&scene, 72, 54, 1.0, 0, 0, 8, 0, false);
    r.set_background(QORColour(1.0, 0.0, 0.0));

    // The bounds equal the frame and the image has no alpha, so render_prepared returns the
    // source's own pixmap, which the address comparison shows.
    rgb->bounds = IntRect(IntVector2(0, 0), 72, 54);
    std::unique_ptr<QORPixmap> whole = render(r);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole.get(), rgb->made);
    // Half of the 720 units the camera frame spans, so the stamp is also applied on the path
    // without a copy.
    EXPECT_EQ(whole->origin().x, -360);  // stamped all the same

    // A frame-sized image lying off the frame is placed, not handed on as the frame.
    rgb->bounds = IntRect(IntVector2(10, 0), 72, 54);
    std::unique_ptr<QORPixmap> shifted = render(r);
    ASSERT_NE(shifted, nullptr);
    // The new frame is allocated while the source's image still exists, so the two addresses
    // cannot agree by chance.
    EXPECT_NE(shifted.get(), rgb->made);
    EXPECT_EQ(samples(*shifted, 9, 20), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(samples(*shifted, 10, 20), (std::vector<int>{0, 0, 255}));
}

TEST_F(RenderSceneTest, TheFrameIsStampedToSpanTheCameraFrame) {
    white_over_camera(720, 405);
    // Set before the drivers in the loop are built, so each is fitted for 16:9.
    set_camera_ratio(16.0 / 9.0);
    struct Case {
        int w, h;
        double par;
        double dpi;
    } cases[] = {{720, 405, 1.0, 60}, {360, 270, 1.0, 30}, {1440, 810, 1.0, 120}, {720, 810, 2.0, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        RenderScene r(&scene, c.w, c.h, c.par, 0, 0, 8, 0, false);
        std::unique_ptr<QORPixmap> p = render(r);
        ASSERT_NE(p, nullptr);
        EXPECT_DOUBLE_EQ(p->dpi(), c.dpi);
        EXPECT_DOUBLE_EQ(p->pixel_aspect_ratio(), c.par);
        EXPECT_DOUBLE_EQ(p->origin().x, -360);
        // Half the camera frame's height, 360 / (16 / 9), and not half of the output's own.
        EXPECT_DOUBLE_EQ(p->origin().y, -202.5);
    }
}

TEST_F(RenderSceneTest, FieldAndMatrixViews) {
    // A 4:3 camera: an 800 x 480 output is fitted by height, 720 x 540 by width.
    RenderScene wide(&scene, 800, 480, 1.0, 0, 0, 8, 0, false);
    wide.set_field_view();
    EXPECT_NEAR(project_point(wide.view(), Vector2(0, 0)).x, 400, 1e-9);
    // The scale is 480 / 540, so x 360 moves 320 pixels from the centre at 400, leaving 80 at the
    // side for the bar, and y 270 moves 240 to reach the edge at 480.
    EXPECT_NEAR(project_point(wide.view(), Vector2(360, 270)).x, 400 + 320, 1e-9);
    EXPECT_NEAR(project_point(wide.view(), Vector2(360, 270)).y, 480, 1e-9);
    // 720 / 1080 x 2 is the camera's 4:3, so it is fitted by width with sx = 1 and sy = 2: the
    // point 10, 10 lands at 360 + 10 and 540 + 20.
    RenderScene squeezed(&scene, 720, 1080, 2.0, 0, 0, 8, 0, false);
    squeezed.set_field_view();
    EXPECT_NEAR(project_point(squeezed.view(), Vector2(10, 10)).x, 370, 1e-9);
    EXPECT_NEAR(project_point(squeezed.view(), Vector2(10, 10)).y, 560, 1e-9);

    RenderScene half(&scene, 360, 270, 1.0, 0, 0, 8, 0, false);
    Matrix44 m;
    m.set_translation(Vector2(100, 0));
    // The translation comes first and the scale of 360 / 720 after it: (10 + 100) / 2 = 55 and 4 /
    // 2 = 2. Unlike set_field_view, this method adds no centring of its own.
    half.set_view_from_matrix(m);
    EXPECT_NEAR(project_point(half.view(), Vector2(10, 4)).x, 55, 1e-9);
    EXPECT_NEAR(project_point(half.view(), Vector2(10, 4)).y, 2, 1e-9);
    // Fitted by height also with a given matrix, hence 480 / 540 and not 800 / 720.
    wide.set_view_from_matrix(Matrix44());
    EXPECT_NEAR(wide.view().at(0, 0), 480 / 540.0, 1e-12);
}

TEST_F(RenderSceneTest, TilesRenderTheirShareOfTheOutput) {
    white_over_camera(72, 54);
    // Two columns and one row, with the second column asked for: x 36 to 72. The pixmap still has
    // the full size, and the part outside the tile stays background.
    RenderScene right(&scene, 72, 54, 1.0, 0, 0, 8, 0, false, 2, 1, 1, 0);
    std::unique_ptr<QORPixmap> p = render(right);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(samples(*p, 35, 10), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(samples(*p, 36, 10), (std::vector<int>{255, 255, 255}));
}

TEST_F(RenderSceneTest, NothingToRenderOrACancelGivesNull) {
    RenderScene r(&scene, 72, 54, 1.0, 0, 0, 8, 0, false);
    // prepare_frame finds neither a node set on the driver nor one in the graph.
    EXPECT_EQ(render(r), nullptr);  // the graph has no output node
    white_over_camera(72, 54);
    Stop stop;
    EXPECT_EQ(render(r, 1, &stop), nullptr);
    // Follows a cancelled render on the same driver: render_frame prepares a new frame on each
    // call, so the cancelled one does not stand in the way.
    EXPECT_NE(render(r), nullptr);
    // A width of 0 is accepted by the constructor and turned away in prepare_frame.
    RenderScene empty(&scene, 0, 54, 1.0, 0, 0, 8, 0, false);
    EXPECT_EQ(render(empty), nullptr);
    // An explicit node is rendered in place of the graph's output.
    auto* flat = imagetest::add_node<FlatSource>(*scene.graph());
    flat->covers = IntRect(IntVector2(0, 0), 72, 54);
    flat->colour = QORColour(0.0, 1.0, 0.0, 1.0, true);
    // The graph still has the camera over a white source as its output, so a green pixel shows
    // that the driver's own node takes precedence.
    r.set_output_node(flat);
    std::unique_ptr<QORPixmap> p = render(r);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(samples(*p, 3, 3), (std::vector<int>{0, 255, 0}));
}

// The halves of a render, as the job worker runs them: the frame prepared,
// then rendered once, alike to render_frame.
TEST_F(RenderSceneTest, APreparedFrameRendersOnceAsRenderFrameDoes) {
    RenderScene r(&scene, 72, 54, 1.0, 0, 0, 8, 0, false);
    // Needed here because prepare_frame is called directly, without the fixture's render() that
    // sets the view.
    r.set_field_view();
    EXPECT_EQ(r.prepare_frame(1), nullptr);  // the graph has no output node
    // Covers the left half of the frame, so the comparison sees both image and background; columns
    // 35 and 36 lie on either side of the edge.
    FlatSource* flat = white_over_camera(36, 54);
    flat->colour = QORColour(1.0, 0.0, 0.0, 1.0, true);
    std::unique_ptr<RenderScene::PreparedFrame> prepared = r.prepare_frame(2);
    ASSERT_NE(prepared, nullptr);
    EXPECT_EQ(prepared->frame(), 2);
    std::unique_ptr<QORPixmap> got(r.render_prepared(*prepared, nullptr));
    // A second, separate evaluation of the same frame by the same driver, to compare with the one
    // rendered in halves.
    std::unique_ptr<QORPixmap> want = render(r, 2);
    ASSERT_NE(got, nullptr);
    ASSERT_NE(want, nullptr);
    ASSERT_EQ(got->type(), want->type());
    for (int y : {0, 27, 53})
        for (int x : {0, 35, 36, 71}) EXPECT_EQ(samples(*got, x, y), samples(*want, x, y)) << x << ", " << y;
    EXPECT_EQ(samples(*got, 3, 3), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(got->origin().x, want->origin().x);
    EXPECT_EQ(got->origin().y, want->origin().y);
    // The first call marked the frame as rendered, and a later one returns before touching the
    // evaluation.
    EXPECT_EQ(r.render_prepared(*prepared, nullptr), nullptr);
}

TEST(RenderSceneStream, StoresTheSizeAndReadsTheRestAsDefaults) {
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        // Image mode, evaluation flag, depth and letterbox setting all differ from the defaults,
        // so a value carried through the stream would show up in the checks below.
        RenderScene r(nullptr, 800, 480, 2.0, 3, 1, 16, 0, true);
        r.set_keep_alpha(true);
        auto back = roundtrip::round_trip<RenderScene>(binary, &r);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        const RenderScene& b = *back.object;
        // The null scene is written and read back as null, and the new driver then owns none.
        EXPECT_EQ(b.scene(), nullptr);
        EXPECT_EQ(b.width(), 800);
        EXPECT_EQ(b.height(), 480);
        EXPECT_EQ(b.pixel_aspect_ratio(), 2.0);
        EXPECT_FALSE(b.keep_alpha());
        EXPECT_FALSE(b.no_letterbox());
        // no_letterbox is not stored, so the copy is fitted by height although the driver that was
        // written is not.
        EXPECT_TRUE(b.fit_height());  // 3.33 against the camera's 1.0 without a scene
        EXPECT_EQ(b.image_mode(), 0);
        EXPECT_EQ(b.bits_per_sample(), 8);
        // The stream constructor starts from a transparent background, unlike the opaque black of
        // a driver built from a scene.
        EXPECT_EQ(b.background().alpha(), 0.0f);
        EXPECT_EQ(b.tile_columns(), 1);
    }
}

}  // namespace
