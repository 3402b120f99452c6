#include "FilterColumnUIs.h"

#include <QAbstractButton>
#include <cstring>

#include "CNode.h"
#include "CNodeGraph.h"
#include "CallbackColourWell.h"
#include "ControlResizer.h"
#include "DialogTemplate.h"
#include "NodeSettingChange.h"
#include "FilterSettingNodes.h"
#include "SubColumn.h"
#include "XSheetViewRegistry.h"

namespace {

using K = PageControl;

template <class N>
N& as(CNode& node) {
    return static_cast<N&>(node);
}
template <class N>
const N& as(const CNode& node) {
    return static_cast<const N&>(node);
}

}  // namespace

// ---- Pages -----------------------------------------------------------------

FilterColumnPage::FilterColumnPage(FilterColumnUI& ui, int width, int height, std::initializer_list<PageControl> controls,
                                   std::vector<FilterRadioGroup> groups, int enabled_id, int disabled_id,
                                   int reference_id)
    : InspectorClientPage(ui, width, height, controls), ui_(ui), groups_(std::move(groups)), enabled_id_(enabled_id),
      disabled_id_(disabled_id), reference_id_(reference_id) {
    for (std::size_t g = 0; g < groups_.size(); ++g)
        for (std::size_t i = 0; i < groups_[g].ids.size(); ++i)
            QObject::connect(control_as<QAbstractButton>(groups_[g].ids[i]), &QAbstractButton::clicked, page_widget(),
                             [this, g, i] { clicked(g, static_cast<int>(i)); });
    QObject::connect(control_as<QAbstractButton>(enabled_id_), &QAbstractButton::clicked, page_widget(),
                     [this] { flag_clicked(false); });
    QObject::connect(control_as<QAbstractButton>(disabled_id_), &QAbstractButton::clicked, page_widget(),
                     [this] { flag_clicked(true); });
}

void FilterColumnPage::update_data(bool save) {
    std::vector<std::pair<int*, const std::vector<int>*>> all;
    const std::vector<int> flag_ids{enabled_id_, disabled_id_};
    for (FilterRadioGroup& g : groups_) all.emplace_back(&g.selected, &g.ids);
    all.emplace_back(&disabled_flag_index, &flag_ids);
    for (auto [selected, ids] : all) {
        if (save) *selected = -1;
        for (std::size_t i = 0; i < ids->size(); ++i) {
            auto* b = control_as<QAbstractButton>((*ids)[i]);
            if (save && b->isChecked()) *selected = static_cast<int>(i);
            else if (!save) b->setChecked(*selected == static_cast<int>(i));
        }
    }
}

void FilterColumnPage::on_set_active() { activated(reference_id_); }

void FilterColumnPage::clicked(std::size_t group, int index) {
    // The click checked the button; the others are unchecked by the refresh.
    FilterRadioGroup& g = groups_[group];
    g.selected = index;
    ui_.set_all(g, g.values[static_cast<std::size_t>(index)]);
    ui_.refresh_page();
}

void FilterColumnPage::flag_clicked(bool disabled) {
    set_inspected_columns_flag(disabled);
    ui_.refresh_page();
}

MFCMotionBlurInspector::MFCMotionBlurInspector(FilterColumnUI& ui)
    : FilterColumnPage(
          ui, 120, 82,
          {{kReference, K::kHiddenStatic, "Static", 0, 0, 120, 82},
           {kCentre, K::kHiddenStatic, "Static", 4, 3, 112, 76},
           {kSampleGroup, K::kGroup, "1st Sample", 4, 3, 112, 38},
           {kNoBlur, K::kRadioGroupStart, "No Blur", 10, 14, 100, 10},
           {kSameAsSecond, K::kRadio, "Same as 2nd Sample", 10, 27, 100, 10},
           {kEnabledGroup, K::kGroup, "Enabled", 4, 43, 112, 36},
           {kEnabled, K::kRadioGroupStart, "Enabled", 10, 54, 100, 10},
           {kDisabled, K::kRadio, "Disabled", 10, 66, 100, 10}},
          {{{kNoBlur, kSameAsSecond},
            {0, 1},
            [](const CNode& n) { return as<QORNodeMotionBlur>(n).first_sample_blur ? 1 : 0; },
            [](CNode& n, int v) { as<QORNodeMotionBlur>(n).first_sample_blur = v != 0; },
            false}},
          kEnabled, kDisabled, kReference) {
    add_resize_chain(*resizer(), kReference, kCentre, {});
}

MFCTVGamutInspector::MFCTVGamutInspector(FilterColumnUI& ui)
    : FilterColumnPage(
          ui, 190, 112,
          {{kCentre, K::kHiddenStatic, "Static", 4, 3, 182, 106},
           {kSystemGroup, K::kGroup, "System", 4, 3, 88, 38},
           {kNTSC, K::kRadioGroupStart, "NTSC", 10, 14, 76, 10},
           {kPAL, K::kRadio, "PAL", 10, 27, 76, 10},
           {kEnabledGroup, K::kGroup, "Enabled", 4, 45, 88, 38},
           {kEnabled, K::kRadioGroupStart, "Enabled", 10, 56, 76, 10},
           {kDisabled, K::kRadio, "Disabled", 10, 69, 76, 10},
           {kMethodGroup, K::kGroup, "Method", 98, 3, 88, 80},
           {kLuminance, K::kRadioGroupStart, "Reduce luminance", 104, 14, 80, 10},
           {kSaturation, K::kRadio, "Reduce saturation", 104, 27, 80, 10},
           {kFlag, K::kRadio, "Flag with color:", 104, 40, 80, 10}},
          {{{kNTSC, kPAL},
            {0, 1},
            [](const CNode& n) { return as<QORNodeTVGamut>(n).system; },
            [](CNode& n, int v) { as<QORNodeTVGamut>(n).system = v; },
            false},
           {{kLuminance, kSaturation, kFlag},
            {0, 1, 2},
            [](const CNode& n) { return as<QORNodeTVGamut>(n).fix_by; },
            [](CNode& n, int v) { as<QORNodeTVGamut>(n).fix_by = v; },
            false}},
          kEnabled, kDisabled, -1) {
    auto* tv = static_cast<TVGamutColumnUI*>(&ui);
    well_ = new CallbackColourWell(page_widget(), [this, tv] {
        colour = well_->colour();
        tv->colour_chosen(colour);
    });
    well_->setObjectName(QString::number(kWell));
    well_->set_control_id(kWell);
    well_->setGeometry(dialog_units_to_pixels(116, 54, 50, 20));
    well_->register_drop_target();
    add_resize_chain(*resizer(), -1, kCentre,
                     {kWell, kSystemGroup, kPAL, kNTSC, kLuminance, kCentre, kEnabled, kDisabled, kEnabledGroup,
                      kSaturation, kMethodGroup, kFlag});
}

MFCMatteColumnInspector::MFCMatteColumnInspector(FilterColumnUI& ui)
    : FilterColumnPage(
          ui, 190, 86,
          {{kReference, K::kHiddenStatic, "Static", 0, 0, 190, 86},
           {kCentre, K::kHiddenStatic, "Static", 4, 3, 182, 80},
           {kMatteGroup, K::kGroup, "Matte", 4, 3, 88, 38},
           {kNormal, K::kRadioGroupStart, "Normal", 10, 14, 76, 10},
           {kInverse, K::kRadio, "Inverse", 10, 27, 76, 10},
           {kSourceGroup, K::kGroup, "Take Matte From", 98, 3, 88, 38},
           {kGray, K::kRadioGroupStart, "Gray", 104, 14, 76, 10},
           {kAlpha, K::kRadio, "Alpha", 104, 27, 76, 10},
           {kEnabledGroup, K::kGroup, "Enabled", 4, 45, 88, 38},
           {kEnabled, K::kRadioGroupStart, "Enabled", 10, 56, 76, 10},
           {kDisabled, K::kRadio, "Disabled", 10, 69, 76, 10}},
          {{{kGray, kAlpha},
            {0, 1},
            [](const CNode& n) { return as<CNodeMatte>(n).use_alpha ? 1 : 0; },
            [](CNode& n, int v) { as<CNodeMatte>(n).use_alpha = v != 0; },
            true},
           {{kNormal, kInverse},
            {0, 1},
            [](const CNode& n) { return as<CNodeMatte>(n).invert ? 1 : 0; },
            [](CNode& n, int v) { as<CNodeMatte>(n).invert = v != 0; },
            true}},
          kEnabled, kDisabled, kReference) {
    add_resize_chain(*resizer(), kReference, kCentre,
                     {kNormal, kInverse, kMatteGroup, kGray, kAlpha, kSourceGroup, kEnabledGroup, kEnabled, kDisabled});
}

MFCExposureColumnInspector::MFCExposureColumnInspector(FilterColumnUI& ui)
    : FilterColumnPage(
          ui, 190, 86,
          {{kReference, K::kHiddenStatic, "Static", 0, 0, 190, 86},
           {kCentre, K::kHiddenStatic, "Static", 4, 3, 182, 80},
           {kModeGroup, K::kGroup, "Backlight", 4, 3, 88, 78},
           {kNone, K::kRadioGroupStart, "None", 10, 14, 76, 10},
           {kBacklight, K::kRadio, "Backlight", 10, 27, 76, 10},
           {kAltBacklight, K::kRadio, "Alt-Backlight", 10, 40, 76, 10},
           {kAmbient, K::kRadio, "Ambient", 10, 53, 76, 10},
           {kHighlight, K::kRadio, "Highlight", 10, 66, 76, 10},
           {kEnabledGroup, K::kGroup, "Enabled", 98, 3, 88, 38},
           {kEnabled, K::kRadioGroupStart, "Enabled", 104, 14, 76, 10},
           {kDisabled, K::kRadio, "Disabled", 104, 27, 76, 10}},
          {{{kNone, kBacklight, kAltBacklight, kAmbient, kHighlight},
            {0, 1, 4, 2, 3},
            [](const CNode& n) { return as<QORNodeExposure>(n).lighting_mode; },
            [](CNode& n, int v) { as<QORNodeExposure>(n).lighting_mode = v; },
            true}},
          kEnabled, kDisabled, kReference) {
    add_resize_chain(*resizer(), kReference, kCentre,
                     {kNone, kBacklight, kAltBacklight, kAmbient, kHighlight, kModeGroup, kEnabledGroup, kEnabled,
                      kDisabled});
}

// ---- Column interfaces -----------------------------------------------------

std::vector<SubColumn*> FilterColumnUI::columns() const {
    std::vector<SubColumn*> out;
    for (SubColumn* c : inspected_columns()) {
        const CNode* node = c != nullptr && c->is_column() ? c->column_node() : nullptr;
        if (node == nullptr) continue;
        for (const char* name : classes_)
            if (std::strcmp(node->class_name(), name) == 0) {
                out.push_back(c);
                break;
            }
    }
    return out;
}

int FilterColumnUI::common(int (*get)(const CNode&)) const {
    int value = -2;
    for (SubColumn* c : columns()) {
        const int v = get(*c->column_node());
        if (value == -2) value = v;
        else if (v != value) return -1;
    }
    return value;
}

void FilterColumnUI::set_all(const FilterRadioGroup& group, int value) {
    std::vector<std::pair<CNode*, NodeSettingChange*>> made;
    for (SubColumn* c : columns()) {
        CNode* node = c->column_node();
        const int old = group.get(*node);
        if (old == value) continue;
        auto* set = group.set;
        made.emplace_back(node, new NodeSettingChange(c, group.invalidates_all,
                                                        [node, set, old, value](bool to_new) {
                                                            set(*node, to_new ? value : old);
                                                        }));
    }
    commit_node_settings(made, "filters/UndoNodeSettings");
}

void FilterColumnUI::refresh_page() {
    if (page_ == nullptr) return;
    for (FilterRadioGroup& g : page_->groups()) {
        const int v = common(g.get);
        g.selected = -1;
        for (std::size_t i = 0; i < g.values.size(); ++i)
            if (g.values[i] == v) g.selected = static_cast<int>(i);
    }
    const int flag = inq_inspected_columns_flag();
    page_->disabled_flag_index = flag >= 0 ? flag : -1;
    page_->update_data(false);
    refresh_extra();
}

MotionBlurColumnUI::MotionBlurColumnUI() : FilterColumnUI({"QORNodeMotionBlur"}) {
    page_ = std::make_unique<MFCMotionBlurInspector>(*this);
}

TVGamutColumnUI::TVGamutColumnUI() : FilterColumnUI({"QORNodeTVGamut"}) {
    page_ = std::make_unique<MFCTVGamutInspector>(*this);
}

MatteColumnUI::MatteColumnUI() : FilterColumnUI({"CNodeMatte", "CNodePositiveMatte", "CNodeNegativeMatte"}) {
    page_ = std::make_unique<MFCMatteColumnInspector>(*this);
}

ExposureColumnUI::ExposureColumnUI() : FilterColumnUI({"QORNodeExposure", "QORNodeBacklight"}) {
    page_ = std::make_unique<MFCExposureColumnInspector>(*this);
}

// Kept for the run, as the pages the inspector window holds are.
MotionBlurColumnUI& MotionBlurColumnUI::instance() {
    static auto* one = new MotionBlurColumnUI;
    return *one;
}
TVGamutColumnUI& TVGamutColumnUI::instance() {
    static auto* one = new TVGamutColumnUI;
    return *one;
}
MatteColumnUI& MatteColumnUI::instance() {
    static auto* one = new MatteColumnUI;
    return *one;
}
ExposureColumnUI& ExposureColumnUI::instance() {
    static auto* one = new ExposureColumnUI;
    return *one;
}

QORColour TVGamutColumnUI::common_colour() const {
    const QORColour black(0.0, 0.0, 0.0, 1.0, false);
    QORColour held = black;
    for (SubColumn* c : columns()) {
        const QORColour& mine = static_cast<const QORNodeTVGamut&>(*c->column_node()).flag_colour;
        if (held == black) held = mine;
        else if (!(mine == held)) return QORColour(0.0, 0.0, 0.0, 0.0, false);
    }
    return held;
}

void TVGamutColumnUI::refresh_extra() {
    gamut_page().colour = common_colour();
    gamut_page().well().set_colour(gamut_page().colour);
}

void TVGamutColumnUI::colour_chosen(const QORColour& colour) {
    std::vector<std::pair<CNode*, NodeSettingChange*>> made;
    for (SubColumn* c : columns()) {
        auto* node = static_cast<QORNodeTVGamut*>(c->column_node());
        const QORColour old = node->flag_colour;
        if (old == colour) continue;
        made.emplace_back(node, new NodeSettingChange(c, false, [node, old, colour](bool to_new) {
                              node->flag_colour = to_new ? colour : old;
                          }));
    }
    commit_node_settings(made, "filters/UndoNodeSettings");
    refresh_page();
}

void filters_register_ui() {
    static bool done = false;
    if (done) return;
    done = true;
    // The registry keeps the factories for the process.
    register_node_column_ui(new NodeColumnUIFunction([]() -> XSNodeColumnUI* { return &MotionBlurColumnUI::instance(); }),
                            QORString("QORNodeMotionBlur"));
    register_node_column_ui(new NodeColumnUIFunction([]() -> XSNodeColumnUI* { return &TVGamutColumnUI::instance(); }),
                            QORString("QORNodeTVGamut"));
    register_node_column_ui(new NodeColumnUIFunction([]() -> XSNodeColumnUI* { return &MatteColumnUI::instance(); }),
                            QORString("CNodeMatte"));
    register_node_column_ui(new NodeColumnUIFunction([]() -> XSNodeColumnUI* { return &ExposureColumnUI::instance(); }),
                            QORString("QORNodeExposure"));
}
