// The pages of the cover-sheet window's tabbed sheet: each page keeps the
// values its controls show and writes them to the controls while it is the
// sheet's current page; a page that is not current shows them when next
// activated. Controls are found by their object names, the control ids.
#pragma once
#include <QWidget>
#include <functional>
#include <map>

class QGridLayout;
class QTabWidget;

class CoverSheetPage : public QWidget {
public:
    enum Kind { kEdit, kReadOnlyEdit, kMultiLineEdit, kList, kCheckBox, kButton };
    CoverSheetPage(QTabWidget* sheet, const char* class_name);

    // Controls, laid out in rows of a grid; each control's object name is its id.
    QWidget* add_control(int id, Kind kind, int row, int column, const char* label = nullptr, int span = 1);
    void add_label(const char* text, int row, int column);
    QGridLayout* grid() const { return grid_; }
    QWidget* control(int id) const;

    // The page's values, written to the controls when the page is current.
    void set_text(int id, const QString& text);
    void set_index(int id, int index);
    void set_checked(int id, bool on);
    void set_enabled(int id, bool on);
    QString text(int id) const;
    int index(int id) const;
    bool checked(int id) const;
    bool is_current() const;
    // Values to controls, and controls to values (what the user typed).
    void transfer_to_controls();
    void transfer_from_controls();

    // The user left an edit, chose in a list, clicked a box or a button.
    std::function<void(int id)> on_changed;
    // The page became the sheet's current one.
    std::function<void()> on_activated;

private:
    QTabWidget* sheet_;
    QGridLayout* grid_;
    std::map<int, QWidget*> controls_;
    std::map<int, QString> texts_;
    std::map<int, int> indexes_;
    std::map<int, bool> checks_;
    std::map<int, bool> enabled_;
};
