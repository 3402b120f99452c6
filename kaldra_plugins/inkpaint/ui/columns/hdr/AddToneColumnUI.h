// The column interface of Add Tone nodes and its page (dialog 319): the
// matte's sense and source of the inspected Add Tone nodes, and the inspected
// columns' Enabled/Disabled setting.
#pragma once
#include <QWidget>
#include <memory>
#include <vector>

#include "InspectorPage.h"
#include "NodeColumnUI.h"

class AddToneColumnUI;
class ControlResizer;
class QButtonGroup;
class SubColumn;

class MFCAddToneNodeInspector : public QWidget {
public:
    enum : int { kEnabled = 1000, kDisabled = 1001, kNormal = 3300, kInverse = 3301, kGray = 3302, kAlpha = 3303,
                 kMatteGroup = 3304, kSourceGroup = 3305, kEnabledGroup = 3306 };
    explicit MFCAddToneNodeInspector(AddToneColumnUI& owner);
    // The members into the radios (false), or the radios into the members.
    void update_data(bool save);

    int matte_choice = -1;
    int source_choice = -1;
    int enabled_choice = -1;

private:
    AddToneColumnUI& owner_;
    QButtonGroup* matte_;
    QButtonGroup* source_;
    QButtonGroup* enabled_;
    bool filling_ = false;
};

class AddToneColumnUI : public XSNodeColumnUI, public InspectorPage {
public:
    AddToneColumnUI();
    ~AddToneColumnUI() override;

    InspectorPage* inspector_page() override { return this; }
    ControlResizer* page_resizer() override { return resizer_.get(); }
    ControlResizer* resizer() const override { return resizer_.get(); }
    QWidget* page_widget() override { return page_.get(); }
    void refresh() override { refresh_page(); }
    using XSNodeColumnUI::refresh_page;
    void refresh_page() override;
    MFCAddToneNodeInspector& page() { return *page_; }

    // The inspected columns whose node is an Add Tone node.
    std::vector<SubColumn*> columns() const;
    // Each such node's matte source (alpha when set) or inverse flag; the
    // column is invalidated and refreshed.
    void set_use_alpha(bool alpha);
    void set_invert(bool inverse);
    // The inspected node columns' on/off setting (1 disabled).
    void set_enabled_choice(int disabled);

private:
    std::unique_ptr<MFCAddToneNodeInspector> page_;
    std::unique_ptr<ControlResizer> resizer_;
};

// The one Add Tone column interface of the program, made on first use; the
// plug-in's interface half registers it under "CNodeAddTone".
AddToneColumnUI* add_tone_column_ui();
