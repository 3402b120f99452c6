// Registered painted levels in a scene: a registration node over two levels,
// the upper one registered to the lower, renders every frame as the layers
// composed by hand (the lower level's lines show above the upper level only
// where its "Reg Over" matte claims them), before and after the scene is
// stored and read back, and on the job worker and this thread at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CNodeReg.h"
#include "CNodeReg2.h"
#include "CNodeRegBlur.h"
#include "CNodeRegMatte.h"
#include "ColourCodes.h"
#include "ImageDataTestNodes.h"
#include "JobQueue.h"
#include "LockedDrawing.h"
#include "MaskDGImage.h"
#include "PixmapMipmap.h"
#include "RegBlurKernel.h"
#include "OrderColumn.h"
#include "RegImageNames.h"
#include "RegInfoUpdate.h"
#include "RegColumn.h"
#include "RegPlugin.h"
#include "SampleSubColumn.h"
#include "Settings.h"
#include "level_scene_fixture.h"

namespace {
using namespace fixture;

constexpr int kDW = 16, kDH = 8;
// Drawing columns below this are claimed by the upper level's "Reg Over".
constexpr int kClaimed = 8;

class RegScene : public LevelSceneTest {
protected:
    void SetUp() override {
        LevelSceneTest::SetUp();
        reg_plugin_start_up();
        // Level A (upper): paint all over, no lines, "Reg Over" on its left
        // half in the matte layer of its first target. Level B (lower): clear
        // paint, lines at both ends of its bottom row.
        make_drawing = [this](const QORString& path, int paint_code) {
            const bool upper = std::string(path.c_str()).find("/A.lvl/") != std::string::npos;
            std::vector<region_writers::Pairs> full(kDH, region_writers::Pairs{{kDW, 0}});
            auto d = painted_drawing(path, history, pal.models, full, {{0, upper ? paint_code : kClear}}, kDW, kDH);
            std::vector<std::unique_ptr<RunLengthRow>> rows;
            for (int y = 0; y < kDH; ++y) {
                std::vector<unsigned char> g(kDW, 255);
                if (!upper && y == 0) g[0] = g[1] = g[kDW - 2] = g[kDW - 1] = 0;
                rows.push_back(std::make_unique<RunLengthRow>(g.data(), kDW, 1));
            }
            d->set_own_grayscale(std::make_unique<GrayscaleHandle>(GrayscaleLayer(kDW, kDH, std::move(rows)), nullptr));
            if (upper) {
                auto paint = region_writers::region_layer(kDW, full, {{0, paint_code}});
                std::vector<region_writers::Pairs> ink_rows(kDH, region_writers::Pairs{{kDW, 0}});
                auto ink = region_writers::region_layer(kDW, ink_rows, {{0, kClear}});
                std::vector<region_writers::Pairs> halves(kDH, region_writers::Pairs{{kClaimed, 0}, {kDW - kClaimed, 1}});
                auto matte = region_writers::region_layer(kDW, halves, {{0, SysRegOver}, {1, SysUnpainted}});
                d->set_fill_layers(std::make_unique<RegionLyrContainer>(
                    std::vector<RegionLayer*>{paint.get(), ink.get(), matte.get()}));
                d->fill_layers()->set_dirty(true);
            }
            return d;
        };
    }

    // Levels A and B into a registration node (A input 0, on top), A
    // registered to B from frame 1, into the camera.
    std::unique_ptr<QORScene> registered_scene() {
        auto scene = std::make_unique<QORScene>();
        level_leaf = "A.lvl";
        CNodeInkPaint* a = add_level(*scene);
        level_leaf = "B.lvl";
        CNodeInkPaint* b = add_level(*scene);
        CNodeCamera* cam = a != nullptr && b != nullptr ? add_camera(*scene) : nullptr;
        if (cam == nullptr) return nullptr;
        unsigned char result = 1;
        auto* reg = static_cast<CNodeReg*>(CNodeReg::node_descriptor()->make_node(scene->graph(), &result));
        if (reg == nullptr) return nullptr;
        reg->add_to_graph(scene->graph());
        if (through_matte) {
            // A through a Reg Matte whose matte image is a flat square.
            auto* matte = static_cast<CNodeRegMatte*>(CNodeRegMatte::node_descriptor()->make_node(scene->graph(), &result));
            if (matte == nullptr) return nullptr;
            matte->add_to_graph(scene->graph());
            auto* flat = imagetest::add_node<imagetest::FlatSource>(*scene->graph());
            flat->covers = IntRect(IntVector2(0, 0), 4, 2);
            scene->graph()->connect(a->output_channel(0), matte->input_channel(0), true);
            scene->graph()->connect(flat->output_channel(0), matte->input_channel(1), true);
            scene->graph()->connect(matte->output_channel(0), reg->input_channel(0), true);
        } else if (blur_radius > 0.0) {
            auto* blur = static_cast<CNodeRegBlur*>(CNodeRegBlur::node_descriptor()->make_node(scene->graph(), &result));
            if (blur == nullptr) return nullptr;
            blur->add_to_graph(scene->graph());
            key(blur->get_sub_column(1), 1, blur_radius);
            scene->graph()->connect(a->output_channel(0), blur->input_channel(0), true);
            scene->graph()->connect(blur->output_channel(0), reg->input_channel(0), true);
        } else {
            scene->graph()->connect(a->output_channel(0), reg->input_channel(0), true);
        }
        scene->graph()->connect(b->output_channel(0), reg->input_channel(0), true);
        scene->graph()->connect(reg->output_channel(0), cam->input_channel(0), false);
        EXPECT_EQ(reg->names().size, 2);
        for (int i = 0; i < 2; ++i) {
            reg->change_input_type(i, kRegInkPaint);
            reg->change_composite(i, true);
        }
        RegSubColumn* track = reg->reg_track();
        EXPECT_NE(track, nullptr);
        if (track == nullptr) return nullptr;
        auto* key = dynamic_cast<RegKeyCell*>(track->make_key_at(1));
        EXPECT_NE(key, nullptr);
        if (key == nullptr) return nullptr;
        ReggingLinks links;
        links.add_link(1, 0);
        key->reg_data()->set_links(links);
        return scene;
    }

    bool through_matte = false;
    // Above 0: a Reg Blur of this radius (scene units) between A and the node.
    double blur_radius = 0.0;

    static CNodeInkPaint* level_named(const QORScene& scene, const char* leaf) {
        ListWalker w(scene.graph()->nodes());
        while (w.next() != nullptr)
            if (auto* l = dynamic_cast<CNodeInkPaint*>(w.current()))
                if (std::string(l->source_description().c_str()).find(leaf) != std::string::npos) return l;
        return nullptr;
    }

    // The rendered drawing of the level's frame composited over the frame;
    // with claimed_only, only its columns under the claimed half of the upper drawing.
    static void compose(QORPixmap& out, CNodeInkPaint* level, int frame, bool claimed_only) {
        ASSERT_GE(level->drawing_at(frame), 0);
        if (!claimed_only) return composite_drawing(out, level, frame, level->palettes_at(frame));
        composite_drawing(out, level, frame, level->palettes_at(frame), [](QORPixmap& layer, const IntRect& b) {
            for (int y = 0; y < layer.height(); ++y)
                for (int x = 0; x < layer.width(); ++x)
                    if (b.min_x() + x >= kClaimed) std::memset(layer.pixel_address(x, y), 0, 4);
        });
    }

    // B, then A over it, then B's lines again where A claims them.
    std::unique_ptr<QORPixmap> reference(const QORScene& scene, int frame) const {
        auto out = std::make_unique<QORPixmap>(kW, kH, QORPixmap::RGB8);
        out->set_colour(kBackground);
        CNodeInkPaint* a = level_named(scene, "A.lvl");
        CNodeInkPaint* b = level_named(scene, "B.lvl");
        EXPECT_NE(a, nullptr);
        EXPECT_NE(b, nullptr);
        if (a == nullptr || b == nullptr) return out;
        if (blur_radius > 0.0) {
            // At full quality the node stacks its layers at twice the frame's
            // size and halves the whole.
            QORPixmap stack = twice(drawn(b, frame, false));
            over(*blurred_upper(a, frame), stack);
            over(twice(drawn(b, frame, true)), stack);
            PixmapMipmap mip(new QORPixmap(stack), true);
            lay(*mip.level(1), *out);
            return out;
        }
        if (overlay_below) {
            // The flat overlay's red square from the output raster's origin,
            // its bottom-left corner, under both levels.
            QORPixmap red(10, 10, QORPixmap::RGBA8);
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x) {
                    unsigned char* px = red.pixel_address(x, y);
                    px[0] = 255, px[1] = 0, px[2] = 0, px[3] = 255;
                }
            PixmapDGImage under(out.get());
            PixmapDGImage over(&red);
            over.compositeAt(0, 0, under.bitmap());
        }
        compose(*out, b, frame, false);
        if (effect_above) {
            std::unique_ptr<QORPixmap> upper = upper_layer(a, frame);
            PixmapDGImage under(out.get());
            PixmapDGImage over(upper.get());
            over.compositeAt(0, 0, under.bitmap());
        } else {
            compose(*out, a, frame, false);
        }
        compose(*out, b, frame, true);
        return out;
    }

    // Premultiplied over, rounded to the nearest.
    static void over(const QORPixmap& top, QORPixmap& bottom) {
        for (int y = 0; y < top.height(); ++y)
            for (int x = 0; x < top.width(); ++x) {
                const unsigned char* s = top.pixel_address(x, y);
                unsigned char* d = bottom.pixel_address(x, y);
                for (int c = 0; c < 4; ++c) d[c] = static_cast<unsigned char>(s[c] + (d[c] * (255u - s[3]) + 127u) / 255u);
            }
    }
    static void lay(QORPixmap& top, QORPixmap& bottom) {
        PixmapDGImage under(&bottom);
        PixmapDGImage over(&top);
        over.compositeAt(0, 0, under.bitmap());
    }
    static QORPixmap clear_frame() {
        QORPixmap p(kW, kH, QORPixmap::RGBA8);
        for (int y = 0; y < kH; ++y) std::memset(p.row(y), 0, 4 * kW);
        return p;
    }
    // The level's drawing alone on a clear frame (compose's claimed_only).
    static QORPixmap drawn(CNodeInkPaint* level, int frame, bool claimed_only) {
        QORPixmap p = clear_frame();
        compose(p, level, frame, claimed_only);
        return p;
    }
    // Each pixel doubled.
    static QORPixmap twice(const QORPixmap& p) {
        QORPixmap t(2 * p.width(), 2 * p.height(), QORPixmap::RGBA8);
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x) std::memcpy(t.pixel_address(x, y), p.pixel_address(x / 2, y / 2), 4);
        return t;
    }

    // A's drawing at twice the frame's size, blurred by the radius in output
    // pixels at that size without crossing its "Reg Over" half.
    std::unique_ptr<QORPixmap> blurred_upper(CNodeInkPaint* a, int frame) const {
        QORPixmap half = clear_frame();
        composite_drawing(half, a, frame, a->palettes_at(frame), [](QORPixmap& d, const IntRect& b) {
            for (int y = 0; y < d.height(); ++y)
                for (int x = 0; x < d.width(); ++x) std::memset(d.pixel_address(x, y), b.min_x() + x < kClaimed ? 255 : 0, 4);
        });
        MaskDGImage lines(2 * kW, 2 * kH, false);
        for (int y = 0; y < 2 * kH; ++y)
            for (int x = 0; x < 2 * kW; ++x)
                if (half.pixel_address(x / 2, y / 2)[3] == 255) lines.set_bit(x, y);
        // Two output pixels a scene unit, doubled again on the working canvas.
        const double r = 2 * blur_radius * kW / 32.0;
        QORPixmap upper = twice(drawn(a, frame, false));
        std::unique_ptr<QORPixmap> blurred(RegBlurKernel(r, r, 0.0).apply(upper, lines, nullptr));
        EXPECT_NE(blurred, nullptr);
        return blurred != nullptr ? std::move(blurred) : std::make_unique<QORPixmap>(upper);
    }

    // A's drawing alone on a clear canvas of the frame's size, the effect's
    // colour taken on where A is opaque.
    std::unique_ptr<QORPixmap> upper_layer(CNodeInkPaint* a, int frame) const {
        auto layer = std::make_unique<QORPixmap>(kW, kH, QORPixmap::RGBA8);
        for (int y = 0; y < kH; ++y) std::memset(layer->row(y), 0, 4 * kW);
        composite_drawing(*layer, a, frame, a->palettes_at(frame));
        // The effect: opaque blue over its cover, taken on atop A.
        QORPixmap effect(kW, kH, QORPixmap::RGBA8);
        for (int y = 0; y < kH; ++y) std::memset(effect.row(y), 0, 4 * kW);
        QORPixmap blue(effect_cover.width(), effect_cover.height(), QORPixmap::RGBA8);
        for (int y = 0; y < blue.height(); ++y)
            for (int x = 0; x < blue.width(); ++x) {
                unsigned char* px = blue.pixel_address(x, y);
                px[0] = 0, px[1] = 0, px[2] = 255, px[3] = 255;
            }
        {
            PixmapDGImage under(&effect);
            PixmapDGImage over(&blue);
            over.compositeAt(effect_cover.min_x(), effect_cover.min_y(), under.bitmap());
        }
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (effect.pixel_address(x, y)[3] == 255) {
                    unsigned char* px = layer->pixel_address(x, y);
                    px[0] = 0, px[1] = 0, px[2] = px[3];
                }
        return layer;
    }

    // Every frame as the reference, the lines of B lit on the claimed side
    // only; the frames rendered, in order.
    // A flat image source as the scene's third input, of the type given and
    // composited; the registration node it feeds.
    static CNodeReg* add_flat_input(QORScene& scene, int type) {
        CNodeReg* reg = nullptr;
        ListWalker w(scene.graph()->nodes());
        while (w.next() != nullptr)
            if (auto* r = dynamic_cast<CNodeReg*>(w.current())) reg = r;
        EXPECT_NE(reg, nullptr);
        if (reg == nullptr) return nullptr;
        auto* flat = imagetest::add_node<imagetest::FlatSource>(*scene.graph());
        EXPECT_NE(scene.graph()->connect(flat->output_channel(0), reg->input_channel(1), true), nullptr);
        EXPECT_EQ(reg->names().size, 3);
        if (reg->names().size != 3) return nullptr;
        reg->change_input_type(2, type);
        reg->change_composite(2, true);
        return reg;
    }
    // A flat image source on the overlay channel, at the bottom.
    void add_overlay(QORScene& scene) {
        ASSERT_NE(add_flat_input(scene, kRegOverlay), nullptr);
        overlay_below = true;
    }
    bool overlay_below = false;

    // A flat blue effect over the middle of the frame, on the image channel,
    // ordered right above A (then A, B below).
    void add_effect(QORScene& scene) {
        CNodeReg* reg = add_flat_input(scene, kRegEffect);
        ASSERT_NE(reg, nullptr);
        auto* key = dynamic_cast<OrderKeyCell*>(reg->order_track()->make_key_at(1));
        ASSERT_NE(key, nullptr);
        QOROrdering order(3);
        order.move(order.position_of(2), 0);
        key->order_data()->set_ordering(order);
        effect_above = true;
        paint_effect(scene);
    }
    // The test source stores none of its own fields: its cover and colour are
    // given again to a scene read back.
    void paint_effect(QORScene& scene) const {
        ListWalker w(scene.graph()->nodes());
        while (w.next() != nullptr)
            if (auto* flat = dynamic_cast<imagetest::FlatSource*>(w.current())) {
                flat->covers = effect_cover;
                flat->colour = QORColour(0.0, 0.0, 1.0, 1.0, true);
            }
    }
    bool effect_above = false;
    // Across the edge of A's claimed half, and past A's bottom.
    IntRect effect_cover{IntVector2(kW / 2 + 4, kH / 2 - 4), 8, 8};

    std::vector<std::unique_ptr<QORPixmap>> expect_registered_frames(QORScene* scene) {
        std::vector<std::unique_ptr<QORPixmap>> frames;
        RenderScene driver(scene, kW, kH, 1.0, 0, 0, 8, 0, false);
        driver.set_field_view();
        driver.set_background(kBackground);
        for (int frame = 1; frame <= 3; ++frame) {
            SCOPED_TRACE(frame);
            testing::internal::CaptureStderr();
            std::unique_ptr<QORPixmap> got(driver.render_frame(frame, nullptr, 1));
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(err.find("Mismatched lock/unlocked calls to Drawing Provider"), std::string::npos) << err;
            EXPECT_FALSE(drawing_provider_locked());
            if (got == nullptr) {
                ADD_FAILURE() << "no frame";
                frames.emplace_back();
                continue;
            }
            std::unique_ptr<QORPixmap> want = reference(*scene, frame);
            int x = -1, y = -1;
            EXPECT_EQ(differing_pixels(*got, *want, &x, &y), 0) << "first at " << x << ", " << y;
            // The claimed lines show over A; the others stay under it.
            auto out = std::make_unique<QORPixmap>(kW, kH, QORPixmap::RGB8);
            out->set_colour(kBackground);
            CNodeInkPaint* a = level_named(*scene, "A.lvl");
            if (a != nullptr) compose(*out, a, frame, false);
            EXPECT_GT(differing_pixels(*want, *out), 0) << "B's claimed lines show";
            frames.push_back(std::move(got));
        }
        return frames;
    }
};

TEST_F(RegScene, RegisteredLevelsRenderAsTheirLayersComposedBeforeAndAfterReading) {
    std::unique_ptr<QORScene> scene = registered_scene();
    ASSERT_NE(scene, nullptr);
    expect_registered_frames(scene.get());
    std::unique_ptr<QORScene> back = saved_and_read(*scene, "reg.scene");
    ASSERT_NE(back, nullptr);
    expect_registered_frames(back.get());
}

TEST_F(RegScene, AnOverlayBelowTheLevelsShowsWhereTheyLeaveItUncovered) {
    std::unique_ptr<QORScene> scene = registered_scene();
    ASSERT_NE(scene, nullptr);
    add_overlay(*scene);
    expect_registered_frames(scene.get());
    std::unique_ptr<QORScene> back = saved_and_read(*scene, "overlay.scene");
    ASSERT_NE(back, nullptr);
    expect_registered_frames(back.get());
}

TEST_F(RegScene, AnEffectAboveALevelColoursItOnlyWhereItIsOpaque) {
    std::unique_ptr<QORScene> scene = registered_scene();
    ASSERT_NE(scene, nullptr);
    add_effect(*scene);
    expect_registered_frames(scene.get());
    std::unique_ptr<QORScene> back = saved_and_read(*scene, "effect.scene");
    ASSERT_NE(back, nullptr);
    paint_effect(*back);
    expect_registered_frames(back.get());
}

// A reg blur between the upper level and the node softens that level on the
// node's working canvas, its "Reg Over" half kept from its surroundings.
TEST_F(RegScene, ABlurredLevelIsSoftenedUpToItsClaimedHalf) {
    blur_radius = 1.0;
    std::unique_ptr<QORScene> scene = registered_scene();
    ASSERT_NE(scene, nullptr);
    std::vector<std::unique_ptr<QORPixmap>> frames = expect_registered_frames(scene.get());
    ASSERT_EQ(frames.size(), 3u);
    blur_radius = 0.0;
    for (int frame = 1; frame <= 3; ++frame) {
        const QORPixmap* got = frames[static_cast<size_t>(frame - 1)].get();
        if (got != nullptr) {
            EXPECT_GT(differing_pixels(*got, *reference(*scene, frame)), 0) << "frame " << frame << " is blurred";
        }
    }
    blur_radius = 1.0;
    std::unique_ptr<QORScene> back = saved_and_read(*scene, "blur.scene");
    ASSERT_NE(back, nullptr);
    expect_registered_frames(back.get());
}

// Frames prepared here and rendered on the job queue's worker while this
// thread renders another are the frames rendered alone.
class RegistrationRenderThreads : public RegScene {};

TEST_F(RegistrationRenderThreads, TheWorkerAndThisThreadRenderTheFramesRenderedAlone) {
    std::unique_ptr<QORScene> scene = registered_scene();
    ASSERT_NE(scene, nullptr);
    std::vector<std::unique_ptr<QORPixmap>> alone = expect_registered_frames(scene.get());
    ASSERT_EQ(alone.size(), 3u);
    for (const auto& f : alone) ASSERT_NE(f, nullptr);
    RenderScene driver(scene.get(), kW, kH, 1.0, 0, 0, 8, 0, false);
    driver.set_field_view();
    driver.set_background(kBackground);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const int mine = 1 + round;
        std::vector<int> theirs;
        std::vector<std::unique_ptr<RenderScene::PreparedFrame>> prepared;
        for (int f = 1; f <= 3; ++f) {
            if (f == mine) continue;
            theirs.push_back(f);
            prepared.push_back(driver.prepare_frame(f));
            ASSERT_NE(prepared.back(), nullptr);
        }
        RenderJob job(driver, std::move(prepared));
        job.submit();
        // No early return while the job runs: it uses the driver and the scene.
        for (int i = 0; i < 3; ++i) {
            std::unique_ptr<QORPixmap> got(driver.render_frame(mine, nullptr, 1));
            EXPECT_TRUE(got != nullptr && differing_pixels(*got, *alone[static_cast<size_t>(mine - 1)]) == 0)
                << "frame " << mine << " here";
        }
        job.wait();
        ASSERT_EQ(job.state(), Job::kDone);
        ASSERT_EQ(job.made().size(), theirs.size());
        for (size_t i = 0; i < theirs.size(); ++i) {
            ASSERT_NE(job.made()[i], nullptr);
            EXPECT_EQ(differing_pixels(*job.made()[i], *alone[static_cast<size_t>(theirs[i] - 1)]), 0)
                << "frame " << theirs[i] << " on the worker";
        }
    }
    EXPECT_FALSE(drawing_provider_locked());
}

// The index of the drawing the level shows at the frame.
int index_at(CNodeInkPaint& level, int frame) {
    for (int k = 0; k < level.drawing_count(); ++k)
        if (level.drawing_id_at(k) == level.drawing_at(frame)) return k;
    return -1;
}

QORString path_at(CNodeInkPaint& level, int frame) {
    LockedDrawing d(level.drawing_at(frame));
    return d ? d->drawing_path() : QORString();
}

class RegSave : public RegScene {
protected:
    // The registered scene with the link dropped at frame 2 only: A's drawing of
    // frames 1 and 2 needs two registrations.
    void SetUp() override {
        RegScene::SetUp();
        through_matte = matte_on_upper();
        scene = registered_scene();
        ASSERT_NE(scene, nullptr);
        ListWalker w(scene->graph()->nodes());
        while (w.next() != nullptr)
            if (auto* r = dynamic_cast<CNodeReg*>(w.current())) reg = r;
        ASSERT_NE(reg, nullptr);
        auto* key = dynamic_cast<RegKeyCell*>(reg->reg_track()->make_key_at(2));
        ASSERT_NE(key, nullptr);
        key->reg_data()->set_links(ReggingLinks());
        auto* back = dynamic_cast<RegKeyCell*>(reg->reg_track()->make_key_at(3));
        ASSERT_NE(back, nullptr);
        ReggingLinks links;
        links.add_link(1, 0);
        back->reg_data()->set_links(links);
        alerts.texts.clear();
        a = level_named(*scene, "A.lvl");
        b = level_named(*scene, "B.lvl");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(a->drawing_at(1), a->drawing_at(2));
        ASSERT_NE(a->drawing_at(1), a->drawing_at(3));
    }
    virtual bool matte_on_upper() const { return false; }
    // The registration array on disk of the drawing at path.
    static std::unique_ptr<RegInfoArray> stored_array(const QORString& path) {
        Drawing d(new QORFileReference(path, 0, false), nullptr);
        if (!d.load_reg_array(false) || d.inq_reg_array() == nullptr) return nullptr;
        return std::make_unique<RegInfoArray>(*d.inq_reg_array());
    }
    std::unique_ptr<QORScene> scene;
    CNodeReg* reg = nullptr;
    CNodeInkPaint* a = nullptr;
    CNodeInkPaint* b = nullptr;
};

TEST_F(RegSave, EveryRegistrationADrawingNeedsIsOneVariant) {
    std::vector<std::vector<RegInfoUpdates>> updates;
    ASSERT_TRUE(reg->compute_registration_updates(updates));
    ASSERT_EQ(updates.size(), 2u);
    const int twice = index_at(*a, 1), once = index_at(*a, 3);
    ASSERT_EQ(updates[0].size(), 2u);
    const RegInfoUpdates& two = updates[0][static_cast<size_t>(twice)];
    ASSERT_EQ(two.size(), 2u) << "linked at frame 1, not at frame 2";
    EXPECT_EQ(two[0]->computed().count(), 1);
    EXPECT_EQ(two[1]->computed().count(), 0);
    const std::string own = path_at(*a, 1).c_str();
    const std::string copy = two[1]->file().local_path().c_str();
    EXPECT_EQ(copy, own.substr(0, own.size() - 4) + "+1.drw");
    const RegInfoUpdates& one = updates[0][static_cast<size_t>(once)];
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(one[0]->computed().count(), 1);
    const RegInfoEntry& e = one[0]->computed().entry(0);
    ASSERT_NE(e.reg_to(), nullptr);
    EXPECT_EQ(std::string(e.reg_to()->local_path().c_str()), std::string(path_at(*b, 3).c_str()));
    EXPECT_FALSE(e.flag()) << "B is ink and paint, not background lines";
    EXPECT_TRUE(one[0]->differs()) << "nothing saved yet";
    for (const auto& row : updates[1]) {
        // B is registered to nothing: one variant, empty, for a drawing it shows.
        EXPECT_LE(row.size(), 1u);
        for (const auto& u : row) EXPECT_EQ(u->computed().count(), 0);
    }
    const int choices[] = {0, 1, 0};
    for (int f = 1; f <= 3; ++f) EXPECT_EQ(reg->variant_choice(f, 0), choices[f - 1]) << f;
    EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(RegSave, SavingAsksThenWritesTheDrawingsAndTheirCopies) {
    const QORString own = path_at(*a, 1), other = path_at(*a, 3);
    const QORString copy = RegInfoUpdate::variant_path(own, 1);
    alerts.answer = 0;  // "Don't Save"
    EXPECT_FALSE(reg->save_registration(true));
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0].rfind("Saving the registration of ", 0), 0u) << alerts.texts[0];
    EXPECT_FALSE(std::filesystem::exists(copy.c_str())) << "nothing written";
    EXPECT_EQ(stored_array(other), nullptr);

    alerts.answer = 1;
    reg->set_not_saved(true);
    EXPECT_TRUE(reg->save_registration(true));
    EXPECT_FALSE(reg->not_saved());
    EXPECT_FALSE(reg->saving());
    std::unique_ptr<RegInfoArray> saved = stored_array(other);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->count(), 1);
    std::unique_ptr<RegInfoArray> first = stored_array(own);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->count(), 1);
    ASSERT_TRUE(std::filesystem::exists(copy.c_str()));
    std::unique_ptr<RegInfoArray> copied = stored_array(copy);
    EXPECT_TRUE(copied == nullptr || copied->count() == 0);
    // Saved: a second computation finds nothing to change in the drawings.
    std::vector<std::vector<RegInfoUpdates>> again;
    ASSERT_TRUE(reg->compute_registration_updates(again));
    EXPECT_FALSE(again[0][static_cast<size_t>(index_at(*a, 3))][0]->differs());
}

TEST_F(RegSave, ACopyThatCannotBeWrittenIsReportedAndLeavesTheDiskAlone) {
    const QORString copy = RegInfoUpdate::variant_path(path_at(*a, 1), 1);
    {
        std::ofstream blocker(copy.c_str());
        blocker << "in the way";
    }
    EXPECT_FALSE(reg->save_registration(false));
    EXPECT_EQ(alerts.count(QORMessage("regnode/CantSaveDrawing", MessageText(copy)).text.c_str()), 1);
    std::ifstream in(copy.c_str());
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "in the way");
}

TEST_F(RegSave, InputsThatAreNotLevelsOfTheirKindStopTheSave) {
    reg->change_input_type(1, kRegOverlay);
    std::vector<std::vector<RegInfoUpdates>> updates;
    EXPECT_FALSE(reg->compute_registration_updates(updates));
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_NE(alerts.texts[0].find("is not a background or overlay image"), std::string::npos) << alerts.texts[0];
}

// An image node the save takes for a raster-image node: the file it shows
// comes from the lookup the program installs.
class FakeRaster : public imagetest::FlatSource {
public:
    const char* class_name() const override { return "CNodeRasterImage"; }
};

QORString fake_image_name(CNode&, int frame) { return QORString(("/images/bg." + std::to_string(frame) + ".tif").c_str()); }
QORString no_image(CNode&, int) { return QORString("None"); }

// A drawing registered to an overlay is registered to the overlay's image
// file at that frame; an overlay showing none, or with no lookup installed,
// gives the drawing no entry for it.
struct OverlayName {
    RegImageNameLookup lookup;
    const char* path;  // null: no entry for the overlay
};
class RegSaveOverlay : public RegSave, public testing::WithParamInterface<OverlayName> {
protected:
    void TearDown() override {
        set_reg_image_name_lookup(nullptr);
        RegSave::TearDown();
    }
};

TEST_P(RegSaveOverlay, AnOverlayTargetIsItsImageFile) {
    const OverlayName c = GetParam();
    set_reg_image_name_lookup(c.lookup);
    auto* image = new FakeRaster();
    image->create_channels();
    scene->graph()->add_node(image);
    ASSERT_NE(scene->graph()->connect(image->output_channel(0), reg->input_channel(1), true), nullptr);
    reg->update_names(false);
    ASSERT_EQ(reg->names().size, 3);
    reg->change_input_type(2, kRegOverlay);
    auto* key = dynamic_cast<RegKeyCell*>(reg->reg_track()->make_key_at(3));
    ASSERT_NE(key, nullptr);
    ReggingLinks links;
    links.add_link(1, 0);
    links.add_link(2, 0);
    key->reg_data()->set_links(links);
    std::vector<std::vector<RegInfoUpdates>> updates;
    ASSERT_TRUE(reg->compute_registration_updates(updates)) << (alerts.texts.empty() ? "" : alerts.texts[0]);
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_TRUE(updates[2].empty()) << "an overlay has no drawings of its own";
    const RegInfoUpdates& at3 = updates[0][static_cast<size_t>(index_at(*a, 3))];
    ASSERT_EQ(at3.size(), 1u);
    const RegInfoArray& e = at3[0]->computed();
    ASSERT_EQ(e.count(), c.path != nullptr ? 2 : 1);
    ASSERT_NE(e.entry(0).reg_to(), nullptr);
    EXPECT_EQ(std::string(e.entry(0).reg_to()->local_path().c_str()), std::string(path_at(*b, 3).c_str()));
    if (c.path == nullptr) return;
    ASSERT_NE(e.entry(1).reg_to(), nullptr);
    EXPECT_EQ(std::string(e.entry(1).reg_to()->local_path().c_str()), c.path);
    EXPECT_FALSE(e.entry(1).flag()) << "an overlay is not background lines";
}

INSTANTIATE_TEST_SUITE_P(Lookups, RegSaveOverlay,
                         testing::Values(OverlayName{fake_image_name, "/images/bg.3.tif"}, OverlayName{no_image, nullptr},
                                         OverlayName{nullptr, nullptr}));

// A drawing whose input passes through a Reg Matte gets, for every variant,
// one matte file of its own beside it, named in each entry through that input.
class RegSaveMatte : public RegSave {
protected:
    bool matte_on_upper() const override { return true; }
};

TEST_F(RegSaveMatte, EachNewVariantRendersItsMatteOnceBesideTheDrawing) {
    std::vector<std::vector<RegInfoUpdates>> updates;
    ASSERT_TRUE(reg->compute_registration_updates(updates)) << (alerts.texts.empty() ? "" : alerts.texts[0]);
    const struct {
        int frame;
        int variant;
        int entries;
    } rows[] = {{1, 0, 1}, {2, 1, 0}, {3, 0, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.frame);
        const RegInfoUpdates& variants = updates[0][static_cast<size_t>(index_at(*a, r.frame))];
        ASSERT_GT(static_cast<int>(variants.size()), r.variant);
        const RegInfoArray& e = variants[static_cast<size_t>(r.variant)]->computed();
        ASSERT_EQ(e.count(), r.entries);
        if (r.entries == 0) continue;
        EXPECT_EQ(e.entry(0).reg_matte_index(), 0) << "A's own chain holds the matte";
        ASSERT_NE(e.entry(0).reg_matte(), nullptr);
        const std::string matte = e.entry(0).reg_matte()->local_path().c_str();
        EXPECT_EQ(matte, std::string(path_at(*a, r.frame).c_str()) + "/regmatte0.tiff");
        QORPixmap back{QORString(matte.c_str())};
        ASSERT_TRUE(back.is_loaded());
        EXPECT_EQ(back.samples_per_pixel(), 1u);
        EXPECT_EQ(back.width(), kDW);
        EXPECT_EQ(back.height(), kDH);
        EXPECT_FALSE(std::filesystem::exists(std::string(path_at(*a, r.frame).c_str()) + "/regmatte1.tiff")) << "once";
    }
    // B's entries name no matte: B has none.
    for (const auto& row : updates[1])
        for (const auto& u : row) EXPECT_EQ(u->computed().count(), 0);
}

// A drawing holds at most 64 registrations: 64 targets are saved whole, a 65th
// stops the save with its reason before anything is written.
struct TargetCount {
    int targets;
    bool saved;
};
class RegSaveLimit : public RegSave, public testing::WithParamInterface<TargetCount> {};

TEST_P(RegSaveLimit, ADrawingRegisteredToMoreThanItCanHoldStopsTheSave) {
    const TargetCount c = GetParam();
    // B again on channel 0 until A has that many targets, all linked at frame 1.
    for (int j = 2; j <= c.targets; ++j)
        ASSERT_NE(scene->graph()->connect(b->output_channel(0), reg->input_channel(0), false), nullptr);
    reg->update_names(false);
    ReggingLinks links;
    for (int j = 1; j <= c.targets; ++j) {
        reg->change_input_type(j, kRegInkPaint);
        links.add_link(j, 0);
    }
    ASSERT_EQ(links.count(), c.targets);
    auto* key = dynamic_cast<RegKeyCell*>(reg->reg_track()->make_key_at(1));
    ASSERT_NE(key, nullptr);
    key->reg_data()->set_links(links);
    std::vector<std::vector<RegInfoUpdates>> updates;
    testing::internal::CaptureStderr();
    EXPECT_EQ(reg->compute_registration_updates(updates), c.saved);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "refused before the array is asked";
    if (c.saved) {
        EXPECT_TRUE(alerts.texts.empty());
        EXPECT_EQ(updates[0][static_cast<size_t>(index_at(*a, 1))][0]->computed().count(), c.targets);
        return;
    }
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], QORMessage("regnode/TooManyRegs", MessageText(reg->name()),
                                          MessageText(path_at(*a, 1)), MessageText("64")).text.c_str());
    EXPECT_TRUE(updates.empty());
    EXPECT_EQ(reg->variant_count(), 0);
    alerts.answer = 1;
    EXPECT_FALSE(reg->save_registration(false));
    EXPECT_EQ(stored_array(path_at(*a, 3)), nullptr) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(Targets, RegSaveLimit,
                         testing::Values(TargetCount{RegInfoArray::kCapacity, true},
                                         TargetCount{RegInfoArray::kCapacity + 1, false}));

// A Register To node over A (its registered drawing, on channel 0) and B (on
// channel 1), A registered to B on frames 1 to 3 by B's on/off track; the full
// check of the drawings is on.
class RegisterToCheck : public RegScene {
protected:
    void SetUp() override {
        RegScene::SetUp();
        scene = std::make_unique<QORScene>();
        level_leaf = "A.lvl";
        a = add_level(*scene);
        level_leaf = "B.lvl";
        b = add_level(*scene);
        CNodeCamera* cam = a != nullptr && b != nullptr ? add_camera(*scene) : nullptr;
        ASSERT_NE(cam, nullptr);
        unsigned char result = 1;
        reg = static_cast<CNodeReg2*>(CNodeReg2::node_descriptor()->make_node(scene->graph(), &result));
        ASSERT_NE(reg, nullptr);
        reg->add_to_graph(scene->graph());
        scene->graph()->connect(a->output_channel(0), reg->input_channel(0), true);
        scene->graph()->connect(b->output_channel(0), reg->input_channel(1), true);
        scene->graph()->connect(reg->output_channel(0), cam->input_channel(0), false);
        on = new OnOffSubColumn();
        reg->add_sub_column(2, on, QORString("B"));
        key = on->make_key_at(1);
        ASSERT_NE(key, nullptr);
        key->set_hold_length(3);
        ASSERT_EQ(reg->links_at(3).count(), 1);
        defaults_set_entry("*.FullRegDirtyCheck", "true");
        alerts.texts.clear();
    }
    void TearDown() override {
        defaults_remove_entry("*.FullRegDirtyCheck");
        RegScene::TearDown();
    }
    // The check from a known state.
    bool checked(bool before) {
        reg->set_not_saved_raw(before);
        reg->check_not_saved();
        return reg->not_saved();
    }
    std::unique_ptr<QORScene> scene;
    CNodeReg2* reg = nullptr;
    CNodeInkPaint* a = nullptr;
    CNodeInkPaint* b = nullptr;
    OnOffSubColumn* on = nullptr;
    KeyCell* key = nullptr;
};

TEST_F(RegisterToCheck, TheDrawingsAreComparedWithTheRegistrationASaveWouldWrite) {
    EXPECT_TRUE(checked(false)) << "nothing saved into the drawings yet";
    ASSERT_TRUE(reg->save_registration(false));
    EXPECT_FALSE(reg->not_saved());
    EXPECT_FALSE(checked(true)) << "the drawings hold what a save would write";
    // Off at frame 2: A's drawing of frames 1 and 2 now needs two registrations.
    key->set_hold_length(1);
    EXPECT_TRUE(checked(false));
    EXPECT_TRUE(alerts.texts.empty());
    // Without the setting nothing is computed: the registration is out of date.
    defaults_remove_entry("*.FullRegDirtyCheck");
    key->set_hold_length(3);
    EXPECT_TRUE(checked(false));
}

TEST_F(RegisterToCheck, AComputationThatFailsLeavesTheMarkAsItWas) {
    // B made an overlay, which must be an image node: the save's computation stops.
    reg->set_input_type(1, kRegOverlay);
    ASSERT_EQ(reg->input_types()[1], kRegOverlay);
    for (bool before : {false, true}) {
        alerts.texts.clear();
        EXPECT_EQ(checked(before), before);
        EXPECT_EQ(alerts.texts.size(), 1u);
    }
}

}  // namespace
