// Scenes from end to end: built with the API, saved, loaded again and
// rendered; the frames match the same images composed directly with the pixel
// engine, and the sample scene renders every frame of its sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CCorrectorSubColumn.h"
#include "CNodeAffineNodes.h"
#include "CNodeCCorrector.h"
#include "CNodeCamera.h"
#include "CNodeRasterImage.h"
#include "CoverSheet.h"
#include "Matrix.h"
#include "PixModTint.h"
#include "PixmapDGImage.h"
#include "QORFileReference.h"
#include "QORMessage.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "RenderCommand.h"
#include "RenderScene.h"
#include "SampleScene.h"
#include "SceneBuilder.h"
#include "TempFolder.h"
#include "XSheet.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kW = 720, kH = 540;

// A w x h level: opaque colour inside an ellipse (the whole picture when
// full), transparent black outside, so that straight and premultiplied agree.
QORPixmap level_picture(int w, int h, int seed, bool full) {
    QORPixmap p(w, h, QORPixmap::RGBA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* q = p.pixel_address(x, y);
            const double u = (x + 0.5) / w - 0.5, v = (y + 0.5) / h - 0.5;
            const bool in = full || u * u + v * v < 0.2;
            q[0] = in ? static_cast<unsigned char>(seed * 70 + x * 3) : 0;
            q[1] = in ? static_cast<unsigned char>(y * 5 + seed) : 0;
            q[2] = in ? static_cast<unsigned char>((x ^ y) + seed * 40) : 0;
            q[3] = in ? 255 : 0;
        }
    return p;
}

// What a level is keyed to do at each of the three frames, in scene units and degrees.
struct LevelMotion {
    int w, h;
    bool full;
    enum { still, moved, turned } kind;
    double values[3][2];
};

// The camera at each frame: its field width and its position.
struct CameraKey {
    double size, x, y;
};

class SceneEndToEnd : public testing::Test {
protected:
    void SetUp() override { render_command_start_up(); }

    // The output pixel (y up) of a scene point at the frame, through the
    // level's own motion, the camera and the frame's view.
    static Vector2 to_output(const LevelMotion& m, const CameraKey& c, int frame, Vector2 p) {
        const double* v = m.values[frame - 1];
        if (m.kind == LevelMotion::moved) p = Vector2(p.x + v[0], p.y + v[1]);
        if (m.kind == LevelMotion::turned) {
            const double a = v[0] * kPi / 180, cs = std::cos(a), sn = std::sin(a);
            p = Vector2(cs * p.x - sn * p.y, sn * p.x + cs * p.y);
        }
        const double k = 720.0 / c.size;  // the camera field over the keyed size
        p = Vector2((p.x - c.x) * k, (p.y - c.y) * k);
        const double view = kW / 720.0;
        return Vector2(kW / 2.0 + p.x * view, kH / 2.0 + p.y * view);
    }

    // The frame composed directly: each level drawn over the ones before
    // through its corners (filtered) into a stack covering the whole pixels
    // the levels span, then the stack over opaque black. (The stack's place
    // matters: the filter's fixed-point steps start from its corner.)
    static std::unique_ptr<QORPixmap> composed(const std::vector<LevelMotion>& levels,
                                               std::vector<std::unique_ptr<QORPixmap>>& pictures, const CameraKey& c,
                                               int frame) {
        std::vector<std::array<Vector2, 3>> corners;  // bottom-left, top-left, top-right
        double lo_x = kW, lo_y = kH, hi_x = 0, hi_y = 0;
        for (size_t i = 0; i < levels.size(); ++i) {
            const QORRectangle e = pictures[i]->extent();
            const Vector2 scene[4] = {{e.min_x(), e.min_y()}, {e.min_x(), e.max_y()}, {e.max_x(), e.max_y()},
                                      {e.max_x(), e.min_y()}};
            Vector2 out[4];
            for (int k = 0; k < 4; ++k) {
                out[k] = to_output(levels[i], c, frame, scene[k]);
                lo_x = std::min(lo_x, out[k].x), hi_x = std::max(hi_x, out[k].x);
                lo_y = std::min(lo_y, out[k].y), hi_y = std::max(hi_y, out[k].y);
            }
            corners.push_back({out[0], out[1], out[2]});
        }
        const int x0 = std::max(0, static_cast<int>(std::floor(lo_x))), y0 = std::max(0, static_cast<int>(std::floor(lo_y)));
        const int x1 = std::min(kW, static_cast<int>(std::ceil(hi_x))), y1 = std::min(kH, static_cast<int>(std::ceil(hi_y)));
        QORPixmap stack(x1 - x0, y1 - y0, QORPixmap::RGBA8);
        std::memset(stack.data(), 0, stack.data_size());
        {
            PixmapDGImage into(&stack);
            into.set_flag(true);
            for (size_t i = 0; i < levels.size(); ++i) {
                const Vector2 base(x0, y0);
                const Vector2 bl = corners[i][0] - base, tl = corners[i][1] - base, tr = corners[i][2] - base;
                PixmapDGImage level(pictures[i].get());
                level.compositeAffine(bl.x, bl.y, tl.x, tl.y, tr.x, tr.y, into.bitmap());
            }
        }
        auto out = std::make_unique<QORPixmap>(kW, kH, QORPixmap::RGB8);
        out->set_colour(QORColour(0.0, 0.0, 0.0));
        PixmapDGImage under(out.get());
        PixmapDGImage over(&stack);
        over.compositeAt(x0, y0, under.bitmap());
        return out;
    }

    // Writes the sample scene and renders it with the render command; the
    // frames' file pattern, empty when either failed.
    std::string render_sample() {
        const std::string folder = dir.file("sample.scene");
        std::string error;
        EXPECT_TRUE(write_sample_scene(folder, error)) << error;
        std::filesystem::create_directory(dir.file("out"));
        const std::string pattern = dir.file("out/sample.####.tif");
        std::ostringstream out, err;
        const int status = run_render_command({folder, pattern}, out, err);
        EXPECT_EQ(status, 0) << err.str();
        EXPECT_NE(out.str().find(std::to_string(kSampleFrames) + " frames rendered in "), std::string::npos);
        return error.empty() && status == 0 ? pattern : std::string();
    }

    TempFolder dir;
};

TEST_F(SceneEndToEnd, ASavedAndReloadedSceneRendersAsTheDirectComposition) {
    const std::vector<LevelMotion> levels = {
        {400, 300, true, LevelMotion::still, {}},
        {120, 90, false, LevelMotion::moved, {{-100, 40}, {0, 0}, {150.5, -60.25}}},
        {80, 80, false, LevelMotion::turned, {{0, 0}, {30, 0}, {-100, 0}}},
        {60, 100, false, LevelMotion::moved, {{10, 10}, {-80, 70}, {-200, -100}}},
        {50, 40, false, LevelMotion::turned, {{45, 0}, {90, 0}, {200, 0}}},
    };
    // Farther at frame 2, every image still drawn from its full-size pixels.
    // (Closer than full size, a level's region, the whole pixels its corners
    // span, leaves out the faint outer ring a direct bilinear draw adds.)
    const CameraKey camera[3] = {{720, 0, 0}, {800, 30.5, -20.25}, {720, -40, 10}};

    QORScene scene;
    scene.cover_sheet()->set_camera_ratio(4.0 / 3.0);
    scene.xsheet()->adopt_frame_count(3);
    SceneBuilder build(scene);
    auto* cam = build.node<CNodeCamera>();
    ASSERT_NE(cam, nullptr);
    std::vector<std::unique_ptr<QORPixmap>> pictures;
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelMotion& m = levels[i];
        QORPixmap p = level_picture(m.w, m.h, static_cast<int>(i), m.full);
        const std::string file = dir.file("level" + std::to_string(i) + ".tif");
        ASSERT_TRUE(p.write_file(file.c_str(), 0, 0.0, 0));
        pictures.push_back(std::make_unique<QORPixmap>(QORString(file.c_str())));
        ASSERT_GT(pictures.back()->width(), 0);
        CNode* level = build.raster_level({file});
        ASSERT_NE(level, nullptr);
        CNode* top = level;
        if (m.kind == LevelMotion::moved) {
            auto* move = build.node<CNodeTranslate>();
            for (int f = 1; f <= 3; ++f) SceneBuilder::key(move->move_track(), f, m.values[f - 1][0], m.values[f - 1][1]);
            build.connect(level, move);
            top = move;
        } else if (m.kind == LevelMotion::turned) {
            auto* turn = build.node<CNodeRotate>();
            for (int f = 1; f <= 3; ++f) SceneBuilder::key(turn->angle_track(), f, m.values[f - 1][0]);
            build.connect(level, turn);
            top = turn;
        }
        build.connect(top, cam);
    }
    for (int f = 1; f <= 3; ++f) {
        SceneBuilder::key(cam->size_track(), f, camera[f - 1].size);
        SceneBuilder::key(cam->move_track(), f, camera[f - 1].x, camera[f - 1].y);
    }
    scene.graph()->set_output_node(cam);
    const std::string folder = dir.file("shot");
    ASSERT_TRUE(scene.store(folder.c_str(), QORScene::kText));

    std::unique_ptr<QORScene> loaded(QORScene::load(false, folder.c_str(), nullptr, 1));
    ASSERT_NE(loaded, nullptr);
    RenderScene driver(loaded.get(), kW, kH, 1.0, 0, 0, 8, 0, false);
    driver.set_field_view();
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        std::unique_ptr<QORPixmap> got(driver.render_frame(frame, nullptr, 1));
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got->type(), QORPixmap::RGB8);
        std::unique_ptr<QORPixmap> want = composed(levels, pictures, camera[frame - 1], frame);
        int differing = 0, first_x = -1, first_y = -1, lit = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const unsigned char* a = got->pixel_address(x, y);
                const unsigned char* b = want->pixel_address(x, y);
                if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) {
                    if (differing++ == 0) first_x = x, first_y = y;
                }
                if (b[0] != 0 || b[1] != 0 || b[2] != 0) ++lit;
            }
        EXPECT_EQ(differing, 0) << "first at " << first_x << ", " << first_y;
        EXPECT_GT(lit, 400 * 300 / 2);  // the levels show: not two blank frames
    }
}

TEST_F(SceneEndToEnd, TheSampleSceneRendersEveryFrame) {
    const std::string pattern = render_sample();
    ASSERT_FALSE(pattern.empty());
    std::vector<unsigned char> previous;
    for (int frame = 1; frame <= kSampleFrames; ++frame) {
        SCOPED_TRACE(frame);
        QORPixmap written{QORString(frame_file_name(pattern, frame).c_str())};
        ASSERT_EQ(written.width(), 720);
        ASSERT_EQ(written.height(), 540);
        const std::vector<unsigned char> pixels(written.data(), written.data() + written.data_size());
        // The background level fills the frame, and the characters move each frame.
        const unsigned char* centre = written.pixel_address(360, 400);
        EXPECT_GT(centre[0] + centre[1] + centre[2], 0);
        EXPECT_NE(pixels, previous);
        previous = pixels;
    }
    EXPECT_FALSE(std::filesystem::exists(frame_file_name(pattern, kSampleFrames + 1)));
}

// The ball is the last of four layers at the camera, the raster ones drawn
// straight into the camera's image.
// The ball goes through the sample's "Col Corr" node, which tints it more
// from frame to frame: its colours are looked for as the node's tint makes them.
TEST_F(SceneEndToEnd, TheSamplesPaintedLevelShowsInEveryFrameAndFalls) {
    const std::string pattern = render_sample();
    ASSERT_FALSE(pattern.empty());
    std::unique_ptr<QORScene> scene(QORScene::load(false, dir.file("sample.scene").c_str(), nullptr, 1));
    ASSERT_NE(scene, nullptr);
    CCorrectorSubColumn* tint_track = nullptr;
    ListWalker nodes(scene->graph()->nodes());
    while (nodes.next() != nullptr)
        if (auto* n = dynamic_cast<CNodeCCorrector*>(nodes.current())) tint_track = n->track();
    ASSERT_NE(tint_track, nullptr);
    ASSERT_EQ(tint_track->mode(), CCorrectorSubColumn::kTint);
    EXPECT_NE(tint_track->factor_at(1), tint_track->factor_at(kSampleFrames)) << "keyed to change";
    double first_row = 0, last_row = 0;
    for (int frame = 1; frame <= kSampleFrames; ++frame) {
        SCOPED_TRACE(frame);
        QORPixmap written{QORString(frame_file_name(pattern, frame).c_str())};
        ASSERT_EQ(written.width(), 720);
        PixModTint tint;
        tint.set_tint(tint_track->tint_colour_at(frame));
        tint.set_preserve_contrast(tint_track->preserve_contrast_at(frame));
        tint.set_parameter(static_cast<float>(tint_track->factor_at(frame)));
        // An opaque colour of the drawing as the node makes it.
        auto tinted = [&tint](int r, int g, int b) {
            QORPixmap one(1, 1, QORPixmap::RGBA8);
            unsigned char* q = one.data();
            q[0] = static_cast<unsigned char>(r), q[1] = static_cast<unsigned char>(g);
            q[2] = static_cast<unsigned char>(b), q[3] = 255;
            std::unique_ptr<QORPixmap> out(tint.modify(&one));
            return std::array<int, 3>{out->data()[0], out->data()[1], out->data()[2]};
        };
        const std::array<int, 3> paint_colour = tinted(242, 140, 26), ink_colour = tinted(26, 13, 51);
        // The ball's paint colour, left of the centre, falling from drawing to drawing.
        int ball = 0;
        double rows = 0, columns = 0;
        for (int y = 0; y < 540; ++y)
            for (int x = 0; x < 720; ++x) {
                const unsigned char* q = written.pixel_address(x, y);
                if (std::abs(q[0] - paint_colour[0]) <= 10 && std::abs(q[1] - paint_colour[1]) <= 10 &&
                    std::abs(q[2] - paint_colour[2]) <= 10)
                    ++ball, rows += y, columns += x;
            }
        ASSERT_GT(ball, 4000) << "the painted ball shows";
        EXPECT_LT(columns / ball, 360);
        // Whole: its ink ring closes over the paint, above the middle of the
        // ball and below it, and is not cut off at the drawing's edge.
        const int middle = static_cast<int>(columns / ball);
        auto paint = [&](int y) {
            const unsigned char* q = written.pixel_address(middle, y);
            return std::abs(q[0] - paint_colour[0]) <= 10 && std::abs(q[1] - paint_colour[1]) <= 10 &&
                   std::abs(q[2] - paint_colour[2]) <= 10;
        };
        auto ink = [&](int y) {
            const unsigned char* q = written.pixel_address(middle, y);
            return std::abs(q[0] - ink_colour[0]) <= 10 && std::abs(q[1] - ink_colour[1]) <= 10 &&
                   std::abs(q[2] - ink_colour[2]) <= 10;
        };
        int top = 0, bottom = 539;
        while (top < 540 && !paint(top)) ++top;
        while (bottom >= 0 && !paint(bottom)) --bottom;
        ASSERT_LT(top, bottom);
        bool ink_above = false, ink_below = false;
        for (int d = 1; d <= 6; ++d) {
            ink_above = ink_above || (top - d >= 0 && ink(top - d));
            ink_below = ink_below || (bottom + d < 540 && ink(bottom + d));
        }
        EXPECT_TRUE(ink_above) << "the ball is cut at row " << top;
        EXPECT_TRUE(ink_below) << "the ball is cut at row " << bottom;
        if (frame == 1) first_row = rows / ball;
        last_row = rows / ball;
    }
    EXPECT_GT(last_row - first_row, 100) << "the ball's drawings are timed over the frames";
}

}  // namespace

// The sample opens in the node graph window: no two node boxes may land on one
// another, and every wire runs upwards, from the top of a box to the bottom
// of the one above.
TEST_F(SceneEndToEnd, TheSamplesNodesAreLaidOutApartAndFlowUpwards) {
    std::string error;
    ASSERT_TRUE(write_sample_scene(dir.file("sample.scene"), error)) << error;
    std::unique_ptr<QORScene> scene(QORScene::load(false, dir.file("sample.scene").c_str(), nullptr, 1));
    ASSERT_NE(scene, nullptr);
    std::vector<CNode*> all;
    ListWalker nodes(scene->graph()->nodes());
    while (nodes.next() != nullptr) all.push_back(static_cast<CNode*>(nodes.current()));
    ASSERT_GE(all.size(), 9u);
    // The sample's node boxes are under 100 units wide and 40 high.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            const Vector2 d = all[i]->position() - all[j]->position();
            EXPECT_TRUE(std::abs(d.x) >= 100 || std::abs(d.y) >= 40) << i << " and " << j << " overlap";
        }
    int wires = 0;
    for (CNode* n : all) {
        std::unique_ptr<QORLinkedList> feeding(n->upstream_direct());
        ListWalker up(*feeding);
        while (up.next() != nullptr) {
            ++wires;
            EXPECT_LT(static_cast<CNode*>(up.current())->position().y, n->position().y);
        }
    }
    EXPECT_GE(wires, 8);
}

// Damage that leaves a file there but not readable whole would change the
// picture without a word: a level's TIFF cut short, the colour model's
// attribute file cut short, one flipped byte in the name of the scene's level
// list. Each is reported once on the error stream, naming the file.
TEST_F(SceneEndToEnd, ADamagedFileOfTheSceneIsReportedOnceNamingIt) {
    const struct {
        const char* file;  // under the scene's folder
        bool cut;          // else "Levels" becomes "Mevels"
        const char* report;
    } cases[] = {
        {".levels/ball.tif", true, "stream/ReadingError"},
        {".levels/sample.crm/kvd", true, "stream/ReadingError"},
        {"/kvd", false, "xsheetsc/DamagedSideData"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A scene of its own each time: side data read before is kept in the process.
        const std::string folder = dir.file("damaged" + std::to_string(++n) + ".scene");
        std::string error;
        ASSERT_TRUE(write_sample_scene(folder, error)) << error;
        const std::string file = folder + c.file;
        std::string bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        ASSERT_FALSE(bytes.empty());
        if (c.cut) {
            bytes.resize(bytes.size() / 2);
        } else {
            const size_t at = bytes.find("Levels");
            ASSERT_NE(at, std::string::npos);
            bytes[at] = 'M';
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        // As in a process of its own: the side data the writer left is forgotten.
        QORFileReference(std::filesystem::path(file).parent_path().c_str(), 0, false).revert();
        std::filesystem::create_directories(dir.file("out"));
        std::ostringstream out, err;
        run_render_command({folder, dir.file("out/damaged.####.tif"), "--frames", "1", "--jobs", "1"}, out, err);
        const std::string report = QORMessage(c.report, MessageText(file.c_str())).text.c_str();
        size_t count = 0;
        for (size_t at = err.str().find(report); at != std::string::npos; at = err.str().find(report, at + 1)) ++count;
        EXPECT_EQ(count, 1u) << err.str();
    }
}
