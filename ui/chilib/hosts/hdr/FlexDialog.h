// A resizable dialog whose controls follow its size by flex rules. It cannot
// shrink below its first shown size; Apply (id 12321) and OK save the data and
// commit it, Apply greying itself when that succeeds.
#pragma once
#include <QDialog>
#include <cstdint>

#include "FlexControls.h"

class FlexDialog : public QDialog {
public:
    static constexpr int kApplyId = 12321;
    explicit FlexDialog(QWidget* parent = nullptr, std::intptr_t commit_data = 0);

    // Enters a control under its id (the Apply button under kApplyId).
    void set_control(int id, QWidget* control) { controls_.set_control(id, control); }
    void add_rule(int id, const FlexRule& horizontal, const FlexRule& vertical) {
        controls_.add_rule(id, horizontal, vertical);
    }
    // Takes the data from the controls; false keeps the dialog as it is.
    virtual bool save_data() { return true; }
    // Stores the data; false keeps the dialog open.
    virtual bool commit(std::intptr_t data) { (void)data; return true; }
    void set_commit_data(std::intptr_t data) { commit_data_ = data; }
    void enable_apply(bool on);
    bool apply_enabled() const { return apply_enabled_; }

    // The Apply and OK buttons' actions.
    void apply_pressed();
    void ok_pressed();

    FlexLayout& flex_layout() { return controls_.flex_layout(); }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    FlexControls controls_;
    bool initialised_ = false;
    bool apply_enabled_ = false;
    std::intptr_t commit_data_;
};
