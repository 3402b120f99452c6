// The Palette node: its track and copies, its stored forms old and new, the
// naming of its column after the linked level, and the palettes it chooses
// reaching the level and the rendered frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CDataDrawing.h"
#include "CNodeChannel.h"
#include "CNodeEvaluation.h"
#include "CNodePalette.h"
#include "ImageLibTestSupport.h"
#include "LockedDrawing.h"
#include "level_scene_fixture.h"
#include "PaletteLookupTable.h"
#include "PaletteRepoRegistry.h"
#include "QORString.h"
#include "StreamRoundTrip.h"
#include "TemplatePaletteList.h"

namespace {

QORString column_name_of(const XSNode& node) {
    const QORString* n = node.column() != nullptr ? node.column()->name() : nullptr;
    return n != nullptr ? *n : QORString("");
}

TEST(PaletteNode, MadeFromTheMenuWithItsPaletteTrackFollowingTheLevel) {
    ink_paint_plugin_start_up();
    unsigned char more = 1;
    std::unique_ptr<CNode> made(CNodePalette::node_descriptor()->factory()(nullptr, &more));
    EXPECT_EQ(more, 0);
    auto* node = dynamic_cast<CNodePalette*>(made.get());
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->palette_column(), nullptr);
    EXPECT_EQ(node->palette_column(), node->get_sub_column(1));
    ASSERT_NE(node->palette_column()->name(), nullptr);
    EXPECT_EQ(*node->palette_column()->name(), QORString("Palette"));
    EXPECT_TRUE(node->name_follows_level());
    EXPECT_TRUE(node->column_name().is_empty());
    EXPECT_EQ(node->linked_level(), nullptr);
    std::unique_ptr<CNodeOp> op(node->make_op(0));
    ASSERT_NE(dynamic_cast<CNodePaletteOp*>(op.get()), nullptr);
    EXPECT_TRUE(op->always_evaluate());
}

TEST(PaletteNode, CopyKeepsTheFollowFlagAndATrackOfItsOwn) {
    ink_paint_plugin_start_up();
    CNodeGraph graph;
    auto* level = new CNodeInkPaint();
    auto* node = new CNodePalette();
    for (CNode* n : std::initializer_list<CNode*>{level, node}) {
        n->create_channels();
        graph.add_node(n);
    }
    level->column()->set_name(QORString("A"));
    ASSERT_NE(graph.connect(level->output_channel(0), node->input_channel(0), true), nullptr);
    ASSERT_EQ(node->column_name(), QORString("A"));
    // A name given by hand stops the following.
    node->column()->set_name(QORString("Mine"));
    node->update_column_name();
    ASSERT_FALSE(node->name_follows_level());
    for (bool follows : {false, true}) {
        SCOPED_TRACE(follows);
        if (follows) node->refresh_column();
        std::unique_ptr<CNodePalette> copy(static_cast<CNodePalette*>(node->copy()));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->name_follows_level(), node->name_follows_level());
        EXPECT_TRUE(copy->column_name().is_empty());
        EXPECT_EQ(copy->legacy_models(), nullptr);
        ASSERT_NE(copy->palette_column(), nullptr);
        EXPECT_NE(copy->palette_column(), node->palette_column());
    }
}

// A model list as streams of that version stored it: one model with two palettes.
void old_model_list(QOROStream& s) {
    roundtrip::Record model(ModelPaletteList::descriptor(), [](QOROStream& o) {
        store_string(o, QORString("Skin"));
        o << 2;
        store_string(o, QORString("Day"));
        store_string(o, QORString("Night"));
    });
    roundtrip::Record list(LevelModelList::descriptor(), [&](QOROStream& o) { o << 1 << static_cast<const QORObject*>(&model); });
    s << static_cast<const QORObject*>(&list);
}

TEST(PaletteNode, OldRecordsKeepTheirModelListAndTheCurrentFormRoundTrips) {
    ink_paint_plugin_start_up();
    struct Case {
        const char* what;
        int version;
        int extra_ints;
        bool list;
    } cases[] = {
        {"below 95: an integer, then the list", 90, 1, true},
        {"below 138: the list", 100, 0, true},
        {"below 138: no list", 100, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = old_record("CNodePalette", c.version, c.extra_ints, [&](QOROStream& s) {
            if (c.list)
                old_model_list(s);
            else
                s << static_cast<const QORObject*>(nullptr);
        });
        auto [node, next] = read_then_sentinel(bytes, "CNodePalette");
        auto* palette = dynamic_cast<CNodePalette*>(node.get());
        ASSERT_NE(palette, nullptr);
        EXPECT_EQ(next, kSentinel);
        if (!c.list) {
            EXPECT_EQ(palette->legacy_models(), nullptr);
            continue;
        }
        const LevelModelList* models = palette->legacy_models();
        ASSERT_NE(models, nullptr);
        ASSERT_EQ(models->count(), 1);
        EXPECT_EQ(models->model_name_of(0), QORString("Skin"));
        EXPECT_EQ(models->palette_name_of(0, 1), QORString("Night"));
        EXPECT_TRUE(palette->name_follows_level());
    }
    // The current form is the node part alone, read back to the same bytes.
    CNodePalette node;
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        const std::string bytes = roundtrip::write_object(binary, &node);
        roundtrip::ReadBack<CNodePalette> back = roundtrip::read_object<CNodePalette>(bytes);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        EXPECT_EQ(back.object->legacy_models(), nullptr);
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes);
    }
}

TEST(PaletteNode, AnotherObjectInPlaceOfTheModelListIsAStreamError) {
    ink_paint_plugin_start_up();
    const std::string bytes = old_record("CNodePalette", 100, 0, [](QOROStream& s) {
        QORString text("not a list");
        s << static_cast<const QORObject*>(&text);
    });
    auto [node, next] = read_then_sentinel(bytes, "CNodePalette");
    EXPECT_EQ(next, -1);
}

// A Palette node wired to a level whose column is named "A".
class PaletteNaming : public ::testing::Test {
protected:
    void SetUp() override {
        ink_paint_plugin_start_up();
        for (CNode* n : std::initializer_list<CNode*>{level, node}) {
            n->create_channels();
            graph.add_node(n);
        }
        rename_level("A");
    }
    void rename_level(const char* name) { level->column()->set_name(QORString(name)); }
    void rename_column(const char* name) { node->column()->set_name(QORString(name)); }
    void connect() { ASSERT_NE(graph.connect(level->output_channel(0), node->input_channel(0), true), nullptr); }

    CNodeGraph graph;
    CNodeInkPaint* level = new CNodeInkPaint();
    CNodePalette* node = new CNodePalette();
};

TEST_F(PaletteNaming, ColumnFollowsTheLevelUntilNamedByHandAndAgainOnceTheNamesAgree) {
    // The menu name the column got from its channels gives way to the level's.
    EXPECT_EQ(column_name_of(*node), QORString("Palette"));
    connect();
    EXPECT_EQ(node->linked_level(), level);
    EXPECT_EQ(column_name_of(*node), QORString("A"));
    EXPECT_EQ(node->column_name(), QORString("A"));
    struct Step {
        const char* what;
        const char* level_name;
        const char* column_name;  // given by hand; null: left as it is
        bool follows;
        const char* shown;
    } steps[] = {
        {"the level renamed", "B", nullptr, true, "B"},
        {"the column renamed by hand", "B", "Mine", false, "Mine"},
        {"the level renamed again", "C", nullptr, false, "Mine"},
        {"the column given the level's name", "C", "C", true, "C"},
        {"following again", "D", nullptr, true, "D"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        rename_level(s.level_name);
        if (s.column_name != nullptr) rename_column(s.column_name);
        node->update_column_name();
        EXPECT_EQ(node->name_follows_level(), s.follows);
        EXPECT_EQ(column_name_of(*node), QORString(s.shown));
        EXPECT_EQ(node->column_name(), QORString(s.shown));
    }
}

TEST_F(PaletteNaming, RefreshKeepsAColumnNameGivenByHand) {
    connect();
    struct Case {
        const char* column_name;
        bool follows;
        const char* shown;
    } cases[] = {
        {"Mine", false, "Mine"},
        {"A", true, "A"},
        // A column without a name takes the level's.
        {"", true, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column_name);
        rename_column(c.column_name);
        node->refresh_column();
        EXPECT_EQ(node->name_follows_level(), c.follows);
        EXPECT_EQ(column_name_of(*node), QORString(c.shown));
        EXPECT_EQ(node->column_name(), QORString(c.shown));
    }
}

// Level A through a Palette node whose own key chooses a palette of other
// colours, into the camera.
class PaletteNodeScene : public LevelSceneTest {
protected:
    // A palette of other colours for the model the level's drawings use (model 1).
    void make_other(int drawing_id) {
        LockedDrawing d(drawing_id);
        ASSERT_NE(d.get(), nullptr);
        model = d.get()->model_table()->at(1);
        ASSERT_NE(model, nullptr);
        other = std::make_unique<PalPalette>(nullptr, model);
        other->add_attribute_raw(1, VisualAttribute(QORColour(0, 1, 0)));
        other->add_attribute_raw(2, VisualAttribute(QORColour(1, 0.5, 0, 0.5, false)));
        other->add_attribute_raw(3, VisualAttribute(0.5f));
        other->add_attribute_raw(4, VisualAttribute(QORColour(0, 1, 0, 0, false)));
        other->add_attribute_raw(5, VisualAttribute(QORColour(0.5, 0, 0)));
    }

    // The scene; null members when a part cannot be made.
    void make_scene() {
        scene = std::make_unique<QORScene>();
        level = add_level(*scene);
        if (level == nullptr) return;
        make_other(level->drawing_at(1));
        if (other == nullptr) return;
        node = static_cast<CNodePalette*>(CNodePalette::node_descriptor()->factory()(nullptr, nullptr));
        node->create_channels();
        node->add_to_graph(scene->graph());
        // Connecting it gives the node its level: its models, then the key.
        ASSERT_NE(scene->graph()->connect(level->output_channel(0), node->input_channel(0), true), nullptr);
        ASSERT_EQ(node->linked_level(), level);
        chosen = choose_palette(*node->palette_column(), 1, other.get());
        CNodeCamera* cam = add_camera(*scene);
        ASSERT_NE(cam, nullptr);
        scene->graph()->connect(node->output_channel(0), cam->input_channel(0), false);
    }

    // The drawing data of the node's output evaluated at the frame.
    std::unique_ptr<CNodeEvaluation> evaluate(CNode* at, int frame) {
        auto eval = std::make_unique<CNodeEvaluation>(kDataDrawing, at, 0);
        auto* data = dynamic_cast<CDataDrawing*>(eval->result_data());
        EXPECT_NE(data, nullptr);
        if (data == nullptr) return eval;
        data->set_transform(frame, false, false, 0, Matrix44(), BoundIntRect());
        eval->prepare();
        eval->generate(nullptr);
        return eval;
    }

    static std::vector<PalPalette*> palettes_of(const PaletteLookupTable* table, int slot) {
        std::vector<PalPalette*> out;
        const PalPaletteCPtrEDList* list = table != nullptr ? table->slot_list(slot) : nullptr;
        for (auto* n = list != nullptr ? list->first() : nullptr; n != nullptr; n = list->next_of(n)) out.push_back(n->value);
        return out;
    }

    PalTemplate* model = nullptr;
    std::unique_ptr<PalPalette> other;
    std::unique_ptr<QORScene> scene;
    CNodeInkPaint* level = nullptr;
    CNodePalette* node = nullptr;
    const PaletteSelectionList* chosen = nullptr;
};

TEST_F(PaletteNodeScene, FramesAreDrawnWithThePaletteNodesPalettes) {
    make_scene();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(column_name_of(*node), column_name_of(*level));
    for (int f = 1; f <= 3; ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(node->palette_column()->palettes_at(f), chosen);
        // The node's choice shows other colours than the level's own.
        EXPECT_GT(LevelSceneTest::differing_pixels(*composed(level, f, chosen),
                                                                 *composed(level, f, level->palettes_at(f))),
                  0);
    }
    expect_frames(scene.get(), [&](int f) { return node->palette_column()->palettes_at(f); });
}

// The graph refreshes every node twice after a load; a Palette node's read keys
// count their palettes in the repository once, as the level's do.
TEST_F(PaletteNodeScene, ReadKeysCountTheirPalettesOnce) {
    make_scene();
    ASSERT_NE(chosen, nullptr);
    std::unique_ptr<QORScene> read = saved_and_read(*scene, "s.scene");
    ASSERT_NE(read, nullptr);
    CNodePalette* back = nullptr;
    ListWalker w(read->graph()->nodes());
    while (w.next() != nullptr)
        if (auto* p = dynamic_cast<CNodePalette*>(w.current())) back = p;
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->palette_column(), nullptr);
    ASSERT_EQ(back->palette_column()->model_count(), 1);
    KaldraPaletteRepo* repo = PaletteRepoRegistry::instance().find(read.get());
    ASSERT_NE(repo, nullptr);
    KaldraPaletteFolder* model_folder = repo->folder(back->palette_column()->model_key(0));
    ASSERT_NE(model_folder, nullptr);
    ASSERT_NE(model_folder->entry(0), nullptr);
    // The node's key, read back, chooses the model's first palette too.
    EXPECT_EQ(model_folder->entry(0)->use_count(), 2) << "the level's key and the node's";
}

TEST_F(PaletteNodeScene, TheNodesTableReachesTheLevelWithItsPalettesInFront) {
    make_scene();
    ASSERT_NE(chosen, nullptr);
    std::unique_ptr<CNodeEvaluation> eval = evaluate(node, 1);
    auto* out = dynamic_cast<CDataDrawing*>(eval->result_data());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->drawing(), level->drawing_at(1));
    ASSERT_NE(out->lookup(), nullptr);
    const std::vector<PalPalette*> used = palettes_of(out->lookup(), out->lookup()->models()->model_number(model));
    ASSERT_FALSE(used.empty());
    EXPECT_EQ(used.front(), other.get());
    // The level kept the table: its own column's choice is not in it.
    for (PalPalette* p : used) EXPECT_NE(p, &pal.palette);
    // Behind the node's palettes, the level's first palette of the model.
    ASSERT_NE(level->palette_lists(), nullptr);
    const TemplatePaletteList* list = level->palette_lists()->find(model);
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->count(), 0);
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used.back(), list->palette_at(0));
    // Unwired, the node leaves the request as it is: no drawing, no table.
    scene->graph()->disconnect(node->input_channel(0)->connection(0), true);
    EXPECT_EQ(node->linked_level(), nullptr);
    eval = evaluate(node, 1);
    out = dynamic_cast<CDataDrawing*>(eval->result_data());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->drawing(), -1);
    EXPECT_EQ(out->lookup(), nullptr);
}

}  // namespace
