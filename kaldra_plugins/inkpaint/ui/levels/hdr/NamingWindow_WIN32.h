// The window half of the naming service: the modal "Setup Drawing Names"
// dialog in which the user edits the proposed names (count box, Delete, the
// "Change Name" menu of step, letter and user naming), and the small
// "Change Name" dialog that asks for a first name, a step and a last name.
#pragma once
#include <QDialog>
#include <memory>
#include <vector>

#include "NamingWindow_PBC.h"
#include "QORString.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

// Dialog 2602: Name 2609, Step 2610, Last 2611.
class ChangeNameDialog : public QDialog {
public:
    static constexpr int kName = 2609, kStep = 2610, kLast = 2611;
    explicit ChangeNameDialog(QWidget* parent = nullptr);
    // Shows the texts, runs, and takes them back on OK.
    bool run(QORString& name, QORString& step, QORString& last, bool name_enabled);
    QLineEdit* edit(int id) const;

private:
    QLineEdit* name_;
    QLineEdit* step_;
    QLineEdit* last_;
};

// Dialog 2600 over a naming window's list of proposed names.
class SetupNamesDialog : public QDialog {
public:
    static constexpr int kConstraints = 2603, kInfo = 2604, kCount = 2605, kList = 2606, kDelete = 2607,
                         kChangeName = 2608, kOnOnes = 2612, kOnAs = 2617, kUserNaming = 2618;
    explicit SetupNamesDialog(NamingWindow_PBC& window);
    ~SetupNamesDialog() override;

    // Called by the naming window before each run.
    void set_before_entry(const QORString& text) { before_entry_ = text; }
    void set_after_entry(const QORString& text) { after_entry_ = text; }
    void set_constraints(const QORString& text);
    void set_info(const QORString& text);
    void set_count(int n);
    void set_count_range(int min, int max);
    // Takes the run's target, shows the list and selects the first entry.
    void prepare();
    // Prepares and runs; true on OK.
    bool run();

    // The handlers, each on the naming window's list, which is then shown again.
    void count_changed();
    void delete_selected();
    void step_naming(int step);
    void letter_naming();
    void user_naming();
    void display_list();

    // The list box's entries as shown.
    std::vector<QORString> shown_entries() const;
    void select_entry(int index);
    QWidget* control(int id) const;
    QMenu* change_name_menu() const { return menu_; }
    ChangeNameDialog& change_name_dialog() { return *change_name_; }

private:
    std::vector<QORString> names() const;
    void set_names(const std::vector<QORString>& names);
    QORString selected_text() const;
    // From name p with next name q and last name r (empty for none).
    void restart(const QORString& p, const QORString& q, const QORString& r);

    NamingWindow_PBC& window_;
    int min_ = 0;
    int max_ = 0;
    int target_ = 0;
    QORString before_entry_;
    QORString after_entry_;
    QLabel* constraints_;
    QLabel* info_;
    QLineEdit* count_;
    QListWidget* list_;
    QPushButton* ok_;
    QPushButton* delete_;
    QPushButton* change_;
    QMenu* menu_;
    std::unique_ptr<ChangeNameDialog> change_name_;
};

class NamingWindow_WIN32 : public NamingWindow_PBC {
public:
    NamingWindow_WIN32();
    ~NamingWindow_WIN32() override;
    void show_before_name(const QORString& text) override;
    void show_after_name(const QORString& text) override;
    void show_constraints(const QORString& text) override;
    void show_info(const QORString& text) override;
    void show_count(int n) override;
    void set_count_range(int min, int max) override;
    bool run_modal() override;

    SetupNamesDialog& dialog() { return *dialog_; }
    // Installs this half as the naming service's window maker.
    static void install();

private:
    std::unique_ptr<SetupNamesDialog> dialog_;
};
