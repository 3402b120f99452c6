// The Properties pages of the filter node columns that keep settings outside
// their tracks (motion blur, TV gamut, mattes, exposure and lighting): each
// column interface owns one page of radio groups plus the Enabled/Disabled
// group, and every choice is one undo step of the nodes' graph.
#pragma once
#include <memory>
#include <vector>

#include "InspectorClientPage.h"
#include "NodeColumnUI.h"
#include "QORColour.h"

class CNode;
class CallbackColourWell;
class FilterColumnUI;

// A radio group of a page: its buttons, the node value each stands for, how
// the value is read from and written to a node, and whether a change
// invalidates every frame of the column (else frame 1 only).
struct FilterRadioGroup {
    std::vector<int> ids;
    std::vector<int> values;
    int (*get)(const CNode& node);
    void (*set)(CNode& node, int value);
    bool invalidates_all;
    // The index of the checked button; -1 for none.
    int selected = -1;
};

// The page of a filter column interface: its groups, the Enabled/Disabled
// pair, and the reference control the resizer measures on activation (-1
// the page itself).
class FilterColumnPage : public InspectorClientPage {
public:
    FilterColumnPage(FilterColumnUI& ui, int width, int height, std::initializer_list<PageControl> controls,
                     std::vector<FilterRadioGroup> groups, int enabled_id, int disabled_id, int reference_id);
    // The buttons from the groups' selections (UpdateData false) or back (true).
    void update_data(bool save);
    std::vector<FilterRadioGroup>& groups() { return groups_; }
    int disabled_flag_index = -1;

protected:
    void on_set_active() override;
    FilterColumnUI& ui_;

private:
    void clicked(std::size_t group, int index);
    void flag_clicked(bool disabled);

    std::vector<FilterRadioGroup> groups_;
    int enabled_id_, disabled_id_, reference_id_;
};

// The column interface of one family of node classes.
class FilterColumnUI : public XSNodeColumnUI {
public:
    explicit FilterColumnUI(std::vector<const char*> classes) : classes_(std::move(classes)) {}
    InspectorPage* inspector_page() override { return page_.get(); }
    ControlResizer* page_resizer() override { return page_ != nullptr ? page_->resizer() : nullptr; }
    using XSNodeColumnUI::refresh_page;
    void refresh_page() override;
    FilterColumnPage& page() const { return *page_; }

    // The inspected columns whose node's class is one of the family's (exact names).
    std::vector<SubColumn*> columns() const;
    // -2 when no such node, -1 when their values differ, else the value.
    int common(int (*get)(const CNode&)) const;
    // The value into every such node that differs, one undo step per graph;
    // each changed column is told so and refreshed.
    void set_all(const FilterRadioGroup& group, int value);

protected:
    // Also refreshes the page's extra controls.
    virtual void refresh_extra() {}
    std::unique_ptr<FilterColumnPage> page_;

private:
    std::vector<const char*> classes_;
};

// Dialog 725.
class MFCMotionBlurInspector : public FilterColumnPage {
public:
    enum Id { kNoBlur = 1016, kSameAsSecond = 1015, kSampleGroup = 1020, kEnabled = 1021, kDisabled = 1022,
              kEnabledGroup = 1023, kReference = 1018, kCentre = 1019 };
    explicit MFCMotionBlurInspector(FilterColumnUI& ui);
};

// Dialog 726, with the flag colour's well (1004).
class MFCTVGamutInspector : public FilterColumnPage {
public:
    enum Id { kNTSC = 1026, kPAL = 1025, kSystemGroup = 1029, kEnabled = 1030, kDisabled = 1031, kEnabledGroup = 1032,
              kLuminance = 1027, kSaturation = 1033, kFlag = 1035, kMethodGroup = 1034, kWell = 1004, kCentre = 1028 };
    explicit MFCTVGamutInspector(FilterColumnUI& ui);
    CallbackColourWell& well() const { return *well_; }
    QORColour colour{0.0, 0.0, 0.0, 1.0, false};

private:
    CallbackColourWell* well_;
};

// Dialog 325.
class MFCMatteColumnInspector : public FilterColumnPage {
public:
    enum Id { kNormal = 1000, kInverse = 1001, kMatteGroup = 1004, kGray = 1002, kAlpha = 1003, kSourceGroup = 1021,
              kEnabled = 1018, kDisabled = 1019, kEnabledGroup = 1020, kReference = 1014, kCentre = 1017 };
    explicit MFCMatteColumnInspector(FilterColumnUI& ui);
};

// Dialog 324, "Exposure".
class MFCExposureColumnInspector : public FilterColumnPage {
public:
    enum Id { kNone = 1005, kBacklight = 1006, kAltBacklight = 1007, kAmbient = 1008, kHighlight = 1009,
              kModeGroup = 1010, kEnabled = 1015, kDisabled = 1016, kEnabledGroup = 1017, kReference = 1013,
              kCentre = 1012 };
    explicit MFCExposureColumnInspector(FilterColumnUI& ui);
};

class MotionBlurColumnUI : public FilterColumnUI {
public:
    MotionBlurColumnUI();
    static MotionBlurColumnUI& instance();
};

class TVGamutColumnUI : public FilterColumnUI {
public:
    TVGamutColumnUI();
    static TVGamutColumnUI& instance();
    MFCTVGamutInspector& gamut_page() const { return static_cast<MFCTVGamutInspector&>(*page_); }
    // The common flag colour: the first node's, transparent black when a later one differs.
    QORColour common_colour() const;
    // The well's colour into every inspected TV-gamut node, one undo step.
    void colour_chosen(const QORColour& colour);

protected:
    void refresh_extra() override;
};

class MatteColumnUI : public FilterColumnUI {
public:
    MatteColumnUI();
    static MatteColumnUI& instance();
};

class ExposureColumnUI : public FilterColumnUI {
public:
    ExposureColumnUI();
    static ExposureColumnUI& instance();
};

// Registers the four interfaces, once, under "QORNodeMotionBlur",
// "QORNodeTVGamut", "CNodeMatte" and "QORNodeExposure".
void filters_register_ui();
