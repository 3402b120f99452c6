// Dialogs described by item tables: each item an id, a kind, a text and a
// rectangle in dialog units, realised into widgets through one dialog-unit to
// pixel rule that every dialog and form of the program shares.
#pragma once
#include <QDialog>
#include <QRect>
#include <map>
#include <string>
#include <vector>

#include "TickState.h"

enum class DialogItemKind {
    kButton,         // ends the dialog with its id
    kDefaultButton,  // the same, and the default for Enter
    kStatic,
    kEdit,
    kListBox,        // a double click ends the dialog as the OK button (id 1) does
    kCheckBox,
    kGroupBox,
    kMessageEdit,    // read-only, several lines: the text of a message
};

struct DialogItem {
    int id;
    DialogItemKind kind;
    const char* text;
    int x, y, w, h;  // dialog units
    int flags;
};

struct DialogTemplate {
    int id;
    const char* title;
    int w, h;  // dialog units
    std::vector<DialogItem> items;
};

namespace dialog_results {
constexpr int kOK = 1, kCancel = 2;
}

// The dialog-unit rule: x * 6 / 4 and y * 13 / 8 pixels (the 8-point panel
// font at 96 dots per inch).
QRect dialog_units_to_pixels(int x, int y, int w, int h);

// A dialog realised from a template. Escape ends it with 2.
class RealisedDialog : public QDialog {
public:
    explicit RealisedDialog(const DialogTemplate& t, QWidget* parent = nullptr);
    // The widget of the item, or null.
    QWidget* item(int id) const;
    template <typename W>
    W* item_as(int id) const {
        return qobject_cast<W*>(item(id));
    }

    // Items read and set by id, without their widget classes. An id of no
    // item, or of an item of another kind, changes nothing and answers
    // empty, kNone or -1.
    // The text of any item but a list box (a button's or box's label).
    void set_item_text(int id, const std::string& text);
    std::string item_text(int id) const;
    // Check boxes; the indeterminate state makes the box three-state.
    void set_check(int id, TickState state);
    TickState check(int id) const;
    // List boxes: items appended in order, and the current item (its cursor);
    // an index outside the list leaves none current.
    void list_add(int id, const std::string& text);
    void set_list_cursor(int id, int index);
    int list_cursor(int id) const;

private:
    std::map<int, QWidget*> items_;
};

// Runs realised dialogs modally; tests install a scripted runner.
class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    // The dialog's result (the id of the button that ended it, 2 for Escape).
    virtual int run_modal(RealisedDialog& dialog) = 0;
};

DialogRunner& dialog_runner();                // QDialog::exec unless one is installed
void set_dialog_runner(DialogRunner* runner);  // null puts exec back
