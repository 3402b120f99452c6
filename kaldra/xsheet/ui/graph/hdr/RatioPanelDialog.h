// The modal "Ratio Panel" dialog: per component the ratio and the lock value,
// the lock frame, the unit and the source track of a ratioed key.
// Controls are named "ctl_<id>" after their template ids.
#pragma once
#include <QDialog>

#include "QORString.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class RatioPanel;

class RatioPanelDialog : public QDialog {
public:
    enum : int {
        kHeadX = 3247, kHeadY = 3248, kHeadZ = 3249, kRatioLabel = 3250, kRatioX = 3216, kRatioY = 3222,
        kRatioZ = 3219, kLockLabel = 3251, kLockX = 3225, kLockY = 3230, kLockZ = 3228, kLockFrameLabel = 3252,
        kLockFrame = 3232, kUnits = 3211, kSourceLabel = 3253, kSources = 3246, kApply = 12321, kRevert = 4,
        kCancel = 2, kOK = 1,
    };
    static constexpr const char* kCaption = "Ratio Panel";

    explicit RatioPanelDialog(RatioPanel* owner, QWidget* parent = nullptr);
    ~RatioPanelDialog() override;

    // True: the controls into the members; false: the members into the controls.
    void update_data(bool save);
    QWidget* control(int id) const;
    QListWidget* source_list() const { return sources_; }
    // The Y column for two or more components, the Z column for three.
    void enable_columns(int components);

    // The handlers.
    void opened();
    void apply_clicked();
    void revert_clicked();
    void unit_changed();
    void source_changed();

    QORString ratio_x, ratio_y, ratio_z;
    QORString lock_x, lock_y, lock_z;
    int lock_frame = 0;
    int unit = -1;

protected:
    void showEvent(QShowEvent* e) override;

private:
    RatioPanel* owner_;
    QListWidget* sources_ = nullptr;
    bool exchanging_ = false;
};
