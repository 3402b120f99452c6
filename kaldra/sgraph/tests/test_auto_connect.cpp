/*
 * Checks the wires that connect_new_node() and connect_to_latest_transmitter() make for a glyph
 * just added to a graph. Each test builds its own Connect fixture, places glyphs at chosen
 * positions, asks one of them to connect itself, and reads the result back from the channels
 * through fed_by() and feeds(). Larger y is downstream here: a node's consumer sits above it and
 * its feeder below. Where joining by distance is expected, the output node has to be set first.
 */
#include <gtest/gtest.h>

#include "CNodeChannel.h"
#include "ConnectionGlyph.h"
#include "SgraphTestSupport.h"

using namespace testsupport;
using sgtest::Edited;

namespace {

struct Connect : Edited {
    // Looks at the first connection of the channel. A missing channel and an unconnected one both
    // give null, so a null result does not tell them apart.
    CNode* fed_by(const CNode* n, int input = 0) const {
        const CNodeChannel* c = n->input_channel(input);
        return c != nullptr && c->connection_count() > 0 ? c->connection(0)->source()->node() : nullptr;
    }
    CNode* feeds(const CNode* n) const {
        const CNodeChannel* c = n->output_channel(0);
        return c != nullptr && c->connection_count() > 0 ? c->connection(0)->target()->node() : nullptr;
    }
};

}  // namespace

TEST(AutoConnect, ANewNodeJoinsItsNearestNeighboursWithin72Units) {
    struct Case {
        double distance;
        bool joined;
    };
    // The two distances bracket the reach: 71.9 still joins and 72.0 does not, so the limit itself
    // is excluded. The neighbours above and below are equally far away, so both wires appear or
    // neither does.
    for (Case c : {Case{71.9, true}, Case{72.0, false}}) {
        Connect s;
        CNode* out = s.add<TestFilter>("out", {0, c.distance})->node();
        s.graph.set_output_node(out);
        CNode* below = s.add<TestSource>("below", {0, -c.distance})->node();
        NodeGlyph* n = s.add<TestFilter>("n", {0, 0});
        n->connect_new_node();
        EXPECT_EQ(s.feeds(n->node()) == out, c.joined) << c.distance;
        EXPECT_EQ(s.fed_by(n->node()) == below, c.joined) << c.distance;
        // The caller commits the wiring as its step.
        s.graph.commit_changes(MessageText("drop"));
        // Committing without a wire must not leave an empty step in the history.
        EXPECT_EQ(s.history.count(), c.joined ? 1 : 0);
    }
}

TEST(AutoConnect, NoOutputNodeNoOutputsOrAReceiverBelowGiveNoWire) {
    {
        Connect s;  // no output node
        s.add<TestFilter>("up", {0, 40});
        NodeGlyph* n = s.add<TestFilter>("n", {0, 0});
        n->connect_new_node();
        EXPECT_EQ(s.feeds(n->node()), nullptr);
    }
    {
        Connect s;  // a node without outputs is joined neither way
        CNode* out = s.add<TestFilter>("out", {0, 40})->node();
        s.graph.set_output_node(out);
        s.add<TestSource>("below", {0, -40});
        // One input and no outputs. The source 40 units below is within reach, so the missing wire
        // comes from the lack of outputs and not from distance.
        NodeGlyph* n = s.add<TestFilter>("n", {0, 0}, 1, 0);
        n->connect_new_node();
        EXPECT_EQ(s.fed_by(n->node()), nullptr);
    }
    {
        Connect s;  // the nearest node above is a receiver: no other is tried
        CNode* out = s.add<TestFilter>("out", {0, 70})->node();
        s.graph.set_output_node(out);
        // At 60 units the receiver is nearer than the output node at 70, and both are within the
        // reach of 72.
        s.add<sgtest::CNodeUniversalReceiver>("r", {0, 60});
        NodeGlyph* n = s.add<TestSource>("n", {0, 0});
        // The search does return a target, so the refusal happens later, in connect_new_node().
        EXPECT_NE(n->find_downstream_target(), nullptr);
        n->connect_new_node();
        EXPECT_EQ(s.feeds(n->node()), nullptr);
    }
}

TEST(AutoConnect, AReceiverIsFedByTheTransmitterMadeLast) {
    Connect s;
    CNode* out = s.add<TestFilter>("out", {0, 300})->node();
    s.graph.set_output_node(out);
    NodeGlyph* r = s.add<sgtest::CNodeUniversalReceiver>("r", {0, 0});
    r->connect_to_latest_transmitter();
    EXPECT_EQ(s.fed_by(r->node()), nullptr);  // none yet
    CNode* first = s.add<sgtest::CNodeUniversalTransmitter>("t1", {0, -20})->node();
    // t1 is 20 units from the receiver and t2 about 707, so a choice by distance would take t1.
    // The higher serial number decides instead.
    CNode* last = s.add<sgtest::CNodeUniversalTransmitter>("t2", {500, -500})->node();
    ASSERT_GT(last->serial(), first->serial());
    EXPECT_EQ(r->latest_transmitter(), last);
    r->connect_to_latest_transmitter();
    EXPECT_EQ(s.fed_by(r->node()), last);
}

TEST(AutoConnect, ANodeWithInputsDroppedOnAWireIsSplicedIn) {
    Connect s;
    CNode* out = s.add<TestFilter>("out", {0, 200})->node();
    s.graph.set_output_node(out);
    CNode* src = s.add<TestSource>("src", {0, -200})->node();
    s.manager.add_wire_glyph(wire(s.graph, src, out));
    const auto* w = static_cast<ConnectionGlyph*>(static_cast<DisplayGraphic*>(out->input_channel(0)->connection(0)->graph_glyph()));
    const Vector2 middle = (w->source_end() + w->target_end()) * 0.5;
    // Both nodes lie roughly 200 units from the middle of the wire, far beyond the 72-unit reach,
    // so the connections checked below can come from splicing alone.
    NodeGlyph* n = s.add<TestFilter>("n", middle);
    n->connect_new_node();
    EXPECT_EQ(s.fed_by(n->node()), src);
    EXPECT_EQ(s.fed_by(out), n->node());
}
