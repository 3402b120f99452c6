// Dialogs described by item tables: each item an id, a kind, a text and a
// rectangle in dialog units, realised into widgets through one dialog-unit to
// pixel rule that every dialog and form of the program shares.
#pragma once
#include <QDialog>
#include <QRect>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TickState.h"

class QPixmap;

enum class DialogItemKind {
    kButton,         // ends the dialog with its id
    kDefaultButton,  // the same, and the default for Enter
    kStatic,
    kEdit,
    kListBox,        // a double click ends the dialog as the OK button (id 1) does
    kCheckBox,
    kGroupBox,
    kMessageEdit,    // read-only, several lines: the text of a message
    kProgressBar,    // a QProgressBar, 0 to 100
    kDropDownList,   // a closed list of choices; the text is ignored
    kClassControl,   // a control made by window-class name (the text; WidgetClasses.h)
};

// How an item looks and acts beyond its kind; zero or more, or-ed.
namespace dialog_item_flags {
constexpr int kCentred = 1;       // static text: centred
constexpr int kRightAligned = 2;  // static text: right, middle of its height
constexpr int kWrapped = 4;       // static text: from the top left, wrapped to its width
constexpr int kFramed = 8;        // static text: a box drawn round it
constexpr int kToggle = 16;       // button: stays down once pressed until unticked
}  // namespace dialog_item_flags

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

// The widget of one item, at its place in the parent; buttons and lists do
// nothing yet (a dialog connects them).
QWidget* realise_item(const DialogItem& item, QWidget* parent);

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
    // Check boxes; the indeterminate state makes the box three-state. Toggle
    // buttons read and set as two-state boxes, ticked while down.
    void set_check(int id, TickState state);
    TickState check(int id) const;
    // List boxes: items appended in order, and the current item (its cursor);
    // an index outside the list leaves none current.
    void list_add(int id, const std::string& text);
    void set_list_cursor(int id, int index);
    int list_cursor(int id) const;
    // A button or check box runs the action when clicked; a button then no
    // longer ends the dialog. Items of other kinds ignore it.
    void set_item_action(int id, std::function<void()> action);
    // Any item: shown or hidden, and the keyboard focus (an edit's text then
    // selected whole when select_all).
    void show_item(int id, bool shown);
    bool item_shown(int id) const;
    void focus_item(int id, bool select_all = false);
    // Edits: the text typed must match the pattern (a regular expression) as
    // far as typed (an invalid pattern changes nothing), or be a whole number
    // of the integer range.
    void set_edit_pattern(int id, const std::string& pattern);
    void set_edit_integers(int id);
    // Buttons: a picture in place of a label, shown at its own size.
    void set_item_picture(int id, const QPixmap& picture);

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
