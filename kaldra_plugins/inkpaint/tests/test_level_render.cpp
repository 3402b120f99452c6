// Levels on their way to pixels: the level op's drawing data, the conversion
// to image data at either depth, transform nodes between, and the registration
// that wires them into the graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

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
#include "CNodeIPSplit.h"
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
#include "PixOpApplyAlphaFactor.h"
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
    // The node has no folder; the overrides below stand in for what a loaded level would answer.
    // The palette is only pointed to and must outlive the node.
    FixtureLevel(int id, PalPalette* palette) : id_(id), selection_(1) { selection_.set_palette(0, palette, false); }
    int drawing_at(int frame) const override { return frame == 1 ? id_ : -1; }
    // The same selection serves all frames, also those without a drawing, so it is the drawing id
    // alone that makes a frame empty.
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
                // The base class goes first because it fills in the drawing data. The colour
                // change is then appended to that same data and so travels on with it to whatever
                // reads the level.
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
        // Each path opened by open_drawing() holds one use in the provider, which has to be given
        // back or the drawing would stay for later tests.
        for (const QORString& p : paths) release_drawing_path(p);
    }
    // A saved painted drawing opened through the provider; paint rows of a
    // drawing of w x h pixels.
    int open_drawing(int top, const std::vector<region_writers::Pairs>& paint_rows = {}, int w = 6, int h = 4) {
        // The directory object is kept in the fixture because the drawing's files must stay there
        // for as long as the drawing is in use.
        dirs.push_back(std::make_unique<test_dirs::Drawing>("level"));
        const QORString path = dirs.back()->path;
        EXPECT_TRUE((paint_rows.empty()
                         ? painted_drawing(path, history, pal.models, top)
                         : painted_drawing(path, history, pal.models, paint_rows, {{0, top}, {1, kClear}}, w, h))
                        ->save());
        // A maker put in by another test would answer in place of the saved file, so it is removed
        // before the path is looked up.
        set_drawing_maker(nullptr);
        const int id = drawing_id_for_path(path, 0);
        paths.push_back(path);
        // The models are set on the provider's own object, so every later user of the id sees
        // them. A successful lock is paired with an unlock.
        if (auto* d = dynamic_cast<Drawing*>(lock_drawing(id))) {
            d->set_models(pal.models, false);
            unlock_drawing(id);
        }
        return id;
    }
    // Paint with a hole: red, alpha 0, red across the bottom two rows.
    int open_holed() { return open_drawing(kRed, {{{2, 0}, {2, 1}, {2, 0}}, {{2, 0}, {2, 1}, {2, 0}}, {{6, 1}}, {{6, 1}}}); }
    FixtureLevel* add_level(int id) {
        auto* level = new FixtureLevel(id, &pal.palette);
        // The channels must exist before a test connects the level or evaluates its output. The
        // graph holds the node from the next line on.
        level->create_channels();
        graph.add_node(level);
        return level;
    }

    // Members are destroyed in reverse order. The palettes come first here so that the graph,
    // whose levels point at pal.palette, goes before they do.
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
    // The request has to be complete before prepare(), which works from it, and generate() then
    // makes the pixels. Region and opacity are read while the data still has its image;
    // take_image() hands that image to the caller.
    d->set_transform(frame, true, sixteen, 0, m, region);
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
    // A point (x, y) goes to (2x + 2y, 2x + 2y), so (3, 1) lands on (8, 8). The determinant is 0
    // and the matrix has no inverse, which is the case the opacity test needs.
    m.elem(0, 0) = m.elem(0, 1) = m.elem(1, 0) = m.elem(1, 1) = 2;
    return m;
}

Matrix44 scale(double s, double tx = 0, double ty = 0) {
    // Starts from the identity, so only the scale and the shift are set: scale(2, 5, 3) takes (1,
    // 1) to (7, 5).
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
    // Only the bytes that hold pixels are compared, 8 for a pixel of RGBA16 and 4 for one of
    // RGBA8. What a row carries beyond its width may differ between equal images, as may the row
    // length itself.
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
        // The column colour is there for both frames, also for the one without a drawing or
        // lookup.
        EXPECT_EQ(d->colour().blue(), 1.0f);
        if (!c.lookup) continue;
        EXPECT_EQ(d->lookup()->primary_palette(1), &pal.palette);
        // Evaluated again, the data keeps the table it has.
        const PaletteLookupTable* first = d->lookup();
        // Comparing the pointers shows that the second prepare() did not build an equal table
        // anew, which would also leave users of the first one with a dangling pointer.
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
    // The order matters: the first palette added is the fallback. Index 1 is in both palettes and
    // index 6 only in the first, so one lookup shows which palette wins and the other that gaps
    // are filled.
    list.add(&chosen);
    PalTemplatePtrPaletteListPtrDict lists;
    lists.set(&pal.model, &list);

    auto* level = new FixtureLevel(id, &chosen);
    level->create_channels();
    graph.add_node(level);
    // The state is read, changed in one member and set back whole, so the level's other members
    // stay as they were.
    CNodeInkPaint::LevelState state = level->level_state();
    state.palette_lists = &lists;
    level->set_level_state(state);
    CNodeEvaluation e(kDataDrawing, level, 0);
    auto* d = dynamic_cast<CDataDrawing*>(e.result_data());
    ASSERT_NE(d, nullptr);
    d->set_transform(1, false, false, 0, Matrix44(), kWide);
    e.prepare();
    ASSERT_NE(d->lookup(), nullptr);
    // Colours are asked for by index plus 0x100 here, so 0x101 is index 1 and 0x106 is index 6.
    EXPECT_EQ(d->lookup()->colour_of(0x101), QORColour(1, 0, 0)) << "the chosen palette";
    EXPECT_EQ(d->lookup()->colour_of(0x106), QORColour(0, 0, 1)) << "the first palette fills in";
    // The lists are the test's.
    state.palette_lists = nullptr;
    // The level lives in the fixture's graph and outlasts this function, while lists is a local.
    // Without this the level would keep a pointer to a dictionary that is gone.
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
        // The count is taken in a lock section of its own, which closes with the lambda. The
        // rendering below opens its own sections and must not find this one still open.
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
        // The same drawing, an equal lookup and the same last argument lead to the entry the
        // rendering used, so the image is compared with the cached pixels themselves and not with
        // a second rendering.
        const int h = find_or_add(p, id, table.get(), 0);
        RenderedDrawing* rd = rendered_drawing(p, h);
        ASSERT_NE(rd, nullptr);
        const IntRect b = rd->bounds();
        EXPECT_EQ(r.region.rect(), IntRect(IntVector2(b.min_x(), b.min_y()), IntVector2(b.max_x(), b.max_y()), 0));
        QORPixmap* l0 = rd->level(0);
        ASSERT_NE(l0, nullptr);
        EXPECT_TRUE(same_pixels(*r.image, *l0));
        // Two things are given back: the lock that came with rendered_drawing() and the use that
        // came with find_or_add(). Both calls need the section opened above, which lasts to the
        // end of the pass.
        p.unlock_object(h);
        p.release(h);
    }
}

TEST_F(LevelRender, SwitchingDepthReleasesTheEntryOfThePreviousDepth) {
    FixtureLevel* level = add_level(open_drawing(kRed));
    // One evaluation serves all requests, since an entry left over from an earlier depth can only
    // show up when the converter is kept.
    CNodeEvaluation e(kDataImage, level, 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    ASSERT_NE(d, nullptr);
    auto* converter = dynamic_cast<CDataDrawingToImageConvertor*>(e.root()->converter());
    ASSERT_NE(converter, nullptr);
    auto provider = [](int depth) -> DrawingProvider& {
        return depth == 16 ? rendered_drawing_provider_16() : rendered_drawing_provider();
    };
    // The depth and entry of the previous request; -1 means there was none yet.
    int held_depth = -1, held = -1;
    // The provider's own reference, which keeps a rendering between frames.
    constexpr int kCacheOwn = 1;
    // Each request finds the entry again: held once, whatever the depths before.
    for (int depth : {8, 8, 16, 8}) {
        SCOPED_TRACE(depth);
        d->set_transform(1, true, depth == 16, 0, scale(2), kWide);
        e.prepare();
        e.generate(nullptr);
        DrawingProviderSection s("test");
        EXPECT_EQ(converter->entry_depth(), depth);
        ASSERT_GE(converter->entry(), 0);
        // The count is 2, the cache's use and the converter's, at each step. Asking for 8 bits
        // twice must not raise it to 3, and going from 8 to 16 bits must drop the 8-bit entry to 1
        // while the 16-bit one stands at 2.
        EXPECT_EQ(provider(depth).entry_at(converter->entry())->refs(), kCacheOwn + 1);
        if (held >= 0 && held_depth != depth) {
            EXPECT_EQ(provider(held_depth).entry_at(held)->refs(), kCacheOwn) << "released at depth " << held_depth;
        }
        held_depth = depth;
        held = converter->entry();
    }
}

// An evaluation kept for the next frame, the level itself its root, shows
// that frame's drawing (here none) and not what the last frame left.
TEST_F(LevelRender, AReusedEvaluationShowsEachFramesOwnDrawing) {
    FixtureLevel* level = add_level(open_drawing(kRed));
    CNodeEvaluation e(kDataImage, level, 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    ASSERT_NE(d, nullptr);
    // Frame 2 has no drawing and comes between two that have one: it must not show the image of
    // frame 1, and the way back must find the drawing again.
    for (int frame : {1, 2, 1}) {
        SCOPED_TRACE(frame);
        d->set_transform(frame, true, false, 0, scale(2), kWide);
        e.prepare();
        e.generate(nullptr);
        if (frame == 1) {
            ASSERT_NE(d->image(), nullptr);
        } else {
            EXPECT_EQ(d->image(), nullptr) << "no drawing at frame 2";
        }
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
        // The flattened drawing still has a bounding square and so a region that is not empty.
        // That the area exists is not enough to call it opaque, since only a diagonal of it is
        // covered.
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

TEST_F(LevelRender, TransformNodesPlaceTheDrawingThroughTheirProduct) {
    const int id = open_drawing(kRed);
    FixtureLevel* level = add_level(id);
    auto* scale_node = add_node<CNodeScale>(graph);
    auto* move = add_node<CNodeTranslate>(graph);
    // The tracks are keyed at frame 1, the frame that render() asks for.
    key(scale_node->scale_track(), 1, 2);
    key(move->move_track(), 1, 5, 3);
    graph.connect(level->output_channel(0), scale_node->input_channel(0), false);
    graph.connect(scale_node->output_channel(0), move->input_channel(0), false);

    // The level's data stays drawing data through the chain.
    {
        CNodeEvaluation e(kDataImage, move, 0);
        // There is result data only if the last node's output can become image data, so this fails
        // early when the chain does not hand drawing data on.
        ASSERT_NE(e.result_data(), nullptr);
    }
    const Rendered chained = render(move, Matrix44(), kWide, false);
    // A second graph keeps the level for the direct rendering apart from the chain. Both levels
    // use the same drawing id and palette, so the pixels can differ only through the placement.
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
        // Without alpha the matte is made from the grey of the source. The source pixel is opaque
        // white, so with alpha it would have been taken as covered.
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
        // The character's drawing comes through in each case, also when the tone level or the
        // matte is missing; a missing input drops the tone and not the picture.
        EXPECT_EQ(d->drawing(), character_id);
        // A tone is a drawing layer and an image layer under the same index. The two counts must
        // agree, or a matte would be used with the wrong drawing.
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
        // The character keeps no modifier even when the tone level has a change; otherwise the
        // change would recolour the character too.
        EXPECT_EQ(d->modifier(), nullptr);
    }
}

// One drawing-data frame converted to image data by a converter of its own,
// as a level op and an image input would: the drawing at the one-to-one
// placement, coloured by the fixture's palette, with any tone layer pairs.
class Conversion : public LevelRender {
protected:
    // The matte must have width * height entries, as convert() copies it into the pixmap in one
    // piece.
    struct Tone {
        int drawing;
        std::vector<unsigned char> matte;  // 8-bit coverage, rows from the top
        int width, height;
        IntVector2 corner;  // the matte area's minimum corner in image pixels
        bool flag;
        bool invert = false;  // the layer's own colour change
    };
    struct Request {
        bool sixteen = false;
        int mode = 0;  // 0 the affine route
        int no_blend = 0;
        bool painted = true;
        bool invert = false;  // a colour change of the drawing and its tones
        double fade = 1.0;    // an alpha factor of the drawing below 1 fades it
        bool drawn_into = false;  // the target image made before the drawing is drawn into it
    };
    // Through the levels on the affine route, or rendered off it, at either depth.
    struct Route {
        const char* name;
        Request request;
    };
    // Each route lists sixteen, mode and no_blend in that order; the members left out keep their
    // defaults. Tests that go through all four hold the routes to the same pixel rules.
    static const std::array<Route, 4>& routes() {
        static const std::array<Route, 4> all = {{{"levels, 8 bits", {false, 0, 1}},
                                                  {"levels, 16 bits", {true, 0, 1}},
                                                  {"off the affine route, 8 bits", {false, 1, 1}},
                                                  {"off the affine route, 16 bits", {true, 1, 1}}}};
        return all;
    }
    PaletteLookupTable* lookup(int id) {
        PaletteSelectionList chosen(1);
        chosen.set_palette(0, &pal.palette, false);
        // Each call gives a new table, which the receiver takes over. The drawing and each of its
        // tones therefore get one each and never share.
        return CNodeInkPaintOp::build_lookup(id, &chosen, nullptr);
    }
    Rendered convert(int id, const Request& q, const std::vector<Tone>& tones = {}) {
        CDataDrawing d;
        d.set_drawing(id);
        d.set_lookup(lookup(id));
        d.set_colour(QORColour(0, 0, 1));
        CDataImage image;
        image.set_transform(1, q.painted, q.sixteen, q.mode, scale(2), kWide);
        image.set_no_blend(q.no_blend);
        CDataDrawingToImageConvertor converter(nullptr);
        // The image's request is first passed back to the drawing data, as it would travel up a
        // graph. This gives d its transform, which the next line and the tone layers use, so it
        // has to come before both.
        converter.convert_request_data_from(d, image);
        d.set_request_transform(d.transform());
        for (const Tone& t : tones) {
            // The drawing layer and the image layer are added in the same pass, which keeps the
            // two lists in step and makes them one tone.
            d.add_drawing_layer(t.drawing, lookup(t.drawing), d.transform());
            auto* m = new QORPixmap(t.width, t.height, QORPixmap::GREY8);
            std::memcpy(m->data(), t.matte.data(), t.matte.size());
            const PixModPixOp invert(new PixOpInvert());
            d.add_image_layer(m, BoundIntRect(IntRect(t.corner, IntVector2(t.corner.x + t.width, t.corner.y + t.height), 0)),
                              t.invert ? &invert : nullptr, t.flag);
        }
        // As a filter node downstream would: the drawing and every tone change.
        if (q.invert) d.append_pixmod(PixModPixOp(new PixOpInvert()));
        // Appended after the layers, a change reaches the tones as well as the drawing. A fade of
        // 1.0 appends nothing, so that request runs without any modifier.
        if (q.fade < 1.0) d.append_pixmod(PixModPixOp(new PixOpApplyAlphaFactor(q.fade)));
        converter.convert_immediate_data_to(d, image);
        // The target is made between the two conversion steps: the first one settles the region
        // that the target has to cover, and the second one draws into it.
        if (q.drawn_into) image.target_for_region(q.sixteen ? QORPixmap::RGBA16 : QORPixmap::RGBA8);
        converter.convert_generated_data_to(d, image, nullptr);
        Rendered out;
        out.region = image.region();
        out.opaque = image.opaque();
        out.image.reset(image.take_image());
        return out;
    }
    // A tone drawn alone, as its drawing image draws it (off the affine route).
    Rendered tone_alone(int tone, const Request& q) {
        // Only the mode is changed, so the tone is compared at the depth and with the options of
        // the route under test.
        Request alone = q;
        alone.mode = 1;
        return convert(tone, alone);
    }
};

// Pixel x of memory row y, 4 samples of the pixmap's depth.
std::array<int, 4> px(const QORPixmap& p, int x, int y) {
    // Samples are widened to int so that both depths can be handled alike. Row y counts in memory,
    // where row 0 is the top of the image and height - 1 its bottom.
    std::array<int, 4> v{};
    for (int c = 0; c < 4; ++c)
        v[static_cast<size_t>(c)] = p.bits_per_sample() == 16
                                        ? reinterpret_cast<const uint16_t*>(p.row(y))[4 * x + c]
                                        : p.row(y)[4 * x + c];
    return v;
}

// A tone pixel laid over a character pixel: where both alphas (c under, d
// of the tone) are there, each colour becomes (tone c + under (M - d)) / M.
std::array<int, 4> laid(const std::array<int, 4>& tone, const std::array<int, 4>& under, int M) {
    std::array<int, 4> v = under;
    if (under[3] == 0 || tone[3] == 0) return v;
    // The alpha stays that of the character. With M = 255, a tone of (0, 0, 128, 128) over (255,
    // 0, 0, 255) gives red 255 * 127 / 255 = 127 and blue 128 * 255 / 255 = 128. The products need
    // 64 bits, since 65535 * 65535 is more than an int holds.
    for (size_t c = 0; c < 3; ++c)
        v[c] = static_cast<int>((int64_t(tone[c]) * under[3] + int64_t(under[c]) * (M - tone[3])) / M);
    return v;
}

// Once a drawing's rendering is cached, its image covers only where the
// rendering shows anything, and is the image rendered afresh there and clear
// elsewhere, with and without a tone, at both depths.
TEST_F(Conversion, ACachedRenderingCoversOnlyWhereItShowsAndDrawsAsAfresh) {
    // A 40 x 24 drawing: paint in a block of rows 3 and 4, its ink line over
    // two pixels of row 0, clear elsewhere under an ink colour as wide as it.
    std::vector<region_writers::Pairs> rows(24, region_writers::Pairs{{40, 1}});
    // A pair is a run length and a colour index, and the runs of a row add up to its width: 12 + 8
    // + 20 = 40. Columns 12 to 19 of the two rows are therefore painted and the rest is clear.
    rows[3] = rows[4] = region_writers::Pairs{{12, 1}, {8, 0}, {20, 1}};
    const int character = open_drawing(kRed, rows, 40, 24);
    // The matte is larger than the drawing is wide and covers fully, so the tone is offered well
    // beyond the paint and would show if it were not held to the character.
    const Tone tone{open_drawing(kHalfBlue), std::vector<unsigned char>(48 * 16, 255), 48, 16, IntVector2(0, 0), false};
    for (const bool sixteen : {false, true})
        for (const bool toned : {false, true}) {
            SCOPED_TRACE(std::string(sixteen ? "16 bits" : "8 bits") + (toned ? ", tone" : ""));
            Request q;
            q.sixteen = sixteen;
            q.no_blend = 1;
            const std::vector<Tone> tones = toned ? std::vector<Tone>{tone} : std::vector<Tone>{};
            {
                DrawingProviderSection s("test");
                // Both providers drop their renderings of the character, so that the first
                // conversion has to render and the second finds the entry. The same call is made
                // twice below; only the order tells the two apart.
                invalidate_drawing(rendered_drawing_provider(), character);
                invalidate_drawing(rendered_drawing_provider_16(), character);
            }
            const Rendered afresh = convert(character, q, tones);
            const Rendered cached = convert(character, q, tones);
            ASSERT_TRUE(afresh.image && cached.image);
            ASSERT_FALSE(afresh.region.is_empty() || cached.region.is_empty());
            const IntRect& a = afresh.region.rect();
            const IntRect& c = cached.region.rect();
            EXPECT_LT(c.width() * c.height(), a.width() * a.height()) << "the cached one covers less";
            // The cached area must lie inside the fresh one. Smaller alone would not do, as a
            // shifted area could cut off something that shows.
            ASSERT_TRUE(a.min_x() <= c.min_x() && c.max_x() <= a.max_x() && a.min_y() <= c.min_y() &&
                        c.max_y() <= a.max_y());
            int differing = 0;
            for (int y = 0; y < a.height(); ++y)      // memory rows of the fresh image
                for (int x = 0; x < a.width(); ++x) {
                    // Regions count y upwards and memory rows run down, so x is shifted by the
                    // minimum corners and y by the maximum ones. If the fresh area ends at y = 24
                    // and the cached one at 10, fresh row 14 is row 14 + 10 - 24 = 0 of the cached
                    // image.
                    const int cx = x + a.min_x() - c.min_x(), cy = y + c.max_y() - a.max_y();
                    // Stays at zero for a pixel outside the cached area: the fresh image must be
                    // clear there, or the smaller area would lose something.
                    std::array<int, 4> want{};
                    if (cx >= 0 && cx < c.width() && cy >= 0 && cy < c.height()) want = px(*cached.image, cx, cy);
                    differing += px(*afresh.image, x, y) != want;
                }
            EXPECT_EQ(differing, 0);
        }
}

TEST_F(Conversion, AToneLayerCoversItsMatteAndOutsideItOnlyWithItsFlag) {
    const int character = open_holed();
    // Half-transparent tone paint over the bottom rows, its own ink at the bottom left.
    const int tone = open_drawing(kHalfBlue);
    // A matte over the left half of the 6 x 2 image; T marks the columns the
    // tone covers (the hole in columns 2 and 3 takes none).
    struct Case {
        const char* what;
        unsigned char coverage;
        bool flag;
        // One letter for each image column, used for both rows. The matte covers columns 0 to 2
        // and the flag decides about columns 3 to 5, so an empty matte with the flag set tones
        // just the right half.
        const char* toned;
    } cases[] = {{"full matte, flag clear", 255, false, "TTT..."},
                 {"full matte, flag set", 255, true, "TTTTTT"},
                 {"empty matte, flag set", 0, true, "...TTT"},
                 {"empty matte, flag clear", 0, false, "......"}};
    for (const Route& route : routes()) {
        SCOPED_TRACE(route.name);
        const int M = route.request.sixteen ? 65535 : 255;
        const Rendered under = convert(character, route.request), over = tone_alone(tone, route.request);
        ASSERT_NE(under.image, nullptr);
        ASSERT_NE(over.image, nullptr);
        // Equal regions let the same x and y be used in the character's image, the tone's and the
        // combined one.
        ASSERT_EQ(under.region.rect(), over.region.rect()) << "both drawings cover the same 6 x 2 pixels";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Six entries for a matte of 3 by 2, starting at the image's corner.
            const Tone layer{tone, std::vector<unsigned char>(6, c.coverage), 3, 2, IntVector2(0, 0), c.flag};
            const Rendered r = convert(character, route.request, {layer});
            ASSERT_NE(r.image, nullptr);
            ASSERT_EQ(r.image->width(), 6);
            ASSERT_EQ(r.image->height(), 2);
            EXPECT_EQ(r.region.rect(), under.region.rect());
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 6; ++x) {
                    SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
                    const std::array<int, 4> u = px(*under.image, x, y);
                    // The letter T also stands over the hole, where laid() returns the character's
                    // pixel unchanged because its alpha is 0.
                    const std::array<int, 4> want = c.toned[x] == 'T' ? laid(px(*over.image, x, y), u, M) : u;
                    EXPECT_EQ(px(*r.image, x, y), want);
                    if (x == 2 || x == 3) {
                        EXPECT_EQ(px(*r.image, x, y), (std::array<int, 4>{0, 0, 0, 0}))
                            << "no tone where the character is not";
                    }
                }
            // Into an image already there (another level's, here clear) the layers are laid apart first.
            Request into = route.request;
            into.drawn_into = true;
            // An image made beforehand must not change the outcome, since it is clear and adds
            // nothing under the layers.
            const Rendered again = convert(character, into, {layer});
            ASSERT_NE(again.image, nullptr);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 6; ++x) EXPECT_EQ(px(*again.image, x, y), px(*r.image, x, y)) << x << ", " << y;
        }
    }
}

// Colours inverted within their own coverage, as the inverting filter does.
std::array<int, 4> inverted(std::array<int, 4> v) {
    // Colours are held multiplied by alpha, so the inverse is taken from the pixel's alpha and not
    // from the maximum: (0, 0, 128, 128) becomes (128, 128, 0, 128). A clear pixel stays clear.
    for (size_t c = 0; c < 3; ++c) v[c] = v[3] - v[c];
    return v;
}

TEST_F(Conversion, ColourChangesApplyToTheDrawingAndToItsTones) {
    const int character = open_holed();
    const int tone = open_drawing(kHalfBlue);
    struct Case {
        const char* what;
        bool drawing_change, tone_layer, layer_change;
        // Which of the two pictures the change must have reached. In the last case the change is
        // the layer's alone and the character keeps its colours.
        bool character_inverted, tone_inverted;
    } cases[] = {{"the drawing's change", true, false, false, true, false},
                 {"a change after the tone was added", true, true, false, true, true},
                 {"the tone level's own change", false, true, true, false, true}};
    for (const Route& route : routes()) {
        SCOPED_TRACE(route.name);
        const int M = route.request.sixteen ? 65535 : 255;
        const Rendered under = convert(character, route.request), over = tone_alone(tone, route.request);
        ASSERT_NE(under.image, nullptr);
        ASSERT_NE(over.image, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Request q = route.request;
            q.invert = c.drawing_change;
            std::vector<Tone> layers;
            // A full matte over the left half with the flag set tones all six columns, so each
            // pixel where both show paint takes part in the comparison.
            if (c.tone_layer) layers.push_back({tone, std::vector<unsigned char>(6, 255), 3, 2, {0, 0}, true, c.layer_change});
            const Rendered r = convert(character, q, layers);
            ASSERT_NE(r.image, nullptr);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 6; ++x) {
                    SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
                    std::array<int, 4> want = px(*under.image, x, y);
                    if (c.character_inverted) want = inverted(want);
                    if (c.tone_layer) {
                        const std::array<int, 4> t = px(*over.image, x, y);
                        // Both pictures are inverted first and laid together afterwards, so the
                        // tone is mixed with the changed character and not with the original one.
                        want = laid(c.tone_inverted ? inverted(t) : t, want, M);
                    }
                    EXPECT_EQ(px(*r.image, x, y), want);
                }
        }
    }
}

TEST_F(Conversion, AToneMatteLiesAtItsOwnArea) {
    const int character = open_holed();
    // This tone is ink in all its pixels, so the place where it shows depends on the matte alone.
    const int tone = open_drawing(kInk, {{{6, 0}}, {{6, 0}}, {{6, 0}}, {{6, 0}}});
    const Rendered under = convert(character, {});
    ASSERT_NE(under.image, nullptr);
    // One covering pixel at image (5, 1): the top right, memory row 0.
    const Tone layer{tone, {255}, 1, 1, IntVector2(5, 1), false};
    const Rendered r = convert(character, {}, {layer});
    ASSERT_NE(r.image, nullptr);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            const bool toned = x == 5 && y == 0;
            EXPECT_EQ(px(*r.image, x, y) != px(*under.image, x, y), toned);
        }
    // The tone's alpha is 255, so the formula leaves 255 - 255 = 0 of the character's colour.
    EXPECT_EQ(px(*r.image, 5, 0), (std::array<int, 4>{0, 0, 128, 255})) << "the opaque tone ink replaces the red";
}

TEST_F(Conversion, TheDrawingImageShortcutGivesTheRenderedPixels) {
    // Without layers an 8-bit request off the affine route draws the drawing
    // image straight into the target; a layer that covers nothing sends the
    // same request through a rendered pixmap instead.
    const int character = open_holed();
    const int tone = open_drawing(kRed);
    for (int top : {kRed, kHalfBlue}) {
        SCOPED_TRACE(top);
        const int id = top == kRed ? character : open_drawing(top);
        // Eight bits, mode 1 and no_blend 1: the request that may take the shortcut.
        const Request q{false, 1, 1};
        const Rendered shortcut = convert(id, q);
        // A coverage of 0 with the flag clear changes no pixel, so the layer serves only to send
        // the request the longer way.
        const Rendered rendered = convert(id, q, {Tone{tone, {0}, 1, 1, IntVector2(0, 0), false}});
        ASSERT_NE(shortcut.image, nullptr);
        ASSERT_NE(rendered.image, nullptr);
        EXPECT_EQ(shortcut.region.rect(), rendered.region.rect());
        EXPECT_TRUE(same_pixels(*shortcut.image, *rendered.image));
    }
}

// The held entry's drawing image, its painted option set first when asked;
// none before an entry is held.
TEST_F(Conversion, TheConverterOffersTheHeldDrawingsImage) {
    CDataDrawingToImageConvertor converter(nullptr);
    EXPECT_EQ(converter.cached_image(true, true), nullptr);
    const int id = open_drawing(kRed);
    // Drawing and lookup together decide which rendering is held, so both are set before the entry
    // is acquired.
    converter.set_drawing(id);
    converter.set_lookup(lookup(id));
    converter.acquire_entry();
    ASSERT_GE(converter.entry(), 0);
    // With the first argument false the painted option is left alone and the second argument has
    // no effect, which is why the next call may pass true and still get the same image.
    DrawingImage* plain = converter.cached_image(false, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(converter.cached_image(false, true), plain) << "made once, then kept";
    for (bool painted : {false, true}) {
        SCOPED_TRACE(painted);
        EXPECT_NE(converter.cached_image(true, painted), nullptr);
        DrawingProviderSection section("test");
        RenderedDrawing* r = rendered_drawing(rendered_drawing_provider(), converter.entry());
        ASSERT_NE(r, nullptr);
        // The option is set on the shared rendering itself, so it is read back from the provider.
        // Reading takes a lock section and a lock on the entry, which is unlocked again below.
        EXPECT_EQ(r->painted(), painted);
        rendered_drawing_provider().unlock_object(converter.entry());
    }
}

TEST_F(Conversion, TheFirstOptionChoosesPaintOrLinesInTheColumnColour) {
    const int id = open_drawing(kRed);
    struct Case {
        bool painted;
        // When painted, ink and paint have their palette colours. Otherwise the ink takes the
        // column colour, which convert() sets to full blue, and the paint is left out as clear.
        std::array<int, 4> ink, paint;  // bottom row, columns 0 and 4
    } cases[] = {{true, {0, 0, 128, 255}, {255, 0, 0, 255}}, {false, {0, 0, 255, 255}, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.painted);
        Request q;
        q.painted = c.painted;
        const Rendered r = convert(id, q);
        ASSERT_NE(r.image, nullptr);
        const int bottom = r.image->height() - 1;
        EXPECT_EQ(px(*r.image, 0, bottom), c.ink);
        EXPECT_EQ(px(*r.image, 4, bottom), c.paint);
    }
}

TEST_F(LevelRender, SplitOutputsHoldOnlyTheInkOrOnlyThePaint) {
    FixtureLevel* level = add_level(open_drawing(kRed));
    auto* split = add_node<CNodeIPSplit>(graph);
    graph.connect(level->output_channel(0), split->input_channel(0), false);
    const std::array<int, 4> none{0, 0, 0, 0}, ink{0, 0, 128, 255}, red{255, 0, 0, 255};
    struct Case {
        int output;
        // Column 0 lies under the ink line and column 4 is plain paint. The ink output is clear in
        // column 4, while the paint output is red in both, because the paint runs on beneath the
        // ink.
        std::array<int, 4> under_ink, paint;  // bottom row, columns 0 and 4
    } cases[] = {{CNodeIPSplit::kInk, ink, none}, {CNodeIPSplit::kPaint, red, red}};
    for (int mode : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", output " << c.output);
            // The third argument picks the output, so each of the split node's two outputs gets an
            // evaluation of its own.
            CNodeEvaluation e(kDataImage, split, c.output);
            auto* d = dynamic_cast<CDataImage*>(e.result_data());
            ASSERT_NE(d, nullptr);
            d->set_transform(1, true, false, mode, scale(2), kWide);
            d->set_no_blend(1);
            const std::string errors = stderr_of([&] {
                e.prepare();
                e.generate(nullptr);
            });
            EXPECT_EQ(errors, "");
            std::unique_ptr<QORPixmap> p(d->take_image());
            ASSERT_NE(p, nullptr);
            const int bottom = p->height() - 1;
            EXPECT_EQ(px(*p, 0, bottom), c.under_ink);
            EXPECT_EQ(px(*p, 4, bottom), c.paint);
            // The top row is looked at as well, so that paint left in the ink output away from the
            // ink line would be noticed.
            EXPECT_EQ(px(*p, 4, 0), c.paint);
        }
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
        // Looking the class up by name must give the very descriptor the class itself returns; a
        // second one under the same name would describe the kind twice.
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
        // The op is tied to its node by this class name, so a wrong name would leave the node
        // without its op for drawing data.
        EXPECT_EQ(d->node_class_name(), QORString(op[1]));
        EXPECT_EQ(d->data_type(), kDataDrawing);
        EXPECT_EQ(d->base_name(), QORString("CNodeGenericOp"));
    }
    CDataTypeCompat* pair = CNodeGenericOpRegistry::instance().find_conversion(kDataDrawing, kDataImage);
    ASSERT_NE(pair, nullptr);
    CNodeInkPaint level;
    CNodeInkPaintOp op(&level);
    // The converter is made for an op of a level, and the caller owns it. It is declared after the
    // op and so destroyed before it.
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
        // A kind that did not make its own copy would come back as a plain CNodeInkPaint, which
        // the cast to the base class would not show; the class name does.
        EXPECT_STREQ(copied->class_name(), c.name);
        for (bool binary : {false, true}) {
            const std::string bytes = roundtrip::write_object(binary, c.node);
            // The record is read through the base type, so the class of the result comes from the
            // record and not from the type asked for.
            roundtrip::ReadBack<CNodeInkPaint> back = roundtrip::read_object<CNodeInkPaint>(bytes);
            ASSERT_NE(back.object, nullptr);
            EXPECT_EQ(back.error, 0);
            EXPECT_STREQ(back.object->class_name(), c.name);
        }
    }
}
// Opacity lets later stages skip what lies under the drawing, so a colour
// change that fades an opaque drawing must not leave it marked opaque.
TEST_F(Conversion, AColourChangeThatFadesTheDrawingIsNotOpaque) {
    const int id = open_drawing(kRed);
    struct Case {
        const char* what;
        double fade;
        bool opaque;
    } cases[] = {{"unchanged", 1.0, true}, {"faded to half", 0.5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Request q;
        q.fade = c.fade;
        const Rendered r = convert(id, q);
        ASSERT_NE(r.image, nullptr);
        EXPECT_EQ(r.opaque, c.opaque);
        int max_alpha = 0;
        for (int y = 0; y < r.image->height(); ++y)
            for (int x = 0; x < r.image->width(); ++x) max_alpha = std::max(max_alpha, px(*r.image, x, y)[3]);
        // The largest alpha is compared because one fully covering pixel is enough to tell the
        // cases apart: unchanged paint reaches 255, while a fade of 0.5 brings it to about half,
        // so no pixel may be left at 255.
        EXPECT_EQ(max_alpha < 255, !c.opaque) << "the pixels agree with the flag";
    }
}

}  // namespace
