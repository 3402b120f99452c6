// The inspector pages of numeric tracks, numeric keys and move columns, laid
// out with Qt layouts; each control carries its id as its object name and
// hands what the user does to its back-end.
#pragma once
#include <memory>

#include "InspectorPage.h"

class MoveColumnInspectorPage;
class NumericKeyCellInspector;
class NumericSubColumnInspector;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

class MFCMoveColumnInspector : public InspectorPage {
public:
    explicit MFCMoveColumnInspector(MoveColumnInspectorPage* back_end);
    ~MFCMoveColumnInspector() override;
    QWidget* page_widget() override { return page_.get(); }
    // The back-end inspects its items again, knowing the window it updates.
    void refresh() override;
    // The controls from the back-end's state.
    void load();

private:
    MoveColumnInspectorPage* back_end_;
    std::unique_ptr<QWidget> page_;
    QButtonGroup* modes_;
    int mode_choice_ = -1;
};

class MFCNumericColumnInspector : public InspectorPage {
public:
    explicit MFCNumericColumnInspector(NumericSubColumnInspector* back_end);
    ~MFCNumericColumnInspector() override;
    QWidget* page_widget() override { return page_.get(); }
    // The back-end inspects its items again, knowing the window it updates.
    void refresh() override;
    // The controls from the back-end's state.
    void load();

private:
    // The code the controls give, to every selected track.
    void code_chosen();

    NumericSubColumnInspector* back_end_;
    std::unique_ptr<QWidget> page_;
    QButtonGroup* absolute_;
    QButtonGroup* increment_;
    QComboBox* units_;
    QComboBox* display_;
    QLineEdit* decimals_;
    bool loading_ = false;
};

class MFCNumericKeyCellInspector : public InspectorPage {
public:
    explicit MFCNumericKeyCellInspector(NumericKeyCellInspector* back_end);
    ~MFCNumericKeyCellInspector() override;
    QWidget* page_widget() override { return page_.get(); }
    // The back-end inspects its items again, knowing the window it updates.
    void refresh() override;
    // The controls from the back-end's state.
    void load();

private:
    NumericKeyCellInspector* back_end_;
    std::unique_ptr<QWidget> page_;
    QLineEdit* value_;
    QCheckBox* ratioed_;
    QPushButton* ratio_panel_;
    bool loading_ = false;
};
