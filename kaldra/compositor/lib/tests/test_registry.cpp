/*
 * Exercises the registry, one for the whole process, that joins generic operations to node classes
 * by class name, whichever of the two comes first. An operation enters it by being constructed or
 * read from a stream and stays pending until a node descriptor of its class is added, directly or
 * through a ClassRegistrar. The registry keeps pointers to what it is given, so the tests allocate
 * descriptors with new and do not delete them. State carries over from test to test, which is why
 * tests that add descriptors use class names of their own. Conversion lookup is tested as well,
 * alone and against a second thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "CNodeGenericOp.h"
#include "CompositorTestSupport.h"
#include "QORClass.h"
#include "StreamRoundTrip.h"

using namespace testsupport;

namespace {
// A class without operations may have no list at all, which counts as empty here. The numbers come
// in the order in which the operations were attached.
std::vector<int> op_types(const CNodeDescriptor& d) {
    std::vector<int> out;
    if (d.generic_ops() == nullptr) return out;
    ListWalker w(*d.generic_ops());
    while (w.next() != nullptr) out.push_back(static_cast<CNodeGenericOpDescriptor*>(w.current())->data_type());
    return out;
}

// Compares addresses, so two descriptors with the same class and type are told apart.
bool pending(const CNodeGenericOpDescriptor* d) {
    const auto p = CNodeGenericOpRegistry::instance().pending();
    return std::find(p.begin(), p.end(), d) != p.end();
}

// Constructing the descriptor is what registers it, so a caller may ignore the result.
CNodeGenericOpDescriptor* op_for(const char* node_class, int type) {
    // Descriptors live for the whole process.
    return new CNodeGenericOpDescriptor("CNodeProbeOp", "CNodeGenericOp", nullptr, -1, nullptr, node_class, type,
                                        nullptr);
}

// Unlike an operation, a node descriptor does not register itself. The caller has to add it before
// operations can attach.
CNodeDescriptor* node_class(const char* name, const char* base = "CNode") {
    return new CNodeDescriptor(name, base, nullptr, -1, nullptr, name, 0, false, 1, 1, 2, nullptr);
}
}  // namespace

TEST(CNodeGenericOpRegistry, AttachesByExactClassName) {
    EXPECT_EQ(op_types(*TestAffine::node_descriptor()), (std::vector<int>{100, 101, 104}));
    // Operations attach to the named class alone and are not passed down to the child class.
    EXPECT_TRUE(op_types(*TestAffineChild::node_descriptor()).empty());
    const auto nodes = CNodeGenericOpRegistry::instance().node_descriptors();
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), TestAffine::node_descriptor()), nodes.end());

    // Before its node class: pending until the descriptor joins the class manager.
    CNodeGenericOpDescriptor* early = op_for("CNodeRegistryLate", 100);
    EXPECT_TRUE(pending(early));
    CNodeDescriptor* late = node_class("CNodeRegistryLate");
    EXPECT_TRUE(pending(early));  // constructed, not registered
    ClassRegistrar registrar;
    // Adding to the registrar merely queues the descriptor. The operation attaches in
    // register_all.
    registrar.add(late);
    EXPECT_TRUE(pending(early));
    registrar.register_all();
    EXPECT_FALSE(pending(early));
    EXPECT_EQ(op_types(*late), (std::vector<int>{100}));
    // After it: attached at once.
    op_for("CNodeRegistryLate", 102);
    EXPECT_EQ(op_types(*late), (std::vector<int>{100, 102}));

    // Two descriptors of one class name both receive it.
    CNodeDescriptor* twin_a = node_class("CNodeRegistryTwin");
    CNodeDescriptor* twin_b = node_class("CNodeRegistryTwin");
    CNodeGenericOpRegistry::instance().add_node_descriptor(twin_a);
    CNodeGenericOpRegistry::instance().add_node_descriptor(twin_b);
    CNodeGenericOpDescriptor* twin_op = op_for("CNodeRegistryTwin", 101);
    EXPECT_EQ(op_types(*twin_a), (std::vector<int>{101}));
    EXPECT_EQ(op_types(*twin_b), (std::vector<int>{101}));
    EXPECT_FALSE(pending(twin_op));

    // A node class that never registers leaves the operation pending.
    CNodeGenericOpDescriptor* orphan = op_for("CNodeRegistryNever", 100);
    EXPECT_TRUE(pending(orphan));
}

TEST(CNodeGenericOpRegistry, ConversionPairsByBothTypes) {
    // The order of the arguments matters: from 101 to 100 there is a conversion, the other way
    // round there is none.
    CDataTypeCompat* found = CNodeGenericOpRegistry::instance().find_conversion(101, 100);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->data_type(), 101);
    EXPECT_EQ(found->accepted_type(), 100);
    EXPECT_EQ(CNodeGenericOpRegistry::instance().find_conversion(100, 101), nullptr);
    EXPECT_NE(CNodeGenericOpRegistry::instance().find_conversion(100, 104), nullptr);
}

TEST(CNodeGenericOpDescriptor, ReadBackAttachesLikeABuiltOne) {
    // Pending from the start, as its node class does not exist yet. It is the first of the three
    // operations counted below.
    CNodeGenericOpDescriptor* built = op_for("CNodeRegistryStream", 104);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<CNodeGenericOpDescriptor>(binary, built);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        EXPECT_EQ(back.object->data_type(), 104);
        EXPECT_EQ(back.object->node_class_name(), "CNodeRegistryStream");
        EXPECT_EQ(back.object->name(), "CNodeProbeOp");
        EXPECT_EQ(back.object->factory(), nullptr);
        // Reading registers the descriptor just as constructing does.
        EXPECT_TRUE(pending(back.object.get()));
        back.object.release();  // the registry keeps it
    }
    CNodeDescriptor* d = node_class("CNodeRegistryStream");
    CNodeGenericOpRegistry::instance().add_node_descriptor(d);
    // One operation was built and two were read, one per stream form. Equal descriptors are not
    // merged.
    EXPECT_EQ(op_types(*d), (std::vector<int>{104, 104, 104}));

    CNodeGenericOp op;
    op.node_class_name = "CNodeShearTransform";
    op.data_type = 101;
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<CNodeGenericOp>(binary, &op);
        ASSERT_EQ(back.object, nullptr);  // no read function of its own
    }
}

TEST(CNodeGenericOpRegistryThreads, RegistersWhileTheWorkerLooksUp) {
    // The job worker looks data types and conversions up while the interface
    // thread registers node classes and operations.
    std::atomic<bool> stop{false};
    std::atomic<int> lookups{0};
    // Takes the flags by reference, so the thread has to be joined before they go out of scope.
    std::thread worker([&] {
        while (!stop) {
            EXPECT_NE(CNodeGenericOpRegistry::instance().find_conversion(101, 100), nullptr);
            EXPECT_NE(find_data_type(100), nullptr);
            std::unique_ptr<CData> d(create_data(101));
            EXPECT_NE(d, nullptr);
            EXPECT_FALSE(find_data_type(104)->accepts(999));
            ++lookups;
        }
    });
    std::vector<CNodeDescriptor*> made;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "CNodeThreadProbe" + std::to_string(i);
        auto* d = new CNodeDescriptor(name.c_str(), "CNode", nullptr, -1, nullptr, "Probe", 0, false, 1, 1,
                                      2, nullptr);
        // The class is added before its operation is built, so the operation attaches at once.
        CNodeGenericOpRegistry::instance().add_node_descriptor(d);
        new CNodeGenericOpDescriptor("CNodeProbeOp", "CNodeGenericOp", nullptr, -1, nullptr, d->name().c_str(), 100,
                                     nullptr);
        cdata_type_id(name.c_str());
        made.push_back(d);
        CNodeGenericOpRegistry::instance().find_conversion(100, 104);
    }
    while (lookups < 10) std::this_thread::yield();
    // Set after at least ten rounds of lookups, so the test cannot end before the worker has
    // really run.
    stop = true;
    worker.join();
    // Looked at after the join. Each class must hold its one operation, with none lost or doubled
    // by the lookups alongside.
    for (CNodeDescriptor* d : made) EXPECT_EQ(op_types(*d), (std::vector<int>{100}));
}
