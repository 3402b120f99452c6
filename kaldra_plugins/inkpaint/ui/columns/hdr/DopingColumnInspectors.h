// The inspector back-ends that drawing columns and their keys answer: one of
// each per program. The column's page carries the naming panel button.
#pragma once
#include <QWidget>
#include <memory>
#include <vector>

#include "InspectorPage.h"
#include "KeyCellInspector.h"
#include "SubColumnInspector.h"

class ControlResizer;
class DopingColumnInspector;
class DopingSubColumn;

class MFCDopingColumnInspector : public QWidget {
public:
    enum : int { kNamingPanel = 1059 };
    explicit MFCDopingColumnInspector(DopingColumnInspector& owner);
};

class DopingColumnInspector : public SubColumnInspector, public InspectorPage {
public:
    static DopingColumnInspector& instance();
    DopingColumnInspector();
    ~DopingColumnInspector() override;

    InspectorPage* inspector_page() override { return this; }
    ControlResizer* page_resizer() override { return resizer_.get(); }
    ControlResizer* resizer() const override { return resizer_.get(); }
    QWidget* page_widget() override { return page_.get(); }
    void refresh() override { inspect(); }
    std::vector<DopingSubColumn*> inspected() const;
    // New keys of each inspected column named through the level dialogs.
    void open_naming_panel();

private:
    std::unique_ptr<MFCDopingColumnInspector> page_;
    std::unique_ptr<ControlResizer> resizer_;
};

class DopingKeyCellInspector : public KeyCellInspector {
public:
    static DopingKeyCellInspector& instance();
};
