#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CompositorTestSupport.h"
#include "StandInCNode.h"

using namespace testsupport;

TEST(StandInCNode, AnswersForItsTypeWithoutBeingOne) {
    CNodeDescriptor* mix = TestMix::node_descriptor();
    StandInCNode n(mix);
    n.create_channels();
    ASSERT_NE(n.inputs(), nullptr);
    ASSERT_NE(n.outputs(), nullptr);
    EXPECT_EQ(n.inputs()->count() + n.outputs()->count(), 3);
    // Holds without a single wire, so a placeholder does not appear as incomplete.
    EXPECT_TRUE(n.is_fully_connected());
    EXPECT_EQ(n.node_class_descriptor(), mix);
    EXPECT_EQ(n.type_label(), QORString("Mix"));
    EXPECT_TRUE(n.name().is_empty());
    // The type id stays -1 even though the class questions around it are answered as for TestMix.
    EXPECT_EQ(n.type_id(), -1);
    EXPECT_TRUE(n.is_a("TestMix"));

    StandInMacroCNode m(mix, "Glow");
    EXPECT_EQ(m.name(), QORString("Glow"));
    EXPECT_EQ(m.type_label(), QORString("Macro"));
    EXPECT_EQ(m.type_id(), -1);
}

TEST(StandInCNode, IsNeverEvaluated) {
    StandInCNode n(TestFilter::node_descriptor());
    StandInMacroCNode m(TestFilter::node_descriptor(), "M");
    for (CNode* node : {static_cast<CNode*>(&n), static_cast<CNode*>(&m)}) {
        // Captured anew for each node, so both kinds have to report the error themselves.
        testing::internal::CaptureStderr();
        EXPECT_EQ(node->make_op(0), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "kaldra/compositor/lib/src/StandInCNode(99): Program error.\n");
    }
}

TEST(StandInCNode, DragTextNamesARegisteredNodeType) {
    struct Case {
        const char* text;
        const char* type;   // null: no placeholder
        const char* name;   // null: not a macro
    };
    // The first word is the type and the rest, spaces included, is the macro's name: "TestFilter
    // My glow" gives TestFilter and "My glow". An unknown type gives nothing, with or without a
    // name.
    const Case cases[] = {
        {"TestMix", "TestMix", nullptr},
        {"TestFilter My glow", "TestFilter", "My glow"},
        {"NoSuchNode", nullptr, nullptr},
        {"NoSuchNode Glow", nullptr, nullptr},
        {"QORString", nullptr, nullptr},  // registered, but no node type
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<StandInCNode> n = StandInCNode::from_drag_text(c.text);
        if (c.type == nullptr) {
            EXPECT_EQ(n, nullptr);
            // There is no placeholder to look into, and the checks below would dereference null.
            continue;
        }
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->stood_for()->name(), QORString(c.type));
        EXPECT_NE(n->inputs(), nullptr);
        auto* macro = dynamic_cast<StandInMacroCNode*>(n.get());
        EXPECT_EQ(macro != nullptr, c.name != nullptr);
        if (macro != nullptr) {
            EXPECT_EQ(macro->name(), QORString(c.name));
        }
    }
}

TEST(StandInCNode, PaletteListsTheShownTypesByLabel) {
    std::vector<std::unique_ptr<StandInCNode>> palette = StandInCNode::palette();
    ASSERT_FALSE(palette.empty());
    bool mix = false;
    for (size_t i = 0; i < palette.size(); ++i) {
        const StandInCNode& n = *palette[i];
        EXPECT_FALSE(n.stood_for()->hidden());
        if (i > 0) {
            // Plain byte order, so capitals sort before small letters. Equal labels may stand side
            // by side.
            EXPECT_LE(std::string(palette[i - 1]->type_label().c_str()), std::string(n.type_label().c_str()));
        }
        if (n.stood_for() == TestMix::node_descriptor()) {
            mix = true;
            EXPECT_EQ(n.inputs()->count(), 2);
        }
    }
    EXPECT_TRUE(mix);
}
