/*
 * Tests the premultiply node from its registration to the pixels it delivers. Chain wires a
 * one-pixel source to the node, and its render method evaluates the node for one frame. A test
 * sets the source's pixmap, renders, and compares the samples, with the on/off track, the disabled
 * flag, the pixel type and a missing input as the things that vary.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CDataImage.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "CNodePremultiply.h"
#include "ImageLibTestSupport.h"
#include "ImageNodeLibrary.h"
#include "Column.h"
#include "KeyCell.h"
#include "QORPixmap.h"
#include "SampleSubColumn.h"
#include "SubColumn.h"

namespace {

// source -> premultiply, the track keyed at frame 3 when asked.
struct Chain {
    explicit Chain(bool keyed) {
        g.stop_type_checking();
        unsigned char result = 1;
        source = static_cast<PixmapSource*>(PixmapSource::node_descriptor()->make_node(nullptr, &result));
        node = static_cast<CNodePremultiply*>(CNodePremultiply::node_descriptor()->make_node(nullptr, &result));
        g.add_node(source);
        g.add_node(node);
        g.connect(source->output_channel(0), node->input_channel(0), false);
        g.set_output_node(node);
        if (keyed) {
            SubColumn* track = node->get_sub_column(1);
            KeyCell* key = track->new_key();
            // The key keeps the value make_data gives it, which the keyed case below shows to mean
            // on.
            key->set_data(key->make_data());
            track->insert_key_cell(key, 3);
        }
    }
    // Returns null when the result is not image data or when no image was produced; otherwise the
    // caller owns the image. The evaluation ends with this call, so the image has to be taken out
    // first.
    std::unique_ptr<QORPixmap> render(int frame) {
        CNodeEvaluation e(kDataImage, node, 0);
        auto* d = dynamic_cast<CDataImage*>(e.result_data());
        if (d == nullptr) return nullptr;
        d->set_transform(frame, false, false, 0, Matrix44(), BoundIntRect(IntRect(1, 0, 0, 1)));
        e.prepare();
        e.generate(nullptr);
        return std::unique_ptr<QORPixmap>(d->take_image());
    }
    CNodeGraph g;
    PixmapSource* source;
    CNodePremultiply* node;
};

}  // namespace

TEST(CNodePremultiply, RegistersAsAnImageFilter) {
    // Has to come first, as start-up is what creates and stores the descriptor.
    image_nodes_start_up();
    CNodeDescriptor* d = CNodePremultiply::node_descriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ClassManager::instance()->inq_descriptor("CNodePremultiply"), d);
    EXPECT_EQ(d->base_name(), QORString("DWNode"));
    EXPECT_EQ(d->menu_name(), QORString("Premultiply Alpha"));
    EXPECT_EQ(d->category(), 20);
    EXPECT_FALSE(d->hidden());
    EXPECT_EQ(d->input_count(), 1);
    EXPECT_EQ(d->output_count(), 1);
    EXPECT_EQ(d->common_type(), kDataImage);

    unsigned char result = 1;
    std::unique_ptr<CNode> n(d->make_node(nullptr, &result));
    ASSERT_NE(n, nullptr);
    EXPECT_FALSE(n->is_structural());
    EXPECT_FALSE(n->follows_input_type());
    EXPECT_EQ(n->type_id(), n->type_id());
    // Its one track, unkeyed.
    auto* node = dynamic_cast<CNodePremultiply*>(n.get());
    ASSERT_NE(node, nullptr);
    auto* track = dynamic_cast<OnOffSubColumn*>(node->get_sub_column(1));
    ASSERT_NE(track, nullptr);
    EXPECT_STREQ(track->name()->c_str(), "Premultiply");
    EXPECT_EQ(track->first_key_cell(), nullptr);
    EXPECT_EQ(node->column()->track_count(), 1);
    std::unique_ptr<CNodeOp> op(n->make_op(0));
    auto* p = dynamic_cast<CNodePremultiplyOp*>(op.get());
    ASSERT_NE(p, nullptr);
    // A new worker starts with true even though the track has no key. Since unkeyed frames render
    // unchanged, the track must be consulted during evaluation.
    EXPECT_TRUE(p->premultiply());
}

TEST(CNodePremultiply, PremultipliesRgbaOnKeyedFramesOnly) {
    struct Case {
        const char* what;
        bool keyed;
        bool disabled;
        int frame;
        uint32_t type;
        std::vector<int> in, out;
    };
    // Each colour sample is multiplied by alpha over 255: 200 * 128 / 255 is about 100.4, giving
    // 100. Grey with alpha stays as it is although it has an alpha sample.
    const Case cases[] = {
        {"no key", false, false, 3, QORPixmap::RGBA8, {200, 100, 50, 128}, {200, 100, 50, 128}},
        {"keyed frame", true, false, 3, QORPixmap::RGBA8, {200, 100, 50, 128}, {100, 50, 25, 128}},
        {"before the key", true, false, 2, QORPixmap::RGBA8, {200, 100, 50, 128}, {200, 100, 50, 128}},
        {"disabled node", true, true, 3, QORPixmap::RGBA8, {200, 100, 50, 128}, {200, 100, 50, 128}},
        {"grey and alpha", true, false, 3, QORPixmap::GREY_ALPHA8, {200, 128}, {200, 128}},
        {"rgb", true, false, 3, QORPixmap::RGB8, {200, 100, 50}, {200, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chain chain(c.keyed);
        // The disabled case is also keyed at its frame, so only the flag can explain its unchanged
        // pixel.
        chain.node->set_disabled(c.disabled);
        chain.source->pixmap = std::make_unique<QORPixmap>(1, 1, c.type);
        for (size_t i = 0; i < c.in.size(); ++i) chain.source->pixmap->data()[i] = static_cast<unsigned char>(c.in[i]);
        std::unique_ptr<QORPixmap> result = chain.render(c.frame);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(samples_of(*result), c.out);
    }
}

TEST(CNodePremultiply, PremultipliesAgainWhatIsAlreadyPremultiplied) {
    Chain chain(true);
    chain.source->pixmap = pixel(QORPixmap::RGBA8, {100, 50, 25, 128});
    std::unique_ptr<QORPixmap> result = chain.render(3);
    ASSERT_NE(result, nullptr);
    // 25 * 128 / 255 is about 12.55, and the expected 13 shows that the result is rounded, not cut
    // off. Nothing marks a pixel as already done, so a second pass darkens it again.
    EXPECT_EQ(samples_of(*result), (std::vector<int>{50, 25, 13, 128}));
}

TEST(CNodePremultiply, PassesNothingOnWithoutAnInputImage) {
    Chain chain(true);
    // The source is wired but has no pixmap, so its worker sets no image.
    EXPECT_EQ(chain.render(3), nullptr);

    // No input at all.
    CNodeGraph g;
    unsigned char result = 1;
    CNode* alone = CNodePremultiply::node_descriptor()->make_node(nullptr, &result);
    g.add_node(alone);
    g.set_output_node(alone);
    CNodeEvaluation e(kDataImage, alone, 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    ASSERT_NE(d, nullptr);
    d->set_transform(3, false, false, 0, Matrix44(), BoundIntRect(IntRect(1, 0, 0, 1)));
    e.prepare();
    e.generate(nullptr);
    EXPECT_EQ(d->take_image(), nullptr);
}

TEST(CNodePremultiply, RefusesEveryFurtherWire) {
    Chain chain(false);
    // Chain has already wired the single input, so index 0 is taken, while -1 and 1 lie outside
    // the range.
    for (int i : {-1, 0, 1}) EXPECT_FALSE(chain.node->accepts_input_connection(i));
}
