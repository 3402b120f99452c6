// The filters plug-in's registration: the twenty node types of the Filters
// menus in order, the per-pixel filters' generic operations, the lighting data
// type and the pairs that feed it, and the node records old and new.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BuiltinPluginProvider.h"
#include "CNodeBlur.h"
#include "CNodeDescriptor.h"
#include "CNodeGenericOp.h"
#include "FilterSettingNodes.h"
#include "FiltersLibrary.h"
#include "ImageLibTestSupport.h"
#include "QORDataBacklight.h"
#include "StreamRoundTrip.h"

namespace {

// Checks what filters_plugin_start_up leaves in the shared registries: descriptors looked up by
// class name in ClassManager, and node types and conversions in CNodeGenericOpRegistry. Each test
// calls the start-up itself before its lookups, so repeated calls in one process must still leave
// each node type listed once. The first test holds a table of expected values against the
// descriptors and makes a node and an operation from each. The last two send nodes through
// streams, first in the current layout and then as older records.
struct Row {
    // Serves as the lookup key in ClassManager, and must also be the class_name() of a node made
    // from the descriptor.
    const char* name;
    const char* base;
    const char* menu;
    int category;
    // Compared with hidden(); true just for the two fixed matte variants.
    bool flag;
    int inputs;
    // One type is expected on every input of the node. The value 2 also means that
    // follows_input_type() must be true.
    int in_type;
    int out_type;
};

// The row order is part of the expectation: it must match the order in which the registry lists
// these types, so a new row goes at its registered position and not simply at the end.
const Row kRows[] = {
    {"CNodeMatte", "DWNode", "Matte", 21, false, 2, 100, 100},
    {"CNodePositiveMatte", "CNodeMatte", "Positive Matte", 21, true, 2, 100, 100},
    {"CNodeNegativeMatte", "CNodeMatte", "Negative Matte", 21, true, 2, 100, 100},
    {"CNodeBlur", "DWNode", "Blur", 20, false, 1, 100, 100},
    {"QORNodeContrast", "DWNode", "Contrast", 20, false, 1, 2, 2},
    {"QORNodeGamma", "DWNode", "Gamma", 20, false, 1, 2, 2},
    {"CNodeOpacity", "DWNode", "Opacity", 20, false, 1, 100, 100},
    {"QORNodeTVGamut", "DWNode", "TV Gamut", 20, false, 1, 100, 100},
    {"CNodeTint", "DWNode", "Tint", 20, false, 1, 2, 2},
    {"CNodeAlphaExtract", "DWNode", "Silhouette", 20, false, 1, 100, 100},
    {"CNodeAlphaThreshold", "DWNode", "A Thresh", 20, false, 1, 100, 100},
    {"CNodeMatteOver", "DWNode", "Matte Over", 21, false, 3, 100, 100},
    {"QORNodeDirBlur", "DWNode", "Bi Dir Blur", 20, false, 1, 100, 100},
    {"QORNodeUniDirBlur", "QORNodeDirBlur", "Dir Blur", 20, false, 1, 100, 100},
    {"QORNodeToMono", "DWNode", "Monochome", 20, false, 1, 2, 2},
    {"QORNodeChromaKey", "DWNode", "Chroma Key", 20, false, 1, 100, 100},
    {"QORNodeExposure", "DWNode", "Exposure", 20, false, 1, 100, 104},
    {"QORNodeBacklight", "QORNodeExposure", "Lighting", 20, false, 1, 100, 104},
    {"QORNodeBLComposite", "DWNode", "Lighting Composite", 20, false, 1, 104, 100},
    {"QORNodeMotionBlur", "DWNode", "Motion Blur", 20, false, 1, 100, 100},
};

TEST(FiltersLibrary, TwentyNodeTypesInTheirOrderEachMadeFromItsMenu) {
    EXPECT_NE(BuiltinPluginTable::instance().at(BuiltinPlugin::FiltersLibrary), nullptr);
    filters_plugin_start_up();
    std::vector<std::string> order;
    // The registry is the outer loop, so names are collected in registry order. Types without a
    // row are passed over, while one registered twice is collected twice and fails the comparison.
    for (CNodeDescriptor* d : CNodeGenericOpRegistry::instance().node_descriptors())
        for (const Row& r : kRows)
            if (d->name() == QORString(r.name)) order.push_back(r.name);
    std::vector<std::string> want;
    for (const Row& r : kRows) want.push_back(r.name);
    EXPECT_EQ(order, want);
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.name);
        auto* d = dynamic_cast<CNodeDescriptor*>(ClassManager::instance()->inq_descriptor(r.name));
        // An assertion ends the whole test, not just this row, because d is dereferenced below;
        // later rows then go unchecked.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->base_name(), QORString(r.base));
        EXPECT_EQ(d->menu_name(), QORString(r.menu));
        EXPECT_EQ(d->category(), r.category);
        EXPECT_EQ(d->hidden(), r.flag);
        EXPECT_EQ(d->input_count(), r.inputs);
        EXPECT_EQ(d->output_count(), 1);
        for (int i = 0; i < r.inputs; ++i) EXPECT_EQ(d->input_type(i), r.in_type);
        EXPECT_EQ(d->output_type(0), r.out_type);
        // Starts at 1 so that the check for 0 proves make_node wrote its success code.
        unsigned char result = 1;
        std::unique_ptr<CNode> n(d->make_node(nullptr, &result));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(result, 0);
        EXPECT_STREQ(n->class_name(), r.name);
        // True for the four rows with input type 2, which are the per-pixel filters of the next
        // test; the other rows must answer false.
        EXPECT_EQ(n->follows_input_type(), r.in_type == 2);
        // Declared after n, so the operation is destroyed before the node that made it.
        std::unique_ptr<CNodeOp> op(n->make_op(0));
        EXPECT_NE(op, nullptr);
    }
}

TEST(FiltersLibrary, PerPixelFiltersHaveOperationsForImagesAndDrawings) {
    filters_plugin_start_up();
    for (const char* name : {"CNodeTint", "QORNodeContrast", "QORNodeToMono", "QORNodeGamma"}) {
        auto* d = dynamic_cast<CNodeDescriptor*>(ClassManager::instance()->inq_descriptor(name));
        ASSERT_NE(d, nullptr) << name;
        std::vector<int> types = d->handled_types();
        // Sorted because the order of handled types is not part of the rule. The comparison is
        // still exact, so a missing or a third type fails.
        std::sort(types.begin(), types.end());
        EXPECT_EQ(types, (std::vector<int>{100, 101})) << name;
    }
    // One operation class for each of the two handled types, for each of the four filters: 4 x 2 =
    // 8 names.
    for (const char* name : {"CNodeImageTintOp", "CNodeDrawingTintOp", "QORNodeImageContrastOp",
                             "QORNodeDrawingContrastOp", "QORNodeImageToMonoOp", "QORNodeDrawingToMonoOp",
                             "QORNodeImageGammaOp", "QORNodeDrawingGammaOp"})
        EXPECT_NE(ClassManager::instance()->inq_descriptor(name), nullptr) << name;
    // The pixel operations' base has no row in kRows, so its registration is checked here, through
    // the plain class descriptor.
    ClassDescriptor* base = ClassManager::instance()->inq_descriptor("QORNodePixOp");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->base_name(), QORString("DWNode"));
}

TEST(FiltersLibrary, LightingDataTypeAndThePairsThatFeedIt) {
    filters_plugin_start_up();
    CDataTypeInfo* info = QORDataBacklight::register_type();
    ASSERT_NE(info, nullptr);
    // A repeated call must hand back the same record and not register the type a second time.
    EXPECT_EQ(info, QORDataBacklight::register_type());
    EXPECT_STREQ(info->type_class_name(), "QORDataBacklight");
    EXPECT_STREQ(info->display_name(), "Backlight Image");
    EXPECT_EQ(info->number(), 104);
    EXPECT_TRUE(info->several_connections());
    EXPECT_FALSE(info->spreads_wire_ends());
    EXPECT_TRUE(info->flag_c());
    // factory() returns the making function and the second pair of brackets calls it; the pointer
    // owns the new data object.
    std::unique_ptr<CData> made(info->factory()());
    auto* light = dynamic_cast<QORDataBacklight*>(made.get());
    ASSERT_NE(light, nullptr);
    // A fresh light has no effect: both exposure 0 and mode 0 make LightingOp::lit return the
    // destination value unchanged.
    EXPECT_EQ(light->exposure, 0.0);
    EXPECT_EQ(light->lighting_mode, 0);
    auto& registry = CNodeGenericOpRegistry::instance();
    // Conversions are looked up by source and target type. Both types that the per-pixel filters
    // handle, 100 and 101, must lead to lighting data, 104.
    EXPECT_NE(registry.find_conversion(100, 104), nullptr);
    EXPECT_NE(registry.find_conversion(101, 104), nullptr);
}

TEST(FiltersLibrary, SettingsSurviveTheStream) {
    filters_plugin_start_up();
    QORNodeTVGamut gamut;
    gamut.system = 2;
    gamut.fix_by = 0;
    gamut.flag_colour = QORColour(0.25, 0.5, 0.75, 1.0, false);
    QORNodeExposure exposure;
    exposure.lighting_mode = 2;
    QORNodeMotionBlur motion;
    motion.first_sample_blur = false;
    CNodeMatte matte;
    // The two flags are given opposite values, so reading them back in swapped order would fail
    // both checks.
    matte.invert = true;
    matte.use_alpha = false;
    // Both stream forms are run from the same source nodes, so writing must leave those nodes
    // unchanged.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        auto g = roundtrip::round_trip<QORNodeTVGamut>(binary, &gamut);
        ASSERT_EQ(g.error, 0);
        ASSERT_NE(g.object, nullptr);
        EXPECT_EQ(g.object->system, 2);
        EXPECT_EQ(g.object->fix_by, 0);
        // The tolerance allows for a stream form that rounds the colour's components.
        EXPECT_NEAR(g.object->flag_colour.green(), 0.5, 1e-6);
        auto e = roundtrip::round_trip<QORNodeExposure>(binary, &exposure);
        ASSERT_NE(e.object, nullptr);
        EXPECT_EQ(e.object->lighting_mode, 2);
        auto m = roundtrip::round_trip<QORNodeMotionBlur>(binary, &motion);
        ASSERT_NE(m.object, nullptr);
        EXPECT_FALSE(m.object->first_sample_blur);
        auto t = roundtrip::round_trip<CNodeMatte>(binary, &matte);
        ASSERT_NE(t.object, nullptr);
        EXPECT_TRUE(t.object->invert);
        EXPECT_FALSE(t.object->use_alpha);
    }
}

TEST(FiltersLibrary, OlderRecordsDropTheirExtraValues) {
    filters_plugin_start_up();
    const struct {
        const char* name;
        int version;
        // How many surplus values old_record is asked to put in the record; a blur has 1 at
        // version 90 and 0 at version 100.
        int extra;
    } cases[] = {
        {"CNodeBlur", 90, 1},       {"CNodeBlur", 100, 0},       {"CNodeOpacity", 90, 1},
        {"CNodeOpacity", 100, 0},   {"CNodeTint", 90, 2},        {"CNodeTint", 100, 0},
        {"QORNodeContrast", 90, 0}, {"QORNodeGamma", 90, 0},     {"QORNodeChromaKey", 90, 0},
        {"CNodeAlphaExtract", 100, 0},
    };
    for (const auto& c : cases) {
        // The value read after the node shows whether the reader stopped at the right place:
        // taking one value too few or too many would leave next different from kSentinel.
        auto [node, next] = read_then_sentinel(old_record(c.name, c.version, c.extra), c.name);
        ASSERT_NE(node, nullptr) << c.name << " " << c.version;
        EXPECT_STREQ(node->class_name(), c.name);
        EXPECT_EQ(next, kSentinel) << c.name << " " << c.version;
    }
    // A matte of the older form: one flag, the inversion, from grey.
    auto [node, next] = read_then_sentinel(old_record("CNodeMatte", 100, 0, [](QOROStream& s) { s << 1; }),
                                           "CNodeMatte");
    auto* matte = dynamic_cast<CNodeMatte*>(node.get());
    ASSERT_NE(matte, nullptr);
    // The sentinel directly after the node shows that the single flag was all that was read, so
    // use_alpha being false comes from the reader and not from the record.
    EXPECT_EQ(next, kSentinel);
    EXPECT_TRUE(matte->invert);
    EXPECT_FALSE(matte->use_alpha);
}

}  // namespace
