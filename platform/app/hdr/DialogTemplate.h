// Dialogs described by item tables: each item an id, a kind, a text and a
// rectangle in dialog units, realised into widgets through one dialog-unit to
// pixel rule that every dialog and form of the program shares.
#pragma once
#include <QDialog>
#include <QRect>
#include <map>
#include <vector>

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
