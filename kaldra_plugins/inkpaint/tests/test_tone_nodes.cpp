// Add Tone and Ink/Paint Split nodes: registration (with the Palette node),
// stored forms, labels, the tone matte's preparation and the split's choice of
// provider entry.
#include <gtest/gtest.h>

#include <string>

#include "CDataDrawingToImageConvertor.h"
#include "CNodeAddTone.h"
#include "CNodeChannel.h"
#include "CNodeIPSplit.h"
#include "CNodePalette.h"
#include "ClassManager.h"
#include "ImageLibTestSupport.h"
#include "InkPaintPlugin.h"
#include "QORPixmap.h"
#include "StreamRoundTrip.h"

namespace {

// Building a std::string from a null pointer is undefined, so a null text becomes an empty one.
// The label test relies on this: a channel without a label compares as empty whichever way it is
// expressed.
std::string text_of(const MessageText& m) { return m.text.c_str() != nullptr ? m.text.c_str() : ""; }

TEST(ToneNodes, RegisterInTheInkAndPaintCategoryWithTheirChannelTypes) {
    ink_paint_plugin_start_up();
    struct Case {
        CNodeDescriptor* d;
        const char* name;
        const char* menu;
        std::vector<int> inputs, outputs;
    } cases[] = {
        {CNodePalette::node_descriptor(), "CNodePalette", "Palette", {kDataDrawing}, {kDataDrawing}},
        {CNodeAddTone::node_descriptor(), "CNodeAddTone", "Add Tone", {kDataDrawing, kDataImage, kDataDrawing},
         {kDataDrawing}},
        {CNodeIPSplit::node_descriptor(), "CNodeIPSplit", "Ink/Paint Split", {kDataDrawing}, {kDataImage, kDataImage}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.d, nullptr);
        // Compares pointers: the class manager must hand out the very descriptor the class itself
        // returns, not an equal one.
        EXPECT_EQ(ClassManager::instance()->inq_descriptor(c.name), c.d);
        EXPECT_EQ(c.d->base_name(), QORString("DWNode"));
        EXPECT_EQ(c.d->menu_name(), QORString(c.menu));
        EXPECT_EQ(c.d->category(), 40);
        EXPECT_FALSE(c.d->hidden());
        // The counts are asserted first, so the loops below never ask the descriptor for a channel
        // it does not have.
        ASSERT_EQ(c.d->input_count(), static_cast<int>(c.inputs.size()));
        ASSERT_EQ(c.d->output_count(), static_cast<int>(c.outputs.size()));
        for (size_t i = 0; i < c.inputs.size(); ++i) EXPECT_EQ(c.d->input_type(static_cast<int>(i)), c.inputs[i]);
        for (size_t i = 0; i < c.outputs.size(); ++i) EXPECT_EQ(c.d->output_type(static_cast<int>(i)), c.outputs[i]);
    }
    // Made from the menu, each node has its channels of those types.
    unsigned char more = 1;
    // The flag starts at 1, so finding 0 afterwards proves that the factory wrote it.
    std::unique_ptr<CNode> tone(CNodeAddTone::node_descriptor()->factory()(nullptr, &more));
    EXPECT_EQ(more, 0);
    ASSERT_NE(dynamic_cast<CNodeAddTone*>(tone.get()), nullptr);
    tone->create_channels();
    ASSERT_EQ(tone->input_count(), 3);
    // Input 1 is the only image among the three inputs, so this check would notice channels
    // created in the wrong order.
    EXPECT_EQ(tone->input_channel(1)->data_type(), kDataImage);
}

TEST(ToneNodes, AddToneFlagsGiveTheModeTextAndSurviveStoring) {
    ink_paint_plugin_start_up();
    // The text is built from two independent parts: invert adds "Inv " in front, and use_alpha
    // chooses "Alpha" over "Gray". All four combinations are listed, so swapped flags show up as a
    // wrong text.
    struct Case {
        bool invert, use_alpha;
        const char* text;
    } cases[] = {{false, false, "Gray"}, {false, true, "Alpha"}, {true, false, "Inv Gray"}, {true, true, "Inv Alpha"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CNodeAddTone node;
        node.set_invert(c.invert);
        node.set_use_alpha(c.use_alpha);
        EXPECT_EQ(node.description(), QORString(c.text));
        std::unique_ptr<CNodeAddTone> copied(static_cast<CNodeAddTone*>(node.copy()));
        EXPECT_EQ(copied->description(), QORString(c.text));
        for (bool binary : {false, true}) {
            const std::string bytes = roundtrip::write_object(binary, &node);
            roundtrip::ReadBack<CNodeAddTone> back = roundtrip::read_object<CNodeAddTone>(bytes);
            ASSERT_NE(back.object, nullptr);
            EXPECT_EQ(back.object->description(), QORString(c.text));
            // Writing the reloaded node again must give identical bytes, which also covers stored
            // fields that the description does not show.
            EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes);
        }
    }
}

TEST(ToneNodes, OldRecordsReadWithDefaultFlags) {
    ink_paint_plugin_start_up();
    for (const char* name : {"CNodeAddTone", "CNodeIPSplit"}) {
        SCOPED_TRACE(name);
        // The sentinel is the value that follows the node's record in the stream. Reading it back
        // intact shows that the node consumed exactly its own record; one byte too many or too few
        // would shift everything stored after it.
        auto [node, next] = read_then_sentinel(old_record(name, 100, 0), name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(next, kSentinel);
        // The cast is null for the split node, which has no such flags and is checked only for
        // loading and for its record's length.
        if (auto* tone = dynamic_cast<CNodeAddTone*>(node.get())) {
            // A record without the flags reads as not inverted and using alpha, the combination
            // that the node describes as "Alpha". Changing these defaults would change how scenes
            // with such records look.
            EXPECT_FALSE(tone->invert());
            EXPECT_TRUE(tone->use_alpha());
        }
    }
}

TEST(ToneNodes, ChannelLabelsNameKnownChannelsOnly) {
    ink_paint_plugin_start_up();
    CNodeAddTone tone;
    CNodeIPSplit split;
    const std::string tone_level = text_of(tone.input_channel_label(0));
    const std::string matte = text_of(tone.input_channel_label(1));
    const std::string character = text_of(tone.input_channel_label(2));
    EXPECT_FALSE(tone_level.empty());
    // The three comparisons cover every pair of input labels, so no two inputs can share a text.
    EXPECT_NE(tone_level, matte);
    EXPECT_NE(matte, character);
    EXPECT_NE(tone_level, character);
    EXPECT_NE(text_of(split.output_channel_label(0)), text_of(split.output_channel_label(1)));
    EXPECT_FALSE(text_of(split.output_channel_label(1)).empty());
    // The bad indexes lie just outside the valid range on both sides: inputs run from 0 to 2 and
    // outputs from 0 to 1, so 3 and 2 are the first ones past the end.
    for (int bad : {-1, 3}) EXPECT_TRUE(text_of(tone.input_channel_label(bad)).empty());
    for (int bad : {-1, 2}) EXPECT_TRUE(text_of(split.output_channel_label(bad)).empty());
}

// Gray and alpha run in opposite senses. Plain "Gray" turns the value round, so white 255 gives
// 255 - 255 = 0, and "Inv Gray" keeps it at 255. Plain "Alpha" keeps the value, so 200 stays 200,
// and "Inv Alpha" gives 255 - 200 = 55. An image without an alpha channel counts as opaque, hence
// 255. The 16-bit sample has both bytes at 255, so it reads as full white in either byte order and
// reduces to 255.
TEST(ToneNodes, MatteBecomesOneEightBitChannelAsTheModeChooses) {
    struct Case {
        const char* what;
        uint32_t type;
        std::initializer_list<unsigned char> samples;
        bool use_alpha, invert;
        int expected;
    } cases[] = {
        // White in a grey matte gives no tone in "Gray", black full tone.
        {"gray white", QORPixmap::GREY8, {255}, false, false, 0},
        {"gray black", QORPixmap::GREY8, {0}, false, false, 255},
        {"inv gray white", QORPixmap::GREY8, {255}, false, true, 255},
        {"alpha", QORPixmap::GREY_ALPHA8, {100, 200}, true, false, 200},
        {"inv alpha", QORPixmap::GREY_ALPHA8, {100, 200}, true, true, 55},
        {"alpha of an opaque image", QORPixmap::RGB8, {10, 20, 30}, true, false, 255},
        {"16-bit grey", QORPixmap::GREY16, {255, 255}, false, true, 255},
        {"colour by its grey", QORPixmap::RGB8, {0, 0, 0}, false, false, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QORPixmap> m = pixel(c.type, c.samples);
        // The matte is converted in place, so the checks below look at the same pixmap that went
        // in, now with one 8-bit sample per pixel whatever its type was.
        ASSERT_TRUE(CNodeAddToneOp::prepare_matte(*m, c.use_alpha, c.invert));
        EXPECT_EQ(m->samples_per_pixel(), 1u);
        EXPECT_EQ(m->bits_per_sample(), 8);
        // The image is a single pixel, so this byte is the whole result.
        EXPECT_EQ(m->row(0)[0], c.expected);
    }
}

TEST(ToneNodes, SplitOutputsUseTheInkAndThePaintEntries) {
    ink_paint_plugin_start_up();
    CNodeIPSplit split;
    struct Case {
        int output;
        bool ink;
        int flag;
    } cases[] = {{0, true, 1}, {1, false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        // The output index alone decides what the operation does: output 0 yields ink with entry
        // flag 1, and output 1 yields paint with entry flag 2.
        std::unique_ptr<CNodeOp> op(split.make_op(c.output));
        auto* s = dynamic_cast<CNodeIPSplitOp*>(op.get());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->is_ink(), c.ink);
        EXPECT_TRUE(s->always_evaluate());
        // Without a connected input: a converter set to its entry, and no image.
        s->copy_request_data_to_inputs();
        // The converter exists only between this request step and generate_data, so its flag has
        // to be read here.
        ASSERT_NE(s->split_converter(), nullptr);
        EXPECT_EQ(s->split_converter()->entry_flag(), c.flag);
        s->init_data(nullptr);
        // With no input connected the run must cope with null data, and it still has to drop the
        // converter, which the next check confirms.
        s->generate_data(nullptr);
        EXPECT_EQ(s->split_converter(), nullptr);
    }
}

}  // namespace
