// The frame-number column's "Column" page: six radio buttons choose the
// format of the inspected frame-number sub-columns, one undo step for all.
// One back-end per program, owning its page.
#pragma once
#include <QWidget>
#include <memory>

#include "InspectorPage.h"
#include "SubColumnInspector.h"

class FrameNumberColumnInspector;
class FrameNumberSubColumn;
class QButtonGroup;

// Dialog 313: the radio buttons 3180 to 3185 (formats 1 to 6) in group 3186.
class MFCFrameNumberColumnInspector : public QWidget {
public:
    enum : int { kFirstRadio = 3180, kGroup = 3186, kReference = 1006, kSecondReference = 1007 };
    explicit MFCFrameNumberColumnInspector(FrameNumberColumnInspector& owner);
    void update_data(bool save);

    int format_choice = -1;  // the radio index, -1 for none

private:
    QButtonGroup* radios_;
};

class FrameNumberColumnInspector : public SubColumnInspector, public InspectorPage {
public:
    static FrameNumberColumnInspector& instance();
    FrameNumberColumnInspector();
    ~FrameNumberColumnInspector() override;

    InspectorPage* inspector_page() override { return this; }
    ControlResizer* page_resizer() override { return resizer_.get(); }
    ControlResizer* resizer() const override { return resizer_.get(); }
    QWidget* page_widget() override { return page_.get(); }
    void refresh() override { inspect(); }
    // The common format of the frame-number sub-columns among the items
    // minus 1; -1 when none or mixed.
    void refresh_page(const std::vector<SubColumn*>& items) override;
    std::vector<FrameNumberSubColumn*> inspected() const;
    // Code 1 to 6 on every inspected sub-column whose format differs, one undo step.
    void format_chosen(int code);
    MFCFrameNumberColumnInspector& page() { return *page_; }

private:
    std::unique_ptr<MFCFrameNumberColumnInspector> page_;
    std::unique_ptr<ControlResizer> resizer_;
};
