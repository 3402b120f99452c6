// "Col Corr" nodes in scenes: painted and raster levels through two nodes give
// the uncorrected pictures with both corrections applied in turn, also while
// the job worker renders another scene at the same time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "CCorrectorCellData.h"
#include "CCorrectorSubColumn.h"
#include "CNodeCCorrector.h"
#include "CNodeRasterImage.h"
#include "ColCorrectLibrary.h"
#include "JobQueue.h"
#include "PixModRGBBlackWhite.h"
#include "PixModSVRGBAGraph.h"
#include "PixModTint.h"
#include "QORStringSet.h"
#include "RasterImageChooser.h"
#include "level_scene_fixture.h"

namespace {

// Takes the place of the file dialog: it returns a preset list whatever filters it is given, and
// it ignores the offer to lengthen the sheet, so the scene keeps the frame count it was given.
class FileList : public RasterImageChooser {
public:
    std::vector<QORString> choose_files(const QORStringSet&, bool) override { return files; }
    void offer_lengthen(XSheet&, int, int) override {}
    std::vector<QORString> files;
};

// Exact equality, with no tolerance. Size and type are compared first, since the row length is
// worked out from a and used to read b as well.
bool same(const QORPixmap& a, const QORPixmap& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.type() != b.type()) return false;
    // Bytes of pixel data in one row: 120 RGB8 pixels take 120 * 3 * 8 / 8 = 360. Going row by row
    // through pixel_address() keeps any padding between rows out of the comparison.
    const std::size_t row = static_cast<std::size_t>(a.width()) * a.samples_per_pixel() * a.bits_per_sample() / 8;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.pixel_address(0, y), b.pixel_address(0, y), row) != 0) return false;
    return true;
}

// Builds each correction twice: as nodes in a scene, and as plain modifiers that give the expected
// picture. brighter() and greener() match painted_modifiers(), duller() and redder() match
// raster_modifiers(). A setting changed on one side must be changed on the other, and the
// modifiers must stay in the order of the nodes.
class CorrectorScenes : public LevelSceneTest {
protected:
    void SetUp() override {
        LevelSceneTest::SetUp();
        // corrector() uses the node descriptor, so the library has to be started before any scene
        // is built.
        colcorrect_plugin_start_up();
    }

    // A "Col Corr" node in the mode with one key at frame 1, whose settings f sets.
    template <class F>
    static CNodeCCorrector* corrector(QORScene& scene, int mode, F&& f) {
        unsigned char result = 1;
        auto* n = static_cast<CNodeCCorrector*>(CNodeCCorrector::node_descriptor()->make_node(scene.graph(), &result));
        if (n == nullptr) return nullptr;
        n->add_to_graph(scene.graph());
        n->track()->set_mode(mode);
        // This is the only key, yet the tests render frames 1 to 3: its settings hold for the
        // later frames too. If the data has another type, f is skipped and the node keeps the
        // settings of a new key.
        auto* d = dynamic_cast<CCorrectorCellData*>(n->track()->make_key_at(1)->data());
        if (d != nullptr) f(*d);
        return n;
    }

    // from -> the two nodes -> to.
    static void through(QORScene& scene, CNode* from, CNode* a, CNode* b, CNode* to) {
        scene.graph()->connect(from->output_channel(0), a->input_channel(0), false);
        scene.graph()->connect(a->output_channel(0), b->input_channel(0), false);
        scene.graph()->connect(b->output_channel(0), to->input_channel(0), false);
    }

    // Black point of every channel up by 0.3, then half way to a green tint.
    static CNodeCCorrector* brighter(QORScene& scene) {
        return corrector(scene, CCorrectorSubColumn::kRGB, [](CCorrectorCellData& d) {
            d.factor = 0.3;
            d.rgb_selector = 6;
            d.rgb_contrast = 0;
        });
    }
    static CNodeCCorrector* greener(QORScene& scene) {
        return corrector(scene, CCorrectorSubColumn::kTint, [](CCorrectorCellData& d) {
            d.factor = 0.5;
            d.tint_colour = QORColour(0.0, 1.0, 0.0, 1.0, false);
            d.preserve_contrast = true;
        });
    }
    static std::vector<std::unique_ptr<PixMod>> painted_modifiers() {
        std::vector<std::unique_ptr<PixMod>> m;
        auto rgb = std::make_unique<PixModRGBBlackWhite>();
        // Three flags on the black point are the counterpart of rgb_selector 6 with rgb_contrast 0
        // in brighter().
        for (int c = 0; c < 3; ++c) rgb->set_point_flag(c, PixModRGBBlackWhite::kBlack, true);
        rgb->set_parameter(0.3f);
        // Preserving contrast is not set here, so the match with greener(), which sets it to true,
        // rests on that being the default of PixModTint.
        auto tint = std::make_unique<PixModTint>();
        tint->set_tint(QORColour(0.0, 1.0, 0.0, 1.0, false));
        tint->set_parameter(0.5f);
        m.push_back(std::move(rgb));
        m.push_back(std::move(tint));
        return m;
    }

    // Less saturated with a darker value curve, then tinted red.
    static CNodeCCorrector* duller(QORScene& scene) {
        return corrector(scene, CCorrectorSubColumn::kGraph, [](CCorrectorCellData& d) {
            d.saturation_change = -40;
            ColourGraph c;
            c.set_straight_line(0.8);
            // Only the brightness curve is replaced; the others keep their defaults, as they do in
            // raster_modifiers().
            d.set_curve(CCorrectorCellData::kBrightness, c);
        });
    }
    static CNodeCCorrector* redder(QORScene& scene) {
        return corrector(scene, CCorrectorSubColumn::kTint, [](CCorrectorCellData& d) {
            d.factor = 0.25;
            d.tint_colour = QORColour(1.0, 0.0, 0.0, 1.0, false);
            d.preserve_contrast = false;
        });
    }
    static std::vector<std::unique_ptr<PixMod>> raster_modifiers() {
        std::vector<std::unique_ptr<PixMod>> m;
        auto graph = std::make_unique<PixModSVRGBAGraph>();
        graph->set_saturation_change(-40);
        ColourGraph c;
        c.set_straight_line(0.8);
        graph->set_brightness_curve(c);
        auto tint = std::make_unique<PixModTint>();
        tint->set_tint(QORColour(1.0, 0.0, 0.0, 1.0, false));
        // Has to be switched off explicitly to match redder(), because a new PixModTint preserves
        // contrast.
        tint->set_preserve_contrast(false);
        tint->set_parameter(0.25f);
        m.push_back(std::move(graph));
        m.push_back(std::move(tint));
        return m;
    }

    // The modifiers applied in turn to a copy of the pixmap.
    static std::unique_ptr<QORPixmap> corrected(const QORPixmap& p, const std::vector<std::unique_ptr<PixMod>>& mods) {
        auto r = std::make_unique<QORPixmap>(p);
        // modify() runs before reset() deletes its input, so the source is alive during the call.
        // This suits modifiers that return a new pixmap: one that returned its input, or null,
        // would leave r without a usable picture. CNodeCCorrectorOp::correct_image() handles those
        // two cases for the nodes.
        for (const auto& m : mods) r.reset(m->modify(r.get()));
        return r;
    }

    // The frame composed directly, with the drawing's pixels corrected.
    static std::unique_ptr<QORPixmap> composed_corrected(CNodeInkPaint* level, int frame) {
        auto out = std::make_unique<QORPixmap>(kW, kH, QORPixmap::RGB8);
        out->set_colour(kBackground);
        const int id = level->drawing_at(frame);
        // A negative id means that there is no drawing at this frame, and the expected picture is
        // the bare background.
        if (id < 0) return out;
        // The provider is given a raw pointer to the table, so the table is kept until the drawing
        // has been released at the end.
        std::unique_ptr<PaletteLookupTable> table(
            CNodeInkPaintOp::build_lookup(id, level->palettes_at(frame), level->palette_lists()));
        // Stays open until the function returns, so it covers the search, the use of the pixels
        // and the release.
        DrawingProviderSection s("test");
        DrawingProvider& p = rendered_drawing_provider();
        const int h = find_or_add(p, id, table.get(), 0);
        RenderedDrawing* rd = rendered_drawing(p, h);
        if (rd != nullptr && rd->level(0) != nullptr) {
            const IntRect b = rd->bounds();
            // The drawing is corrected before it is laid over the background, as in the scene,
            // where the nodes sit between level and camera. Correcting the finished frame would
            // change the background colour as well.
            std::unique_ptr<QORPixmap> drawn = corrected(*rd->level(0), painted_modifiers());
            PixmapDGImage under(out.get());
            PixmapDGImage over(drawn.get());
            // The bounds are relative to the centre of the frame: a min_x of -10 puts the left
            // edge ten pixels left of kW / 2.
            over.compositeAt(kW / 2 + b.min_x(), kH / 2 + b.min_y(), under.bitmap());
        }
        // The handle is given back even if no drawing or pixmap came with it; a negative one has
        // nothing to unlock or release.
        if (h >= 0) {
            p.unlock_object(h);
            p.release(h);
        }
        return out;
    }

    std::unique_ptr<QORScene> painted_scene() {
        auto scene = std::make_unique<QORScene>();
        CNodeInkPaint* level = add_level(*scene);
        CNodeCamera* cam = level != nullptr ? add_camera(*scene) : nullptr;
        CNodeCCorrector* a = brighter(*scene);
        CNodeCCorrector* b = greener(*scene);
        // If a part could not be made, the scene is returned unconnected, and the comparison in
        // the test is left to show it.
        if (cam != nullptr && a != nullptr && b != nullptr) through(*scene, level, a, b, cam);
        return scene;
    }

    // A raster level of one opaque file; corrected, through the two nodes.
    std::unique_ptr<QORScene> raster_scene(const std::string& file, bool corrected_nodes) {
        auto scene = std::make_unique<QORScene>();
        // The tests render frames 1 to 3, so the sheet needs three.
        scene->xsheet()->adopt_frame_count(3);
        // Started first: the image node library clears the chooser when it starts.
        CNodeRasterImage::node_descriptor();
        FileList chooser;
        chooser.files.emplace_back(file.c_str());
        // The chooser is a local object. It is installed just for make_node(), which asks it for
        // the files, and removed again before this function can return, so no pointer to it is
        // left behind.
        RasterImageChooser::install(&chooser);
        unsigned char result = 1;
        auto* raster =
            static_cast<CNodeRasterImage*>(CNodeRasterImage::node_descriptor()->make_node(scene->graph(), &result));
        RasterImageChooser::install(nullptr);
        EXPECT_NE(raster, nullptr);
        if (raster == nullptr) return scene;
        raster->add_to_graph(scene->graph());
        CNodeCamera* cam = add_camera(*scene);
        if (cam == nullptr) return scene;
        if (corrected_nodes) {
            // C++ does not fix which of the two nodes is made first, but the parameters of
            // through() fix the path: raster, duller, redder, camera.
            through(*scene, raster, duller(*scene), redder(*scene), cam);
        } else {
            scene->graph()->connect(raster->output_channel(0), cam->input_channel(0), false);
        }
        return scene;
    }

    // An opaque gradient wider than the camera's field, so that it is the whole frame.
    std::string write_picture() {
        const std::string a = folder.file("a.tif");
        QORPixmap p(120, 90, QORPixmap::RGB8);
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x) {
                unsigned char* q = p.pixel_address(x, y);
                // The three ramps stay within a byte, so nothing wraps: 2 * x ends at 238, 255 - 2
                // * y goes down to 77 and x + y ends at 208. Each channel has its own slope, so a
                // swapped channel or a shifted picture would show.
                q[0] = static_cast<unsigned char>(2 * x);
                q[1] = static_cast<unsigned char>(255 - 2 * y);
                q[2] = static_cast<unsigned char>(x + y);
            }
        EXPECT_TRUE(p.write_file(a.c_str(), 0, 0.0, 0));
        return a;
    }

    // The driver is built on a plain pointer to the scene. The tests declare the scene before its
    // driver, so the driver is destroyed first.
    static std::unique_ptr<RenderScene> driver_for(QORScene* scene) {
        auto d = std::make_unique<RenderScene>(scene, kW, kH, 1.0, 0, 0, 8, 0, false);
        d->set_field_view();
        // Must be the colour that composed_corrected() starts from, or the pixels around the
        // drawing would differ.
        d->set_background(kBackground);
        return d;
    }
};

// Equality with the expected picture would also hold if nothing were drawn or corrected on either
// side. The comparisons with the uncorrected frame and with the blank one rule that out.
TEST_F(CorrectorScenes, PaintedLevelCarriesBothCorrectionsInTurn) {
    std::unique_ptr<QORScene> scene = painted_scene();
    CNodeInkPaint* level = level_in(*scene);
    ASSERT_NE(level, nullptr);
    auto driver = driver_for(scene.get());
    QORPixmap blank(kW, kH, QORPixmap::RGB8);
    blank.set_colour(kBackground);
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        std::unique_ptr<QORPixmap> got(driver->render_frame(frame, nullptr, 1));
        ASSERT_NE(got, nullptr);
        std::unique_ptr<QORPixmap> want = composed_corrected(level, frame);
        int x = -1, y = -1;
        EXPECT_EQ(differing_pixels(*got, *want, &x, &y), 0) << "first at " << x << ", " << y;
        std::unique_ptr<QORPixmap> plain = composed(level, frame, level->palettes_at(frame));
        EXPECT_GT(differing_pixels(*got, *plain), 0) << "the corrections show";
        EXPECT_GT(differing_pixels(*got, blank), 0);
    }
}

TEST_F(CorrectorScenes, RasterLevelThroughTwoNodesIsTheCorrectedPicture) {
    const std::string a = write_picture();
    std::unique_ptr<QORScene> corrected_scene = raster_scene(a, true);
    std::unique_ptr<QORScene> reference = raster_scene(a, false);
    auto d1 = driver_for(corrected_scene.get());
    auto d2 = driver_for(reference.get());
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        std::unique_ptr<QORPixmap> got(d1->render_frame(frame, nullptr, 1));
        std::unique_ptr<QORPixmap> plain(d2->render_frame(frame, nullptr, 1));
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(plain->type(), QORPixmap::RGB8) << "the picture covers the frame";
        // The expected picture is the finished reference frame with the modifiers applied,
        // although the nodes work ahead of the camera. That gives the same pixels because the
        // opaque picture covers the frame and no background is mixed in. The temporary pixmap
        // lives until the end of the whole expression.
        EXPECT_TRUE(same(*got, *corrected(*plain, raster_modifiers())));
        EXPECT_FALSE(same(*got, *plain));
    }
}

// Compares two renderings, one from before saving and one from the scene read back. Frame 2 has no
// key of its own, so the key at frame 1 must come back and still hold for later frames.
TEST_F(CorrectorScenes, ScenesSavedAndReadKeepTheirCorrections) {
    std::unique_ptr<QORScene> scene = painted_scene();
    auto driver = driver_for(scene.get());
    std::unique_ptr<QORPixmap> before(driver->render_frame(2, nullptr, 1));
    std::unique_ptr<QORScene> back = saved_and_read(*scene, "saved");
    ASSERT_NE(back, nullptr);
    auto again = driver_for(back.get());
    std::unique_ptr<QORPixmap> after(again->render_frame(2, nullptr, 1));
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(same(*before, *after));
}

using ColourCorrectorThreads = CorrectorScenes;

// The alias gives this test a suite name of its own with the same fixture, so it can be selected
// separately. All expected pictures are made before the first job is submitted, so the comparisons
// use results from a time when no worker was rendering.
TEST_F(ColourCorrectorThreads, WorkerAndThisThreadRenderScenesWithTheNode) {
    const std::string a = write_picture();
    std::unique_ptr<QORScene> painted = painted_scene();
    std::unique_ptr<QORScene> raster = raster_scene(a, true);
    std::unique_ptr<QORScene> reference = raster_scene(a, false);
    CNodeInkPaint* level = level_in(*painted);
    ASSERT_NE(level, nullptr);
    auto here = driver_for(painted.get());
    auto there = driver_for(raster.get());
    auto ref = driver_for(reference.get());
    std::vector<std::unique_ptr<QORPixmap>> want_here, want_there;
    for (int f = 1; f <= 3; ++f) {
        want_here.push_back(composed_corrected(level, f));
        std::unique_ptr<QORPixmap> plain(ref->render_frame(f, nullptr, 1));
        ASSERT_NE(plain, nullptr);
        want_there.push_back(corrected(*plain, raster_modifiers()));
    }
    // Whether the two renderings overlap depends on timing, so the whole exchange is repeated.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<RenderScene::PreparedFrame>> prepared;
        // The raster frames are prepared on this thread and moved into the job before it is
        // submitted.
        for (int f = 1; f <= 3; ++f) prepared.push_back(there->prepare_frame(f));
        RenderJob job(*there, std::move(prepared));
        job.submit();
        for (int f = 1; f <= 3; ++f) {
            std::unique_ptr<QORPixmap> got(here->render_frame(f, nullptr, 1));
            // An EXPECT with its own null test, because a failed ASSERT would return from the test
            // without reaching job.wait() while the worker may still be rendering.
            EXPECT_TRUE(got != nullptr && differing_pixels(*got, *want_here[static_cast<size_t>(f - 1)]) == 0) << f;
        }
        // The job's state and pictures are read after this wait, when the worker has finished with
        // them.
        job.wait();
        ASSERT_EQ(job.state(), Job::kDone);
        // Stops the test if a picture is missing, since the loop below indexes three of them;
        // index i holds frame i + 1.
        ASSERT_EQ(job.made().size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(job.made()[i] != nullptr && same(*job.made()[i], *want_there[i])) << "worker frame " << i + 1;
    }
}

}  // namespace
