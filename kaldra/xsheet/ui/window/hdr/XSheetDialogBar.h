// The exposure sheet's dialog bar, a flex dialog bar (the CNSFlexDialogBar
// family): which frame rows show ("All frames", "Breakdown", "Keys only")
// and the "Insert Mode Editing" switch, handed to the owning window.
#pragma once
#include "FlexPane.h"

class QCheckBox;
class QComboBox;
class XSheetWindow;

class XSheetDialogBar : public FlexDialogBar {
public:
    static constexpr const char* kTemplateName = "IDD_XS_DIALOGBAR";
    static constexpr int kBarId = 142;
    enum { kDisplayMode = 3141, kInsertMode = 3142 };

    explicit XSheetDialogBar(QWidget* parent = nullptr);

    void update_data(bool save);
    // The list's choice: the window shows display mode index + 1.
    void display_mode_changed();
    void insert_mode_clicked();

    QComboBox* mode_box() const { return mode_; }
    QCheckBox* insert_box() const { return insert_; }

    int display_index = 0;
    bool insert_mode = false;
    XSheetWindow* owner = nullptr;

private:
    QComboBox* mode_;
    QCheckBox* insert_;
};
