// The filter node columns' pages: each radio group shows the common value of
// the inspected nodes of its classes (none for a mix or no such node), and a
// click sets every one of them as one undo step of their graph.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <memory>
#include <string>
#include <vector>

#include "CNodeGraph.h"
#include "Column.h"
#include "CallbackColourWell.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "FilterColumnUIs.h"
#include "FilterSettingNodes.h"
#include "FiltersLibrary.h"
#include "QORMessage.h"
#include "XSheetViewRegistry.h"

namespace {

std::vector<SubColumn*> filter_listed;
std::vector<SubColumn*> filter_listed_columns() { return filter_listed; }

template <class T>
T* filter_add(CNodeGraph& g) {
    unsigned char result = 1;
    auto* n = static_cast<T*>(T::node_descriptor()->make_node(nullptr, &result));
    g.add_node(n);
    return n;
}

struct FilterScene : ::testing::Test {
    ChangeManager manager{10};
    CNodeGraph g;
    std::unique_ptr<ChangeRecorder> recorder;
    void SetUp() override {
        filters_plugin_start_up();
        g.stop_type_checking();
        recorder = std::make_unique<ChangeRecorder>(manager);
        g.set_change_recorder(recorder.get());
        install_inspected_columns(&filter_listed_columns);
    }
    void TearDown() override {
        install_inspected_columns(nullptr);
        filter_listed.clear();
        g.set_change_recorder(nullptr);
    }
    static void inspect(FilterColumnUI& ui, std::vector<CNode*> nodes) {
        filter_listed.clear();
        for (CNode* n : nodes) filter_listed.push_back(static_cast<XSNode*>(n)->column());
        ui.refresh_page();
    }
    static QAbstractButton* button(FilterColumnUI& ui, int id) {
        return ui.page().control_as<QAbstractButton>(id);
    }
    // The ids of the checked buttons among those given, "-" for none.
    static std::string checked(FilterColumnUI& ui, std::initializer_list<int> ids) {
        std::string out;
        for (int id : ids)
            if (button(ui, id)->isChecked()) out += (out.empty() ? "" : ",") + std::to_string(id);
        return out.empty() ? "-" : out;
    }
};

using G = MFCTVGamutInspector;
using E = MFCExposureColumnInspector;
using M = MFCMatteColumnInspector;
using B = MFCMotionBlurInspector;

}  // namespace

TEST_F(FilterScene, TwoGamutNodesWithDifferentSystemsShowNoneAndPalSetsBothInOneStep) {
    TVGamutColumnUI& ui = TVGamutColumnUI::instance();
    auto* a = filter_add<QORNodeTVGamut>(g);
    auto* b = filter_add<QORNodeTVGamut>(g);
    a->system = 0;
    b->system = 1;
    a->fix_by = b->fix_by = 1;
    inspect(ui, {a, b});
    EXPECT_EQ(checked(ui, {G::kNTSC, G::kPAL}), "-");
    EXPECT_EQ(checked(ui, {G::kLuminance, G::kSaturation, G::kFlag}), std::to_string(G::kSaturation));
    EXPECT_EQ(checked(ui, {G::kEnabled, G::kDisabled}), std::to_string(G::kEnabled));
    button(ui, G::kPAL)->click();
    EXPECT_EQ(a->system, 1);
    EXPECT_EQ(b->system, 1);
    EXPECT_EQ(checked(ui, {G::kNTSC, G::kPAL}), std::to_string(G::kPAL));
    QORMessage name("%0");
    ASSERT_TRUE(manager.can_undo(&name));
    manager.undo();
    EXPECT_EQ(a->system, 0) << "one step takes both back";
    EXPECT_EQ(b->system, 1);
    EXPECT_FALSE(manager.can_undo());
}

TEST_F(FilterScene, ExposureButtonsMapToLightingModesAndALightingNodeShowsThePage) {
    ExposureColumnUI& ui = ExposureColumnUI::instance();
    auto* lighting = filter_add<QORNodeBacklight>(g);
    EXPECT_EQ(make_node_column_ui("QORNodeBacklight"), nullptr) << "nothing registered yet";
    filters_register_ui();
    EXPECT_EQ(make_node_column_ui("QORNodeBacklight"), &ui);
    const struct {
        int id, mode;
    } buttons[] = {{E::kNone, 0}, {E::kBacklight, 1}, {E::kAltBacklight, 4}, {E::kAmbient, 2}, {E::kHighlight, 3}};
    const std::initializer_list<int> ids{E::kNone, E::kBacklight, E::kAltBacklight, E::kAmbient, E::kHighlight};
    for (const auto& k : buttons) {
        lighting->lighting_mode = k.mode == 0 ? 3 : 0;
        inspect(ui, {lighting});
        button(ui, k.id)->click();
        EXPECT_EQ(lighting->lighting_mode, k.mode) << k.id;
        EXPECT_EQ(checked(ui, ids), std::to_string(k.id));
        lighting->lighting_mode = k.mode;
        inspect(ui, {lighting});
        EXPECT_EQ(checked(ui, ids), std::to_string(k.id)) << "mode " << k.mode << " shows its button";
    }
    lighting->lighting_mode = 7;
    inspect(ui, {lighting});
    EXPECT_EQ(checked(ui, ids), "-") << "an unknown mode shows none";
}

TEST_F(FilterScene, WithNoNodeOfThePagesClassesNoButtonIsChecked) {
    // A matte and a motion blur node inspected: each page sees only its own.
    auto* matte = filter_add<CNodeNegativeMatte>(g);
    auto* blur = filter_add<QORNodeMotionBlur>(g);
    struct Page {
        FilterColumnUI* ui;
        std::initializer_list<int> ids;
    };
    const Page pages[] = {
        {&MotionBlurColumnUI::instance(), {B::kNoBlur, B::kSameAsSecond}},
        {&TVGamutColumnUI::instance(), {G::kNTSC, G::kPAL, G::kLuminance, G::kSaturation, G::kFlag}},
        {&MatteColumnUI::instance(), {M::kNormal, M::kInverse, M::kGray, M::kAlpha}},
        {&ExposureColumnUI::instance(), {E::kNone, E::kBacklight, E::kAltBacklight, E::kAmbient, E::kHighlight}},
    };
    for (const Page& p : pages) {
        inspect(*p.ui, {});
        EXPECT_EQ(checked(*p.ui, p.ids), "-");
    }
    inspect(MatteColumnUI::instance(), {matte, blur});
    EXPECT_EQ(checked(MatteColumnUI::instance(), {M::kNormal, M::kInverse, M::kGray, M::kAlpha}),
              std::to_string(M::kInverse) + "," + std::to_string(M::kGray));
    inspect(ExposureColumnUI::instance(), {matte, blur});
    EXPECT_EQ(checked(ExposureColumnUI::instance(), {E::kNone, E::kBacklight}), "-");
    // The matte's source: a click changes the negative matte, not the blur.
    button(MatteColumnUI::instance(), M::kAlpha)->click();
    EXPECT_TRUE(matte->use_alpha);
    inspect(MotionBlurColumnUI::instance(), {matte, blur});
    EXPECT_EQ(checked(MotionBlurColumnUI::instance(), {B::kNoBlur, B::kSameAsSecond}), std::to_string(B::kSameAsSecond));
    button(MotionBlurColumnUI::instance(), B::kNoBlur)->click();
    EXPECT_FALSE(blur->first_sample_blur);
}

TEST_F(FilterScene, TheGamutWellShowsTheCommonFlagColourAndSetsIt) {
    TVGamutColumnUI& ui = TVGamutColumnUI::instance();
    auto* a = filter_add<QORNodeTVGamut>(g);
    auto* b = filter_add<QORNodeTVGamut>(g);
    const QORColour green(0.0, 1.0, 0.0, 1.0, false), black(0.0, 0.0, 0.0, 1.0, false);
    const struct {
        QORColour a, b, shown;
    } cases[] = {
        {green, green, green},
        {green, QORColour(1.0, 0.0, 0.0, 1.0, false), QORColour(0.0, 0.0, 0.0, 0.0, false)},
        // Opaque black held is no colour yet: the next one is taken.
        {black, green, green},
    };
    for (const auto& k : cases) {
        a->flag_colour = k.a;
        b->flag_colour = k.b;
        inspect(ui, {a, b});
        EXPECT_TRUE(ui.gamut_page().well().colour() == k.shown);
    }
    const QORColour blue(0.0, 0.0, 1.0, 1.0, false);
    ui.gamut_page().well().set_colour(blue);
    ui.gamut_page().well().colour_changed();
    EXPECT_TRUE(a->flag_colour == blue && b->flag_colour == blue);
    manager.undo();
    EXPECT_TRUE(a->flag_colour == black && b->flag_colour == green);
}
