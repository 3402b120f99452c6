// The modal "Set View" dialog: the centre (E/W, N/S) and the size of the
// drawing window's view in the unit chosen in its "Unit Type" list.
#pragma once
#include <QDialog>

#include "QORString.h"

class QComboBox;
class QLineEdit;
class SetViewPanel;

class SetViewDialog : public QDialog {
public:
    enum : int { kEastWest = 3090, kNorthSouth = 3092, kSize = 3094, kUnits = 3081, kSetView = 1 };
    static constexpr const char* kCaption = "Set View";

    SetViewDialog(SetViewPanel* panel, QWidget* parent = nullptr);

    // True: the controls into the values; false: the values into the controls.
    void update_data(bool save);
    // The unit list changed: the panel rewrites the values in the new unit.
    void units_changed();

    QORString east_west, north_south, size;
    int unit_index = 0;

    QLineEdit* edit(int id) const;
    QComboBox* unit_list() const { return units_; }

private:
    SetViewPanel* panel_;
    QLineEdit* east_west_ = nullptr;
    QLineEdit* north_south_ = nullptr;
    QLineEdit* size_ = nullptr;
    QComboBox* units_ = nullptr;
};
