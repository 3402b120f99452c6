/*
 * Checks the structural nodes through real graphs, columns and streams. Nodes are made by their
 * registered descriptors, so registration is exercised along with the node itself. The naming and
 * selection tests share a small graph in which two sources feed a transmitter and the transmitter
 * feeds a receiver. Stream tests write an object to bytes, read it back and compare flags, names
 * or member pointers. Ownership matters throughout: nodes added to a graph belong to it, while
 * nodes made or read outside one are freed by the test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "CNodeGroup.h"
#include "CNodeNullTransform.h"
#include "CNodePassOp.h"
#include "CNodeUniversalMacro.h"
#include "CNodeUniversalTransmitter.h"
#include "Column.h"
#include "CompositorTestSupport.h"
#include "StreamRoundTrip.h"
#include "StructuralNodeLibrary.h"

using namespace testsupport;

namespace {

template <class T>
T* make_node() {
    // Starts at 1 so that the check below proves make_node wrote 0 itself.
    unsigned char result = 1;
    auto* n = dynamic_cast<T*>(T::node_descriptor()->make_node(nullptr, &result));
    EXPECT_EQ(result, 0);
    return n;
}

template <class T>
T* add_node(CNodeGraph& g) {
    T* n = make_node<T>();
    // The graph owns the node from here on; the returned pointer is only for use while the graph
    // lives.
    g.add_node(n);
    return n;
}

std::string column_name(const XSNode& n) {
    // A missing column and a column without a name both come out as "".
    const QORString* s = n.column() != nullptr ? n.column()->name() : nullptr;
    return s != nullptr ? s->c_str() : "";
}

void rename(XSNode& n, const char* name) { n.column()->set_name(name); }

// BG and Char feed a transmitter, which feeds a receiver.
struct Pair {
    Pair() {
        g.stop_type_checking();
        bg = add<TestSource>(g, "BG");
        chr = add<TestSource>(g, "Char");
        tx = add_node<CNodeUniversalTransmitter>(g);
        rx = add_node<CNodeUniversalReceiver>(g);
        // The order of these wires shows in the transmitter's default name: BG first, then Char,
        // gives "BG, Char". The receiver is wired last, when that name is already in place.
        wire(g, bg, tx);
        wire(g, chr, tx);
        wire(g, tx, rx);
    }
    CNodeGraph g;
    TestSource* bg;
    TestSource* chr;
    CNodeUniversalTransmitter* tx;
    CNodeUniversalReceiver* rx;
};

}  // namespace

TEST(StructuralNodes, RegisterInMenuOrderWithTheirTypes) {
    structural_nodes_start_up();
    struct Row {
        CNodeDescriptor* d;
        const char* name;
        const char* base;
        const char* menu;
        bool hidden;
        int inputs, outputs;
    };
    const Row rows[] = {
        {CNodeNullTransform::node_descriptor(), "CNodeNullTransform", "DWNode", "Null", false, 1, 1},
        {CNodeNullJoint::node_descriptor(), "CNodeNullJoint", "CNodeNullTransform", "~Joint", false, 1, 1},
        {CNodeGroup::node_descriptor(), "CNodeGroup", "DWNode", "Group", false, 1, 1},
        {CNodeUniversalMacro::node_descriptor(), "CNodeUniversalMacro", "DWNode", "Macro", true, 0, 0},
        {CNodeUniversalTransmitter::node_descriptor(), "CNodeUniversalTransmitter", "DWNode", "Transmit", false, 1, 1},
        {CNodeUniversalReceiver::node_descriptor(), "CNodeUniversalReceiver", "DWNode", "Receive", false, 1, 1},
    };
    // Starting below zero lets the first index be 0. Since the rows stand in registration order,
    // each index must then exceed the one before it.
    int last_index = -1;
    std::set<int> ids;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(r.d, nullptr);
        // Looking the type up by name must give the very object the class holds, not an equal
        // second descriptor.
        EXPECT_EQ(ClassManager::instance()->inq_descriptor(r.name), r.d);
        EXPECT_GT(r.d->index(), last_index);
        last_index = r.d->index();
        EXPECT_EQ(r.d->base_name(), QORString(r.base));
        EXPECT_EQ(r.d->menu_name(), QORString(r.menu));
        EXPECT_EQ(r.d->category(), 0);
        EXPECT_EQ(r.d->hidden(), r.hidden);
        EXPECT_EQ(r.d->input_count(), r.inputs);
        EXPECT_EQ(r.d->output_count(), r.outputs);
        EXPECT_EQ(r.d->common_type(), 1);
        // Versions only rise along the class tree: never below the base's.
        EXPECT_GE(r.d->version(), ClassManager::instance()->inq_descriptor(r.base)->version());

        unsigned char result = 1;
        // Made outside a graph, so the test has to free it.
        std::unique_ptr<CNode> n(r.d->make_node(nullptr, &result));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(result, 0);
        EXPECT_STREQ(n->class_name(), r.name);
        EXPECT_EQ(n->class_descriptor(), r.d);
        EXPECT_TRUE(n->is_structural());
        EXPECT_TRUE(n->is_a("DWNode"));
        // insert reports false for an id already in the set, so two types sharing an id would fail
        // here.
        EXPECT_TRUE(ids.insert(n->type_id()).second);
        // Declared after the node so that it is destroyed first: the operation was built on that
        // node.
        std::unique_ptr<CNodeOp> op(n->make_op(0));
        auto* pass = dynamic_cast<CNodePassOp*>(op.get());
        ASSERT_NE(pass, nullptr);
        EXPECT_TRUE(pass->transparent_when_isolating());
        EXPECT_TRUE(pass->always_evaluate());
    }
    // A second start-up registers nothing again.
    const int count = ClassManager::instance()->count();
    structural_nodes_start_up();
    EXPECT_EQ(ClassManager::instance()->count(), count);
}

TEST(StructuralNodes, JointIsAPointWithAHiddenColumn) {
    CNodeGraph g;
    auto* null = add_node<CNodeNullTransform>(g);
    auto* joint = add_node<CNodeNullJoint>(g);
    EXPECT_EQ(column_name(*joint), ".");
    // The mask keeps the two low display bits, so other display flags cannot upset the comparison.
    EXPECT_EQ(joint->column()->display() & 3, 1);  // hidden, not contracted
    EXPECT_TRUE(joint->is_joint());
    EXPECT_FALSE(null->is_joint());
    EXPECT_EQ(joint->channel_pitch(), 1.0);
    EXPECT_EQ(joint->stub_length(), 1.0);
    EXPECT_EQ(null->channel_pitch(), 25.0);
    // Tries an index below the range, the joint's one input and an index past it; the override
    // refuses without looking at the number.
    for (int i : {-1, 0, 1}) EXPECT_FALSE(joint->accepts_input_connection(i));
    EXPECT_TRUE(null->accepts_input_connection(0));
    // The null node is named after its menu name, its column shown.
    EXPECT_EQ(column_name(*null), "Null");
    EXPECT_EQ(null->column()->display() & 3, 0);
}

TEST(StructuralNodes, TransmitterIsNamedAfterItsSourcesAndTheReceiverAfterIt) {
    Pair p;
    EXPECT_EQ(column_name(*p.tx), "BG, Char");
    EXPECT_EQ(column_name(*p.rx), "BG, Char");
    EXPECT_EQ(p.rx->transmitter(), p.tx);
    EXPECT_TRUE(p.tx->auto_name());

    // Another source renames both.
    TestSource* fg = add<TestSource>(p.g, "FG");
    // Only the transmitter gains a wire, so the receiver's new name shows that the change also
    // reaches the nodes downstream.
    wire(p.g, fg, p.tx);
    EXPECT_EQ(column_name(*p.tx), "BG, Char, FG");
    EXPECT_EQ(column_name(*p.rx), "BG, Char, FG");
}

TEST(StructuralNodes, AHandGivenNameStopsAutoNamingUntilTheDefaultComesBack) {
    Pair p;
    rename(*p.tx, "Crowd");
    TestSource* fg = add<TestSource>(p.g, "FG");
    // Wiring runs the sync: the last name seen is "BG, Char" but the column says "Crowd", so
    // auto_name goes off and "Crowd" stays, although the default is now "BG, Char, FG".
    wire(p.g, fg, p.tx);
    EXPECT_EQ(column_name(*p.tx), "Crowd");
    EXPECT_FALSE(p.tx->auto_name());
    EXPECT_EQ(column_name(*p.rx), "Crowd");  // the receiver follows the name in use

    rename(*p.tx, "BG, Char, FG");
    // Renaming touches the column alone. The flag comes back on in this sync, which finds the
    // column's name equal to the default, and so the next wire can rename the column again.
    p.tx->inputs_changed();
    EXPECT_TRUE(p.tx->auto_name());
    TestSource* sky = add<TestSource>(p.g, "Sky");
    wire(p.g, sky, p.tx);
    EXPECT_EQ(column_name(*p.tx), "BG, Char, FG, Sky");

    // The receiver's own name stops it following in the same way.
    rename(*p.rx, "Here");
    p.rx->inputs_changed();
    EXPECT_EQ(column_name(*p.rx), "Here");
    EXPECT_FALSE(p.rx->auto_name());
}

TEST(StructuralNodes, NamesAfterReadingBackAndEmptyNames) {
    // Read back, a node keeps the name it was stored with until that name is the default.
    std::unique_ptr<CNodeUniversalTransmitter> stored(make_node<CNodeUniversalTransmitter>());
    rename(*stored, "Crowd");
    // No sync has run on the object read back, which is why its last name is still empty below.
    auto tx = roundtrip::round_trip<CNodeUniversalTransmitter>(false, stored.get());
    ASSERT_NE(tx.object, nullptr);
    EXPECT_FALSE(tx.object->auto_name());
    EXPECT_TRUE(tx.object->last_name().is_empty());
    std::unique_ptr<CNodeUniversalReceiver> stored_rx(make_node<CNodeUniversalReceiver>());
    auto rx = roundtrip::round_trip<CNodeUniversalReceiver>(true, stored_rx.get());
    ASSERT_NE(rx.object, nullptr);
    EXPECT_FALSE(rx.object->auto_name());

    Pair p;
    rename(*p.tx, "Crowd");
    // Makes the transmitter note its new name and drop the flag, so "Crowd" is the default the
    // receiver is synced against next.
    p.tx->inputs_changed();
    rename(*p.rx, "Here");
    p.rx->inputs_changed();
    ASSERT_FALSE(p.rx->auto_name());
    // A receiver whose column has no name takes its transmitter's, whatever its flag.
    rename(*p.rx, "");
    // The flag is off here, yet the empty current name alone is enough to make sync write the
    // default, "Crowd".
    p.rx->inputs_changed();
    EXPECT_EQ(column_name(*p.rx), "Crowd");

    // Copies keep the flag and start with no name seen.
    CNodeUniversalTransmitter copy(*p.tx);
    EXPECT_FALSE(copy.auto_name());
    EXPECT_TRUE(copy.last_name().is_empty());
    EXPECT_NE(copy.column(), p.tx->column());
    CNodeUniversalReceiver rx_copy(*p.rx);
    EXPECT_EQ(rx_copy.auto_name(), p.rx->auto_name());
}

TEST(StructuralNodes, ReceiverShowsItsInputOnlyWhileItOrItsTransmitterIsSelected) {
    Pair p;
    EXPECT_EQ(p.rx->input_count(), 0);
    EXPECT_FALSE(p.rx->default_true_query());
    p.rx->set_selected(true);
    EXPECT_EQ(p.rx->input_count(), 1);
    p.rx->set_selected(false);
    // The receiver is unselected by now, so the count of 1 can come only from its look at the
    // transmitter's selection.
    p.tx->set_selected(true);
    EXPECT_EQ(p.rx->input_count(), 1);
    p.tx->set_selected(false);
    EXPECT_EQ(p.rx->input_count(), 0);

    // Upstream lists stop at the receiver unless grouped nodes are asked for.
    std::unique_ptr<QORLinkedList> none(p.rx->upstream_nodes(false, true));
    // With the first argument false the receiver answers with an empty list before the base class
    // is asked.
    EXPECT_EQ(none->count(), 0);
    std::unique_ptr<QORLinkedList> all(p.rx->upstream_nodes(true, true));
    // The transmitter, BG and Char: the walk goes on past the transmitter to its sources.
    EXPECT_EQ(all->count(), 3);

    // A receiver with no transmitter has none and keeps its name.
    CNodeUniversalReceiver lone;
    lone.create_channels();
    EXPECT_EQ(lone.transmitter(), nullptr);
    // Returns before any sync because there is no transmitter, leaving the column its menu name.
    lone.inputs_changed();
    EXPECT_EQ(column_name(lone), "Receive");
}

TEST(StructuralNodes, EvaluationPassesDataThroughThePair) {
    CNodeGraph g;
    g.stop_type_checking();
    TestSource* s = add<TestSource>(g, "s");
    auto* tx = add_node<CNodeUniversalTransmitter>(g);
    auto* rx = add_node<CNodeUniversalReceiver>(g);
    auto* null = add_node<CNodeNullTransform>(g);
    auto* out = add<TestFilter>(g, "out");
    wire(g, s, tx);
    wire(g, tx, rx);
    wire(g, rx, null);
    wire(g, null, out);
    g.set_output_node(out);
    ASSERT_EQ(rx->input_count(), 0);  // not shown, still evaluated

    CNodeEvaluation e(100, out, 0);
    ASSERT_NE(e.root(), nullptr);
    auto* result = dynamic_cast<TestDataBase*>(e.result_data());
    ASSERT_NE(result, nullptr);
    // Set before prepare, so that the frame asked of the output can travel up the chain to the
    // source.
    result->request_frame = 7;
    e.prepare();
    e.generate(nullptr);
    // Only the filter and the source leave a mark. The transmitter, receiver and null node between
    // them add nothing to the text, and frame 7 reaches the source unchanged.
    EXPECT_EQ(result->result, "out(s@7)@7");
}

TEST(StructuralNodes, MacroKeepsItsMembersInOrderWithoutOwningThem) {
    CNodeGraph g;
    auto* macro = add_node<CNodeUniversalMacro>(g);
    EXPECT_TRUE(macro->in_group());
    EXPECT_EQ(macro->input_count(), 0);
    EXPECT_EQ(macro->output_count(), 0);
    CNode* a = add_node<CNodeNullTransform>(g);
    CNode* b = add_node<CNodeGroup>(g);
    CNode* c = add_node<CNodeNullJoint>(g);
    // The node a is offered twice; the second offer finds its link and is dropped, so four calls
    // leave the three members a, b, c.
    for (CNode* n : {a, b, a, c}) macro->add_member(n);
    ASSERT_EQ(macro->members().count(), 3);
    EXPECT_FALSE(macro->members().owns());

    {
        // The inner scope destroys the copy while the macro and graph are still in use. If its
        // list owned the nodes, the checks further down would meet deleted ones.
        CNodeUniversalMacro copy(*macro);
        EXPECT_EQ(copy.members().count(), 3);
        EXPECT_EQ(copy.members().head()->object(), a);
        EXPECT_FALSE(copy.members().owns());
    }  // the copy lets go of the nodes it shares

    // Written with its graph, the macro reads back with the same members.
    const std::string bytes = roundtrip::write_object(false, &g);
    auto back = roundtrip::read_object<CNodeGraph>(bytes);
    ASSERT_EQ(back.error, 0);
    ASSERT_NE(back.object, nullptr);
    CNodeUniversalMacro* read = nullptr;
    std::vector<CNode*> nodes;
    // Gathers the nodes in graph order and picks out the macro by type. The macro was added first,
    // so the members are expected at positions 1 to 3.
    for (ListWalker w(back.object->nodes()); w.next() != nullptr;) {
        nodes.push_back(static_cast<CNode*>(w.current()));
        if (auto* m = dynamic_cast<CNodeUniversalMacro*>(w.current())) read = m;
    }
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(nodes.size(), 4u);
    std::vector<QORObject*> members;
    for (ListWalker w(read->members()); w.next() != nullptr;) members.push_back(w.current());
    // Compares pointers, not contents: the members read back must be the graph's own nodes, in
    // order, and not second copies of them.
    EXPECT_EQ(members, (std::vector<QORObject*>{nodes[1], nodes[2], nodes[3]}));
    EXPECT_STREQ(members[2]->class_name(), "CNodeNullJoint");

    macro->remove_member(b);
    EXPECT_EQ(macro->members().count(), 2);
    EXPECT_EQ(g.nodes().count(), 4);  // the node stays in the graph
    // Removing a node that is no longer a member changes nothing, so the count stays at 2.
    macro->remove_member(b);
    EXPECT_EQ(macro->members().count(), 2);
}

namespace {
// A macro record whose member list the test makes up.
class MacroRecord : public QORObject {
public:
    // The record takes over the list object, but not the entries of a list that does not own them.
    explicit MacroRecord(QORLinkedList* list) : list_(list) {}
    // Writing under the macro's descriptor makes the reader build a CNodeUniversalMacro from this
    // record.
    ClassDescriptor* class_descriptor() const override { return CNodeUniversalMacro::descriptor(); }
    void storer(QOROStream& out) const override {
        // Must match the order in which the macro's stream constructor reads: node data first,
        // then the list. A null node adds no fields of its own, so its storer supplies just the
        // base part.
        body_.storer(out);
        out << static_cast<const QORObject*>(list_.get());
    }

private:
    CNodeNullTransform body_;
    std::unique_ptr<QORLinkedList> list_;
};
}  // namespace

TEST(StructuralNodes, MacroKeepsOnlyNodesOfAStoredList) {
    auto* list = new QORLinkedList(false);
    auto* group = new CNodeGroup();
    auto* text = new QORString("x");
    // The string goes in ahead of the group, so the reader must drop an entry and still carry on
    // to keep the next: two stored, one kept.
    list->append(text);
    list->append(group);
    MacroRecord record(list);
    auto back = roundtrip::read_object<CNodeUniversalMacro>(roundtrip::write_object(true, &record));
    ASSERT_NE(back.object, nullptr);
    EXPECT_EQ(back.error, 0);
    ASSERT_EQ(back.object->members().count(), 1);
    EXPECT_FALSE(back.object->members().owns());
    // Neither a graph nor the macro's list owns this node, so the test takes it over to free it.
    std::unique_ptr<QORObject> read_group(back.object->members().head()->object());  // read into no graph
    EXPECT_TRUE(read_group->is_a("CNodeGroup"));
    delete text;
    delete group;
}
