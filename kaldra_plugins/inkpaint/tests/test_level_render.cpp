// Levels on their way to pixels: the level op's drawing data, the conversion
// to image data at either depth, transform nodes between, and the registration
// that wires them into the graph.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "AffineTestSupport.h"
#include "BitmapAlignment.h"
#include "CDataDrawing.h"
#include "CDataDrawingToImageConvertor.h"
#include "CDataImage.h"
#include "CNodeAddTone.h"
#include "CNodeAffineNodes.h"
#include "CNodeEvaluation.h"
#include "CNodeGenericOp.h"
#include "CNodeGraph.h"
#include "CNodeInkPaint.h"
#include "CNodeInkPaintOp.h"
#include "CNodeInkPaintTransformOps.h"
#include "CNodeLevelKinds.h"
#include "ChangeManager.h"
#include "ClassManager.h"
#include "Drawing.h"
#include "DrawingInfo.h"
#include "DrawingObjectProvider.h"
#include "DrawingProvider.h"
#include "GrayscaleHandle.h"
#include "ImageLibTestSupport.h"
#include "InkPaintPlugin.h"
#include "LevelModelList.h"
#include "QORFileReference.h"
#include "QORPixmap.h"
#include "RegionLyrContainer.h"
#include "RenderedDrawing.h"
#include "StreamRoundTrip.h"
#include "TemplatePaletteList.h"
#include "PalPalette.h"
#include "PixModList.h"
#include "PixModPixOp.h"
#include "PixOpInvert.h"
#include "drawing_dir.h"
#include "image_fixture.h"
#include "painted_fixture.h"
#include "region_writers.h"

namespace {
using namespace fixture;

// A level whose frame 1 shows the drawing, coloured by the fixture's palette;
// the other frames show none.
class FixtureLevel : public CNodeInkPaint {
public:
    FixtureLevel(int id, PalPalette* palette) : id_(id), selection_(1) { selection_.set_palette(0, palette, false); }
    int drawing_at(int frame) const override { return frame == 1 ? id_ : -1; }
    const PaletteSelectionList* palettes_at(int) const override { return &selection_; }
    QORColour colour_at() const override { return QORColour(0, 0, 1); }

private:
    int id_;
    PaletteSelectionList selection_;
};

// The level's data comes with one colour change, as after a filter node.
class InvertedLevel : public FixtureLevel {
public:
    using FixtureLevel::FixtureLevel;
    CNodeOp* make_op(int) override {
        struct Op : CNodeInkPaintOp {
            using CNodeInkPaintOp::CNodeInkPaintOp;
            void init_data(ProgressMonitor* progress) override {
                CNodeInkPaintOp::init_data(progress);
                if (auto* d = dynamic_cast<CDataDrawing*>(own_data())) d->append_pixmod(PixModPixOp(new PixOpInvert()));
            }
        };
        return new Op(this);
    }
};

class LevelRender : public testing::Test {
protected:
    void SetUp() override {
        install_affine_for_tests();
        ink_paint_plugin_start_up();
        graph.stop_type_checking();
    }
    void TearDown() override {
        for (const QORString& p : paths) release_drawing_path(p);
    }
    // A saved painted drawing opened through the provider.
    int open_drawing(int top) {
        dirs.push_back(std::make_unique<test_dirs::Drawing>("level"));
        const QORString path = dirs.back()->path;
        EXPECT_TRUE(painted_drawing(path, history, pal.models, top)->save());
        set_drawing_maker(nullptr);
        const int id = drawing_id_for_path(path, 0);
        paths.push_back(path);
        if (auto* d = dynamic_cast<Drawing*>(lock_drawing(id))) {
            d->set_models(pal.models, false);
            unlock_drawing(id);
        }
        return id;
    }
    FixtureLevel* add_level(int id) {
        auto* level = new FixtureLevel(id, &pal.palette);
        level->create_channels();
        graph.add_node(level);
        return level;
    }

    Palettes pal;
    ChangeManager history{1};
    CNodeGraph graph;
    std::vector<std::unique_ptr<test_dirs::Drawing>> dirs;
    std::vector<QORString> paths;
};

// Frame 1 of the node's output as image data through the matrix over the region.
struct Rendered {
    std::unique_ptr<QORPixmap> image;
    BoundIntRect region;
    bool opaque = false;
};
Rendered render(CNode* node, const Matrix44& m, const BoundIntRect& region, bool sixteen, int frame = 1) {
    Rendered out;
    CNodeEvaluation e(kDataImage, node, 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    if (d == nullptr) return out;
    d->set_transform(frame, false, sixteen, 0, m, region);
    e.prepare();
    e.generate(nullptr);
    out.region = d->region();
    out.opaque = d->opaque();
    out.image.reset(d->take_image());
    return out;
}

// Every point onto the diagonal: the drawing covers a square but has no inside.
Matrix44 onto_diagonal() {
    Matrix44 m;
    m.elem(0, 0) = m.elem(0, 1) = m.elem(1, 0) = m.elem(1, 1) = 2;
    return m;
}

Matrix44 scale(double s, double tx = 0, double ty = 0) {
    Matrix44 m;
    m.elem(0, 0) = s;
    m.elem(1, 1) = s;
    m.elem(0, 3) = tx;
    m.elem(1, 3) = ty;
    return m;
}

const BoundIntRect kWide(IntRect(IntVector2(-20, -20), IntVector2(40, 40), 0));

bool same_pixels(const QORPixmap& a, const QORPixmap& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.type() != b.type()) return false;
    const int row = a.width() * (a.type() == QORPixmap::RGBA16 ? 8 : 4);
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.data() + static_cast<std::ptrdiff_t>(y) * a.bytes_per_row(),
                        b.data() + static_cast<std::ptrdiff_t>(y) * b.bytes_per_row(), static_cast<size_t>(row)) != 0)
            return false;
    return true;
}

TEST_F(LevelRender, TheOpNamesTheFramesDrawingAndBuildsItsLookupOnce) {
    const int id = open_drawing(kRed);
    ASSERT_GE(id, 0);
    FixtureLevel* level = add_level(id);
    struct Case {
        int frame;
        int drawing;
        bool lookup;
    } cases[] = {{1, id, true}, {2, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        CNodeEvaluation e(kDataDrawing, level, 0);
        auto* d = dynamic_cast<CDataDrawing*>(e.result_data());
        ASSERT_NE(d, nullptr);
        d->set_transform(c.frame, false, false, 0, Matrix44(), kWide);
        e.prepare();
        EXPECT_EQ(d->drawing(), c.drawing);
        ASSERT_EQ(d->lookup() != nullptr, c.lookup);
        EXPECT_EQ(d->colour().blue(), 1.0f);
        if (!c.lookup) continue;
        EXPECT_EQ(d->lookup()->primary_palette(1), &pal.palette);
        // Evaluated again, the data keeps the table it has.
        const PaletteLookupTable* first = d->lookup();
        e.prepare();
        EXPECT_EQ(d->lookup(), first);
    }
}

TEST_F(LevelRender, TheChosenPaletteWinsOverTheLevelsFirstPalette) {
    const int id = open_drawing(kRed);
    // The level's first palette colours index 1 green and index 6; the chosen
    // one colours only index 1, red.
    PalPalette first{nullptr, &pal.model};
    first.add_attribute_raw(1, VisualAttribute(QORColour(0, 1, 0)));
    first.add_attribute_raw(6, VisualAttribute(QORColour(0, 0, 1)));
    PalPalette chosen{nullptr, &pal.model};
    chosen.add_attribute_raw(1, VisualAttribute(QORColour(1, 0, 0)));
    TemplatePaletteList list("Model");
    list.add(&first);
    list.add(&chosen);
    PalTemplatePtrPaletteListPtrDict lists;
    lists.set(&pal.model, &list);

    auto* level = new FixtureLevel(id, &chosen);
    level->create_channels();
    graph.add_node(level);
    CNodeInkPaint::LevelState state = level->level_state();
    state.palette_lists = &lists;
    level->set_level_state(state);
    CNodeEvaluation e(kDataDrawing, level, 0);
    auto* d = dynamic_cast<CDataDrawing*>(e.result_data());
    ASSERT_NE(d, nullptr);
    d->set_transform(1, false, false, 0, Matrix44(), kWide);
    e.prepare();
    ASSERT_NE(d->lookup(), nullptr);
    EXPECT_EQ(d->lookup()->colour_of(0x101), QORColour(1, 0, 0)) << "the chosen palette";
    EXPECT_EQ(d->lookup()->colour_of(0x106), QORColour(0, 0, 1)) << "the first palette fills in";
    // The lists are the test's.
    state.palette_lists = nullptr;
    level->set_level_state(state);
}

TEST_F(LevelRender, ImagesAreTheRenderedDrawingAtEitherDepth) {
    const int id = open_drawing(kRed);
    FixtureLevel* level = add_level(id);
    for (bool sixteen : {false, true}) {
        SCOPED_TRACE(sixteen);
        auto other = [&]() -> DrawingProvider& {
            return sixteen ? rendered_drawing_provider() : rendered_drawing_provider_16();
        };
        const int others_before = [&] {
            DrawingProviderSection s("test");
            return other().entry_count();
        }();
        // Two image pixels a drawing pixel's half unit: one to one.
        Rendered r;
        const std::string errors = stderr_of([&] { r = render(level, scale(2), kWide, sixteen); });
        EXPECT_EQ(errors, "") << "every provider access inside a matched lock section";
        ASSERT_NE(r.image, nullptr);
        EXPECT_EQ(r.image->type(), sixteen ? QORPixmap::RGBA16 : QORPixmap::RGBA8);

        DrawingProviderSection s("test");
        EXPECT_EQ(other().entry_count(), others_before) << "the other depth's provider is left alone";
        DrawingProvider& p = sixteen ? rendered_drawing_provider_16() : rendered_drawing_provider();
        PaletteSelectionList chosen(1);
        chosen.set_palette(0, &pal.palette, false);
        std::unique_ptr<PaletteLookupTable> table(CNodeInkPaintOp::build_lookup(id, &chosen, nullptr));
        const int h = find_or_add(p, id, table.get(), 0);
        RenderedDrawing* rd = rendered_drawing(p, h);
        ASSERT_NE(rd, nullptr);
        const IntRect b = rd->bounds();
        EXPECT_EQ(r.region.rect(), IntRect(IntVector2(b.min_x(), b.min_y()), IntVector2(b.max_x(), b.max_y()), 0));
        QORPixmap* l0 = rd->level(0);
        ASSERT_NE(l0, nullptr);
        EXPECT_TRUE(same_pixels(*r.image, *l0));
        p.unlock_object(h);
        p.release(h);
    }
}

TEST_F(LevelRender, SwitchingDepthReleasesTheEntryOfThePreviousDepth) {
    FixtureLevel* level = add_level(open_drawing(kRed));
    CNodeEvaluation e(kDataImage, level, 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    ASSERT_NE(d, nullptr);
    auto* converter = dynamic_cast<CDataDrawingToImageConvertor*>(e.root()->converter());
    ASSERT_NE(converter, nullptr);
    auto provider = [](int depth) -> DrawingProvider& {
        return depth == 16 ? rendered_drawing_provider_16() : rendered_drawing_provider();
    };
    int held_depth = -1, held = -1;
    // Each request finds the entry again: held once, whatever the depths before.
    for (int depth : {8, 8, 16, 8}) {
        SCOPED_TRACE(depth);
        d->set_transform(1, false, depth == 16, 0, scale(2), kWide);
        e.prepare();
        e.generate(nullptr);
        DrawingProviderSection s("test");
        EXPECT_EQ(converter->entry_depth(), depth);
        ASSERT_GE(converter->entry(), 0);
        EXPECT_EQ(provider(depth).entry_at(converter->entry())->refs(), 1);
        if (held >= 0 && held_depth != depth) {
            EXPECT_EQ(provider(held_depth).entry_at(held)->refs(), 0) << "released at depth " << held_depth;
        }
        held_depth = depth;
        held = converter->entry();
    }
}

TEST_F(LevelRender, TheAreaIsOpaqueOnlyWhenEveryUsedColourIs) {
    struct Case {
        const char* what;
        int top;  // the paint over the visible rows
        Matrix44 placement;
        bool opaque;
    } cases[] = {
        {"opaque red", kRed, scale(2), true},
        {"half-transparent blue", kHalfBlue, scale(2), false},
        {"a placement that flattens the drawing", kRed, onto_diagonal(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int id = open_drawing(c.top);
        FixtureLevel* level = add_level(id);
        Rendered r;
        const std::string errors = stderr_of([&] { r = render(level, c.placement, kWide, false); });
        EXPECT_FALSE(r.region.is_empty());
        EXPECT_EQ(r.opaque, c.opaque);
        EXPECT_EQ(errors, "") << "no program error, no unlocked provider access";
    }
}

TEST_F(LevelRender, AFrameWithoutADrawingCoversNothing) {
    FixtureLevel* level = add_level(open_drawing(kRed));
    const Rendered r = render(level, scale(2), kWide, false, 2);
    EXPECT_TRUE(r.region.is_empty());
    EXPECT_EQ(r.image, nullptr);
}

template <class T>
T* add_node(CNodeGraph& g) {
    unsigned char result = 1;
    auto* d = dynamic_cast<CNodeDescriptor*>(T::descriptor());
    auto* n = static_cast<T*>(d->make_node(nullptr, &result));
    g.add_node(n);
    return n;
}

TEST_F(LevelRender, TransformNodesPlaceTheDrawingThroughTheirProduct) {
    const int id = open_drawing(kRed);
    FixtureLevel* level = add_level(id);
    auto* scale_node = add_node<CNodeScale>(graph);
    auto* move = add_node<CNodeTranslate>(graph);
    key(scale_node->scale_track(), 1, 2);
    key(move->move_track(), 1, 5, 3);
    graph.connect(level->output_channel(0), scale_node->input_channel(0), false);
    graph.connect(scale_node->output_channel(0), move->input_channel(0), false);

    // The level's data stays drawing data through the chain.
    {
        CNodeEvaluation e(kDataImage, move, 0);
        ASSERT_NE(e.result_data(), nullptr);
    }
    const Rendered chained = render(move, Matrix44(), kWide, false);
    CNodeGraph alone;
    alone.stop_type_checking();
    auto* single = new FixtureLevel(id, &pal.palette);
    single->create_channels();
    alone.add_node(single);
    // Move after scale: (x, y) -> 2 (x, y) + (5, 3) in scene units.
    const Rendered direct = render(single, scale(2, 5, 3), kWide, false);
    ASSERT_NE(chained.image, nullptr);
    ASSERT_NE(direct.image, nullptr);
    EXPECT_EQ(chained.region.rect(), direct.region.rect());
    EXPECT_TRUE(same_pixels(*chained.image, *direct.image));
}

// The character level's drawing, with the tone level's drawing and the
// prepared matte as one layer pair when every input is there.
TEST_F(LevelRender, AddToneLaysTheToneLevelAsOneLayerPairOverTheCharacter) {
    const int character_id = open_drawing(kRed);
    const int tone_id = open_drawing(kRed);
    struct Case {
        const char* what;
        bool tone, matte;
        int layers;
        bool tone_changed;
    } cases[] = {{"all inputs", true, true, 1, false},
                 {"tone level with a colour change", true, true, 1, true},
                 {"no matte", true, false, 0, false},
                 {"no tone level", false, true, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNodeGraph g;
        g.stop_type_checking();
        auto* character = new FixtureLevel(character_id, &pal.palette);
        character->create_channels();
        g.add_node(character);
        auto* tone = add_node<CNodeAddTone>(g);
        tone->set_use_alpha(false);
        g.connect(character->output_channel(0), tone->input_channel(CNodeAddTone::kCharacterLevel), false);
        if (c.tone) {
            auto* level = c.tone_changed ? new InvertedLevel(tone_id, &pal.palette)
                                         : new FixtureLevel(tone_id, &pal.palette);
            level->create_channels();
            g.add_node(level);
            g.connect(level->output_channel(0), tone->input_channel(CNodeAddTone::kToneLevel), false);
        }
        if (c.matte) {
            auto* source = new PixmapSource;
            source->pixmap = pixel(QORPixmap::RGBA8, {255, 255, 255, 255});
            source->create_channels();
            g.add_node(source);
            g.connect(source->output_channel(0), tone->input_channel(CNodeAddTone::kToneMatte), false);
        }
        CNodeEvaluation e(kDataDrawing, tone, 0);
        auto* d = dynamic_cast<CDataDrawing*>(e.result_data());
        ASSERT_NE(d, nullptr);
        d->set_transform(1, false, false, 0, Matrix44(), kWide);
        e.prepare();
        e.generate(nullptr);
        EXPECT_EQ(d->drawing(), character_id);
        ASSERT_EQ(d->drawing_layer_count(), c.layers);
        EXPECT_EQ(d->image_layer_count(), c.layers);
        if (c.layers == 0) continue;
        EXPECT_EQ(d->layer_drawing(0), tone_id);
        ASSERT_NE(d->layer_matte(0), nullptr);
        EXPECT_EQ(d->layer_matte(0)->samples_per_pixel(), 1u);
        // "Gray": white in the matte is no tone.
        EXPECT_EQ(samples_of(*d->layer_matte(0)), std::vector<int>{0});
        // The tone level's colour change goes with its layer, not the drawing.
        if (c.tone_changed) {
            ASSERT_NE(d->layer_modifier(0), nullptr);
            EXPECT_EQ(d->layer_modifier(0)->count(), 1);
        } else {
            EXPECT_EQ(d->layer_modifier(0), nullptr);
        }
        EXPECT_EQ(d->modifier(), nullptr);
    }
}

TEST(LevelRegistration, LevelKindsTransformOpsAndTheImageConversionAreRegistered) {
    ink_paint_plugin_start_up();
    struct Kind {
        CNodeDescriptor* descriptor;
        const char* name;
        const char* menu;
    } kinds[] = {{CNodeInkPaint::node_descriptor(), "CNodeInkPaint", "Ink&Paint"},
                 {CNodeNewLevel::node_descriptor(), "CNodeNewLevel", "Unscanned Level"},
                 {CNodeUnDopedLevel::node_descriptor(), "CNodeUnDopedLevel", "Undoped Level"}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        ASSERT_NE(k.descriptor, nullptr);
        EXPECT_EQ(ClassManager::instance()->inq_descriptor(k.name), k.descriptor);
        EXPECT_EQ(k.descriptor->menu_name(), QORString(k.menu));
        EXPECT_EQ(k.descriptor->category(), 40);
        EXPECT_FALSE(k.descriptor->hidden());
        EXPECT_EQ(k.descriptor->input_count(), 0);
        EXPECT_EQ(k.descriptor->output_count(), 1);
        EXPECT_EQ(k.descriptor->output_type(0), kDataDrawing);
    }

    const char* ops[][2] = {{"CNodeInkPaintShearTransformOp", "CNodeShearTransform"},
                            {"CNodeInkPaintTransformOp", "CNodeTransform"},
                            {"CNodeInkPaintCameraOp", "CNodeCamera"},
                            {"CNodeInkPaintTranslateOp", "CNodeTranslate"},
                            {"CNodeInkPaintNSTranslateOp", "CNodeNSTranslate"},
                            {"CNodeInkPaintEWTranslateOp", "CNodeEWTranslate"},
                            {"CNodeInkPaintRotateOp", "CNodeRotate"},
                            {"CNodeInkPaintScaleOp", "CNodeScale"},
                            {"CNodeInkPaintXScaleOp", "CNodeXScale"},
                            {"CNodeInkPaintYScaleOp", "CNodeYScale"},
                            {"CNodeInkPaintXYScaleOp", "CNodeXYScale"},
                            {"CNodeInkPaintHorFlipOp", "CNodeHorFlip"},
                            {"CNodeInkPaintVerFlipOp", "CNodeVerFlip"}};
    for (const auto& op : ops) {
        SCOPED_TRACE(op[0]);
        auto* d = dynamic_cast<CNodeGenericOpDescriptor*>(ClassManager::instance()->inq_descriptor(op[0]));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->node_class_name(), QORString(op[1]));
        EXPECT_EQ(d->data_type(), kDataDrawing);
        EXPECT_EQ(d->base_name(), QORString("CNodeGenericOp"));
    }
    CDataTypeCompat* pair = CNodeGenericOpRegistry::instance().find_conversion(kDataDrawing, kDataImage);
    ASSERT_NE(pair, nullptr);
    CNodeInkPaint level;
    CNodeInkPaintOp op(&level);
    std::unique_ptr<CDataConvertor> converter(pair->make_converter(op));
    EXPECT_NE(dynamic_cast<CDataDrawingToImageConvertor*>(converter.get()), nullptr);
}

TEST(LevelKinds, EachKindKeepsItsClassThroughStreamsAndCopies) {
    ink_paint_plugin_start_up();
    CNodeNewLevel fresh;
    CNodeUnDopedLevel undoped;
    struct Case {
        CNodeInkPaint* node;
        const char* name;
    } cases[] = {{&fresh, "CNodeNewLevel"}, {&undoped, "CNodeUnDopedLevel"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.node->is_a("CNodeInkPaint"));
        std::unique_ptr<QORObject> copied(c.node->copy());
        ASSERT_NE(copied, nullptr);
        EXPECT_STREQ(copied->class_name(), c.name);
        for (bool binary : {false, true}) {
            const std::string bytes = roundtrip::write_object(binary, c.node);
            roundtrip::ReadBack<CNodeInkPaint> back = roundtrip::read_object<CNodeInkPaint>(bytes);
            ASSERT_NE(back.object, nullptr);
            EXPECT_EQ(back.error, 0);
            EXPECT_STREQ(back.object->class_name(), c.name);
        }
    }
}
}  // namespace
