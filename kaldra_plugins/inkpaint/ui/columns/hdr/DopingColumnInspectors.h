// The inspector back-ends that drawing columns and their keys answer, one of
// each per program, with their pages: the column page shows and sets the
// inspected columns' pegging, prefix, marks, line-test colour, registration
// permission and level; the key page renames the key's drawing.
#pragma once
#include <QDialog>
#include <QWidget>
#include <memory>
#include <vector>

#include "InspectorPage.h"
#include "KeyCellInspector.h"
#include "QORColour.h"
#include "QORString.h"
#include "SubColumnInspector.h"

class CallbackColourWell;
class ControlResizer;
class DopingColumnInspector;
class DopingKeyCell;
class DopingKeyCellInspector;
class DopingSubColumn;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// Dialog 328. Controls are named by their ids; update_data moves the members
// into the controls (false) or the controls into the members (true).
class MFCDopingColumnInspector : public QWidget {
public:
    enum : int {
        kDpi = 1003, kOrientation = 1004, kPegLetters = 1005, kNumeric = 1006, kPegNone = 1007, kUnits = 1008,
        kName = 1009, kPostfix = 1010, kPrefix = 1011, kCanEditRegistration = 1012, kReplaceLevel = 1013,
        kPeggingGroup = 1015, kPath = 1016, kNameGroup = 1017, kFormatGroup = 1018, kDisplayGroup = 1019,
        kRefresh = 1028, kEdgeReference = 1029, kReference = 1030, kLineColour = 1041, kLineColourGroup = 1042,
        kNamingPanel = 1059
    };
    explicit MFCDopingColumnInspector(DopingColumnInspector& owner);
    void update_data(bool save);
    QComboBox* units_list() const { return units_; }
    QCheckBox* registration_box() const { return registration_; }

    int pegging_choice = -1;
    int measure_choice = -1;
    QORString name_text{""};
    int format_choice = -1;
    int show_resolution = 0;
    int show_orientation = 0;
    int can_edit_registration = 0;
    QORString path_text{""};
    QORColour line_test_colour{0.0, 0.0, 0.0, 1.0, false};

private:
    DopingColumnInspector& owner_;
    QButtonGroup* pegging_;
    QButtonGroup* format_;
    QComboBox* units_;
    QLineEdit* name_;
    QCheckBox* dpi_;
    QCheckBox* orientation_;
    QCheckBox* registration_;
    QLineEdit* path_;
    CallbackColourWell* well_;
    bool filling_ = false;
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
    void refresh_page(const std::vector<SubColumn*>& items) override;
    std::vector<DopingSubColumn*> inspected() const;
    MFCDopingColumnInspector& page() { return *page_; }

    // Commands over every inspected column; each step as named.
    // Each column's mark flipped, an undo step "kalinkpaint/UndoDisplayChange" per column.
    void toggle_display_option(int which);
    // Units below 0 keep each column's own; "kalinkpaint/UndoFormatChange".
    void set_pegging(int display, int units);
    // Below 0 does nothing; "kalinkpaint/UndoFormatChange".
    void set_prefix_first(int value);
    // The first 7 characters, blanks made "_"; "kalinkpaint/UndoPrefixChange".
    void set_prefix(const QORString& text);
    // No undo.
    void set_line_colour(const QORColour& colour);
    void set_registration_editable(bool flag);
    // The first column's level replaced by a folder chosen in a requester
    // titled "Replace Level"; "kalinkpaint/UndoReplaceLevel".
    void replace_level();
    // Each column's drawings written back, then the level check of them all.
    void check_inspected_levels();
    // New keys of each inspected column named through the level dialogs.
    void open_naming_panel();

    // Queries that fill the page.
    int prefix_first() const;
    int pegging_display() const;
    int pegging_units() const;
    // Null with nothing inspected, "Multiple" when the columns differ.
    std::unique_ptr<QORString> prefix() const;
    QORColour line_colour() const;
    int shows_dpi() const;
    int shows_orientation() const;
    // The level folder's path with exactly one column inspected, else null.
    std::unique_ptr<QORString> level_path() const;
    bool registration_editable() const;

private:
    std::unique_ptr<MFCDopingColumnInspector> page_;
    std::unique_ptr<ControlResizer> resizer_;
};

// The column's level replaced by the level folder at path, one undo step
// "kalinkpaint/UndoReplaceLevel": nothing when the folder's colour models are
// refused. When the keys of the new level name only drawings the old keys
// named, the new column keeps the old timing. False when nothing changed.
bool replace_column_level(DopingSubColumn& column, const QORString& path);

// Dialog 347, "Rename Drawing": OK is enabled only while the number and the
// letter name a drawing the level does not have yet.
class RenameDrawingDialog : public QDialog {
public:
    enum : int { kOk = 1, kCancel = 2, kOldName = 1060, kNumber = 1061, kNewName = 1062, kLetter = 1063 };
    RenameDrawingDialog(DopingKeyCellInspector& owner, QWidget* parent = nullptr);
    void update_data(bool save);
    // The letter box's text put back unless empty or starting with a letter.
    void letter_changed();
    void number_left();
    void check_validity();
    QPushButton* ok_button() const { return ok_; }

    QORString old_name{""}, new_name{""}, letter{""};
    int number = 0;

private:
    DopingKeyCellInspector& owner_;
    QLineEdit* old_name_;
    QLineEdit* new_name_;
    QLineEdit* number_;
    QLineEdit* letter_;
    QPushButton* ok_;
    QString previous_letter_;
};

// Dialog 327, "Doping Key Cell".
class MFCDopingKeyCellInspector : public QWidget {
public:
    enum : int { kRemoveInkPaint = 1000, kRemoveImageProcessing = 1001, kRemoveScanning = 1002, kRenameDrawing = 1003,
                 kReference = 1068 };
    explicit MFCDopingKeyCellInspector(DopingKeyCellInspector& owner);
    QPushButton* button(int id) const;
};

class DopingKeyCellInspector : public KeyCellInspector, public InspectorPage {
public:
    static DopingKeyCellInspector& instance();
    DopingKeyCellInspector();
    ~DopingKeyCellInspector() override;

    InspectorPage* inspector_page() override { return this; }
    ControlResizer* page_resizer() override { return resizer_.get(); }
    ControlResizer* resizer() const override { return resizer_.get(); }
    QWidget* page_widget() override;
    void refresh() override { inspect(); }
    std::vector<DopingKeyCell*> inspected() const;

    // Whether the level of the first inspected key's column lacks a drawing
    // named the level's name, a blank, the number and the suffix; true
    // without a drawing list.
    bool drawing_number_is_free(int number, const QORString& suffix) const;
    // "Rename Drawing" run modally; on OK the number and letter (a blank for
    // none) are handed back.
    bool ask_rename_drawing(const QORString& text, int number, char letter, int& new_number, char& new_letter);
    // The first inspected key's drawing given the name asked for, in the
    // level and every key that shows it, one undo step.
    void rename_drawing();
    // The drawings of the inspected keys lose their paint (0), also their line
    // and paint layers (1), or also their captured artwork (2), once the user
    // agrees; as the level inspector's Remove does.
    void remove_artwork(int level);

private:
    std::unique_ptr<MFCDopingKeyCellInspector> page_;
    std::unique_ptr<ControlResizer> resizer_;
};
