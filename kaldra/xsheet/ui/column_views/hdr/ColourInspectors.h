// The inspectors of colour columns: the "Column" page sets the space the
// inspected colour sub-columns mix in and their views' display type; the
// "Key" page sets the colour of the inspected colour keys through a colour
// well. Each back-end is one per program and owns its page.
#pragma once
#include <QWidget>
#include <memory>

#include "ColourWell.h"
#include "InspectorPage.h"
#include "KeyCellInspector.h"
#include "SubColumnInspector.h"
#include "QORColour.h"

class ColourColumnInspector;
class ColourKeyCellInspector;
class ColourSubColumn;
class KeyCell;
class QComboBox;

// Dialog 311: the interpolation list (3170) and the display-type list (3172)
// in their groups (3171, 3173); -1 shows no choice.
class MFCColourColumnInspector : public QWidget {
public:
    enum : int { kInterpolation = 3170, kInterpolationGroup = 3171, kDisplay = 3172, kDisplayGroup = 3173, kReference = 1003 };
    explicit MFCColourColumnInspector(ColourColumnInspector& owner);
    // Controls into the members (true) or the members into the controls.
    void update_data(bool save);

    int interpolation_index = -1;
    int display_index = -1;

private:
    ColourColumnInspector& owner_;
    QComboBox* interpolation_;
    QComboBox* display_;
    bool filling_ = false;
};

class ColourColumnInspector : public SubColumnInspector, public InspectorPage {
public:
    static ColourColumnInspector& instance();
    ColourColumnInspector();
    ~ColourColumnInspector() override;

    InspectorPage* inspector_page() override { return this; }
    ControlResizer* page_resizer() override { return resizer_.get(); }
    ControlResizer* resizer() const override { return resizer_.get(); }
    QWidget* page_widget() override { return page_.get(); }
    void refresh() override { inspect(); }
    // The common space and display type of the colour sub-columns among the
    // items, minus 1 (-1 when none or mixed).
    void refresh_page(const std::vector<SubColumn*>& items) override;
    // The inspected colour sub-columns whose view is inspected here.
    std::vector<ColourSubColumn*> inspected() const;
    // One undo step over every inspected sub-column that differs.
    void interpolation_chosen(int index);
    void display_chosen(int index);
    MFCColourColumnInspector& page() { return *page_; }

private:
    std::unique_ptr<MFCColourColumnInspector> page_;
    std::unique_ptr<ControlResizer> resizer_;
};

// Dialog 312: the colour well (1004) in its group (1006). The well's change
// is the colour chosen for the inspected keys.
class MFCColourKeyCellInspector : public QWidget, public ColourWellObserver {
public:
    enum : int { kWell = 1004, kReference = 1005, kGroup = 1006 };
    explicit MFCColourKeyCellInspector(ColourKeyCellInspector& owner);
    void update_data(bool save);
    void colour_well_changed(ColourWell* well) override;
    ColourWell& well() { return *well_; }

    QORColour colour{0.0, 0.0, 0.0, 0.0, false};

private:
    ColourKeyCellInspector& owner_;
    ColourWell* well_;
};

class ColourKeyCellInspector : public KeyCellInspector, public InspectorPage {
public:
    static ColourKeyCellInspector& instance();
    ColourKeyCellInspector();
    ~ColourKeyCellInspector() override;

    InspectorPage* inspector_page() override { return this; }
    ControlResizer* page_resizer() override { return resizer_.get(); }
    ControlResizer* resizer() const override { return resizer_.get(); }
    QWidget* page_widget() override { return page_.get(); }
    void refresh() override { inspect(); }
    // The keys' common colour (within 5e-7 a channel), else all zero.
    void refresh_page(const std::vector<KeyCell*>& items) override;
    // The inspected keys whose view is inspected here.
    std::vector<KeyCell*> inspected() const;
    // Each key whose colour differs is its own undo step; a sub-column
    // without transparency takes the colour opaque.
    void colour_chosen(const QORColour& colour);
    MFCColourKeyCellInspector& page() { return *page_; }

private:
    std::unique_ptr<MFCColourKeyCellInspector> page_;
    std::unique_ptr<ControlResizer> resizer_;
};
