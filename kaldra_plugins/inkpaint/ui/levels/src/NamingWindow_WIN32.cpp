/*
 * Lets the user build a list of drawing names in a modal dialog, with a second small dialog for
 * naming by hand. The names live in the naming window's list: the dialog copies them with names(),
 * edits the copy, stores it with set_names() and redraws with display_list(). A typed count cuts
 * or extends the list, while the Change Name choices go through restart(), which keeps the names
 * up to one point and fills up to target_ again. Optional before and after names bound the list
 * and appear in it as fixed entries in parentheses.
 */
#include "NamingWindow_WIN32.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <string>

#include "AlertHandler.h"
#include "NameList.h"
#include "ParseNameUtils.h"
#include "QORLinkedList.h"
#include "QORMessage.h"

namespace {

QString qs(const QORString& s) { return QString::fromUtf8(s.c_str()); }
QORString qor(const QString& s) { return QORString(s.toUtf8().constData()); }

bool before(const QORString& a, const QORString& b) { return name_order(a, b) == 1; }

// An empty name stays empty instead of becoming a pair of parentheses, because display_list()
// takes empty text as no entry.
QORString entry_text(const QORString& name) {
    return name.is_empty() ? QORString("") : QORString("(") + name + QORString(")");
}

// Enter in the count box commits the count instead of ending the dialog.
class EnterCommits : public QObject {
public:
    explicit EnterCommits(SetupNamesDialog& dialog) : QObject(&dialog), dialog_(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            // Returning true stops the key here; otherwise the dialog would take Enter as a click
            // on OK, its default button, and close.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                dialog_.count_changed();
                return true;
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    SetupNamesDialog& dialog_;
};

}  // namespace

// ---- Change Name --------------------------------------------------------------

ChangeNameDialog::ChangeNameDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Change Name"));
    setObjectName(QStringLiteral("2602"));
    auto* grid = new QGridLayout(this);
    auto add = [&](int row, const char* label, int id) {
        auto* l = new QLabel(QString::fromLatin1(label), this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::number(id));
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1);
        return e;
    };
    name_ = add(0, "Name:", kName);
    step_ = add(1, "Step:", kStep);
    last_ = add(2, "Last:", kLast);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
}

QLineEdit* ChangeNameDialog::edit(int id) const {
    return id == kName ? name_ : id == kStep ? step_ : id == kLast ? last_ : nullptr;
}

// The strings supply the starting texts and are overwritten only on OK, so Cancel leaves the
// caller's values alone. Text comes back as typed, and user_naming() trims and checks it.
bool ChangeNameDialog::run(QORString& name, QORString& step, QORString& last, bool name_enabled) {
    name_->setText(qs(name));
    step_->setText(qs(step));
    last_->setText(qs(last));
    name_->setEnabled(name_enabled);
    if (exec() != QDialog::Accepted) return false;
    name = qor(name_->text());
    step = qor(step_->text());
    last = qor(last_->text());
    return true;
}

// ---- Setup Drawing Names ------------------------------------------------------

SetupNamesDialog::SetupNamesDialog(NamingWindow_PBC& window) : window_(window) {
    setWindowTitle(QStringLiteral("Setup Drawing Names"));
    setObjectName(QStringLiteral("2600"));
    auto* column = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Information"), this);
    auto* group_column = new QVBoxLayout(group);
    constraints_ = new QLabel(QStringLiteral("No. of names constraints \ntwo lines allowed"), group);
    constraints_->setObjectName(QString::number(kConstraints));
    constraints_->setAlignment(Qt::AlignCenter);
    info_ = new QLabel(QStringLiteral("Information on \ncurrent invocation"), group);
    info_->setObjectName(QString::number(kInfo));
    info_->setAlignment(Qt::AlignCenter);
    group_column->addWidget(constraints_);
    group_column->addWidget(info_);
    column->addWidget(group);
    auto* count_row = new QHBoxLayout;
    count_row->addWidget(new QLabel(QStringLiteral("Number of new names"), this));
    count_ = new QLineEdit(this);
    count_->setObjectName(QString::number(kCount));
    count_->setValidator(new QIntValidator(0, 99999, count_));
    count_->installEventFilter(new EnterCommits(*this));
    connect(count_, &QLineEdit::editingFinished, this, [this] { count_changed(); });
    count_row->addWidget(count_);
    column->addLayout(count_row);
    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(kList));
    column->addWidget(list_, 1);
    auto* edit_row = new QHBoxLayout;
    delete_ = new QPushButton(QStringLiteral("Delete"), this);
    delete_->setObjectName(QString::number(kDelete));
    change_ = new QPushButton(QStringLiteral("Change Name"), this);
    change_->setObjectName(QString::number(kChangeName));
    edit_row->addWidget(delete_);
    edit_row->addWidget(change_);
    column->addLayout(edit_row);
    auto* end_row = new QHBoxLayout;
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("1"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    end_row->addStretch(1);
    end_row->addWidget(ok_);
    end_row->addWidget(cancel);
    column->addLayout(end_row);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(delete_, &QPushButton::clicked, this, [this] { delete_selected(); });

    menu_ = new QMenu(QStringLiteral("Change Name"), this);
    for (int s = 1; s <= 5; ++s) {
        QAction* a = menu_->addAction(QStringLiteral("On %1's").arg(s));
        a->setObjectName(QString::number(kOnOnes + s - 1));
        connect(a, &QAction::triggered, this, [this, s] { step_naming(s); });
    }
    QAction* letters = menu_->addAction(QStringLiteral("On a's"));
    letters->setObjectName(QString::number(kOnAs));
    connect(letters, &QAction::triggered, this, [this] { letter_naming(); });
    QAction* user = menu_->addAction(QStringLiteral("User Naming..."));
    user->setObjectName(QString::number(kUserNaming));
    connect(user, &QAction::triggered, this, [this] { user_naming(); });
    connect(change_, &QPushButton::clicked, this,
            [this] { menu_->popup(change_->mapToGlobal(QPoint(0, change_->height()))); });
    // Both this pointer and the Qt parent own the dialog. Members are destroyed before the QDialog
    // base, so the child leaves its parent first and is not deleted twice.
    change_name_ = std::make_unique<ChangeNameDialog>(this);
}

SetupNamesDialog::~SetupNamesDialog() = default;

QWidget* SetupNamesDialog::control(int id) const {
    return findChild<QWidget*>(QString::number(id));
}

void SetupNamesDialog::set_constraints(const QORString& text) { constraints_->setText(qs(text)); }
void SetupNamesDialog::set_info(const QORString& text) { info_->setText(qs(text)); }
void SetupNamesDialog::set_count(int n) { count_->setText(QString::number(n)); }
// A max of 0 means no upper limit in count_changed().
void SetupNamesDialog::set_count_range(int min, int max) {
    min_ = min;
    max_ = max;
}

// The list must be filled before a row can be selected. Row 0 is the before name when there is
// one.
void SetupNamesDialog::prepare() {
    target_ = window_.target();
    display_list();
    select_entry(0);
}

bool SetupNamesDialog::run() {
    prepare();
    return exec() == QDialog::Accepted;
}

// Returns copies, so a caller can edit the result and pass it to set_names(), which deletes the
// stored strings first.
std::vector<QORString> SetupNamesDialog::names() const {
    std::vector<QORString> out;
    if (const QORLinkedList* l = window_.list())
        for (QORLinkOb* k = l->head(); k != nullptr; k = k->next()) out.push_back(*static_cast<QORString*>(k->object()));
    return out;
}

void SetupNamesDialog::set_names(const std::vector<QORString>& names) {
    QORLinkedList* l = window_.list();
    if (l == nullptr) return;
    l->clear_and_delete();
    for (const QORString& n : names) l->append(new QORString(n));
}

std::vector<QORString> SetupNamesDialog::shown_entries() const {
    std::vector<QORString> out;
    for (int i = 0; i < list_->count(); ++i) out.push_back(qor(list_->item(i)->text()));
    return out;
}

void SetupNamesDialog::select_entry(int index) {
    if (index >= 0 && index < list_->count()) list_->setCurrentRow(index);
}

QORString SetupNamesDialog::selected_text() const {
    QListWidgetItem* item = list_->currentItem();
    return item != nullptr ? qor(item->text()) : QORString("");
}

// Clearing loses the current row, so it is saved and reapplied, unless the list is now too short
// for it. The count box gets the real number of names, which also undoes a refused count. An after
// name alone, with neither names nor a before name, is not shown.
void SetupNamesDialog::display_list() {
    const int previous = list_->currentRow();
    list_->clear();
    const std::vector<QORString> shown = names();
    if (!shown.empty() || !before_entry_.is_empty()) {
        if (!before_entry_.is_empty()) list_->addItem(qs(before_entry_));
        for (const QORString& n : shown) list_->addItem(qs(n));
        if (!after_entry_.is_empty()) list_->addItem(qs(after_entry_));
    }
    select_entry(previous);
    count_->setText(QString::number(shown.size()));
    ok_->setEnabled(!shown.empty());
}

// Text that is not a number counts as 0. With a range of 2 to 10, typing 1 gives 2 and typing 50
// gives 10.
void SetupNamesDialog::count_changed() {
    bool read = false;
    int value = count_->text().toInt(&read);
    if (!read) value = 0;
    if (value < min_) value = min_;
    if (min_ < max_ && value > max_) value = max_;
    // When min_ equals a positive max_, a larger value was not lowered above; it is refused here
    // and the old count shown again.
    if (value < min_ || (max_ > 0 && value > max_)) return display_list();
    // Kept even if fewer names fit before the after name, so a later restart() still aims for this
    // count.
    target_ = value;
    std::vector<QORString> list = names();
    if (static_cast<int>(list.size()) >= value) {
        list.resize(static_cast<std::size_t>(value));
        set_names(list);
        return display_list();
    }
    int missing = value - static_cast<int>(list.size());
    const QORString after = window_.after_name();
    bool with_after = false;
    // The after name joins the list for a moment as an upper bound. If 3 names are missing but
    // names_between() gives 2, only 2 are made; with no room the stored names stay unchanged.
    if (!list.empty() && !after.is_empty()) {
        const int room = names_between(list.back(), after);
        if (room <= 0) return display_list();
        missing = std::min(missing, room);
        list.push_back(after);
        with_after = true;
    }
    QORLinkedList working(true);
    for (const QORString& n : list) working.append(new QORString(n));
    // New names belong just before the after name, or at the end without one. With names 1 and 2
    // and after name 9, working is 1, 2, 9 and at is 2.
    const int at = with_after ? static_cast<int>(list.size()) - 1 : static_cast<int>(list.size());
    std::unique_ptr<QORLinkedList> made(generate_names(GapStringList(&working), at, missing));
    if (with_after) list.pop_back();
    if (made != nullptr)
        for (QORLinkOb* k = made->head(); k != nullptr; k = k->next()) list.push_back(*static_cast<QORString*>(k->object()));
    set_names(list);
    display_list();
}

void SetupNamesDialog::delete_selected() {
    const int a = list_->currentRow();
    if (a < 0) return;
    const int b = before_entry_.is_empty() ? 0 : 1;
    const int c = after_entry_.is_empty() ? 0 : 1;
    const int n = list_->count();
    // Rows include the fixed entries, names do not. With a before entry and names 1 to 4, deleting
    // at row 3 keeps a - b = 2 names and drops 3 and 4. The first name cannot be deleted, and
    // target_ stays as it was.
    if (b < a && a < n - c) {
        const QORString text = selected_text();
        if (alert_choice3(QORMessage("naming/ConfirmDelete", text.c_str()), QORMessage("naming/DeleteNames"),
                          QORMessage("base/OK"), QORMessage("base/Cancel")) != 1)
            return;
        std::vector<QORString> list = names();
        list.resize(static_cast<std::size_t>(a - b));
        set_names(list);
        display_list();
    } else if ((b == 1 && a == 0) || (c == 1 && a == n - c)) {
        alert2(QORMessage("naming/CantDeleteConst"), QORMessage("naming/Service"));
    } else {
        alert2(QORMessage("naming/CantDeleteFirst"), QORMessage("naming/Service"));
    }
}

// The sum is made in long long so that a number near the int limit cannot overflow. Number 12 with
// step 2 goes on at 14 with the same letter.
void SetupNamesDialog::step_naming(int step) {
    const QORString p = selected_text();
    int number = 0, letter = 0;
    if (!parse_name(p, number, letter)) return;
    restart(p, write_name(static_cast<long long>(number) + step, letter), QORString(""));
    display_list();
}

// No letter becomes 'a' and 'b' becomes 'c', with the number kept. After 'z' there is no next
// letter, so nothing changes.
void SetupNamesDialog::letter_naming() {
    const QORString p = selected_text();
    int number = 0, letter = 0;
    if (!parse_name(p, number, letter) || letter >= 'z') return;
    restart(p, write_name(number, letter == 0 ? 'a' : letter + 1), QORString(""));
    display_list();
}

void SetupNamesDialog::user_naming() {
    if (list_->currentRow() < 0) return;
    const QORString selected = selected_text();
    QORString name = selected, step("1"), last("");
    const bool on_before = !before_entry_.is_empty() && list_->currentRow() == 0;
    if (change_name_->run(name, step, last, !on_before)) {
        name = name_body(name);
        last = last.is_empty() ? last : name_body(last);
        const QORString before_name = window_.before_name(), after_name = window_.after_name();
        int sel_number = 0, sel_letter = 0, number = 0, letter = 0, last_number = 0, last_letter = 0;
        std::string s = step.c_str();
        s.erase(0, s.find_first_not_of(" \t"));
        s.erase(s.find_last_not_of(" \t") + 1);
        for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::size_t digits = 0;
        while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits]))) ++digits;
        // Up to nine digits are read, which stoll can hold; ten or more give -1 and are refused.
        // Text without leading digits gives 0 and is then tried as a letter step.
        const long long v = digits > 0 && digits < 10 ? std::stoll(s.substr(0, digits)) : (digits == 0 ? 0 : -1);
        // The name must lie within the before and after names, and a given last name must parse. A
        // step of 0 passes only if the text starts with a letter, so a typed 0 is refused.
        const bool ok = parse_name(selected, sel_number, sel_letter) && parse_name(name, number, letter) &&
                        !(!before_name.is_empty() && before(name, before_name)) &&
                        !(!after_name.is_empty() && before(after_name, name)) &&
                        (last.is_empty() || parse_name(last, last_number, last_letter)) && v >= 0 &&
                        (v > 0 || (!s.empty() && s[0] >= 'a' && s[0] <= 'z'));
        QORString next;
        // A number step drops the letter: number 12 with letter 'b' and step 4 goes on at 16
        // without one.
        if (ok && v > 0) next = write_name(number + v, 0);
        if (ok && v == 0) {
            // 96 is one below 'a', so step b counts as 2 and takes letter 'a' (97) to 99, 'c'. A
            // name without a letter takes the step's own letter. Past 'z' next stays empty and the
            // list is left alone.
            const int l = letter != 0 ? letter + (s[0] - 96) : s[0];
            if (l <= 'z') next = write_name(number, l);
        }
        if (ok && !next.is_empty()) {
            // Cutting at the earlier of the old and new name keeps the list in rising order. In 1,
            // 2, 3, 4, renaming 3 to 2 cuts from 2 onwards and then adds 2.
            const QORString x = before(name, selected) ? name : selected;
            std::vector<QORString> list = names();
            auto cut = std::find_if(list.begin(), list.end(), [&](const QORString& n) { return !before(n, x); });
            list.erase(cut, list.end());
            if (after_name.is_empty() || before(name, after_name)) list.push_back(name);
            set_names(list);
            // A name equal to the before name is in the list only as a starting point for
            // restart(). target_ is raised by one to make up for it, then the first entry is
            // removed and target_ lowered again.
            const bool raise = !before_name.is_empty() && before_name == name;
            if (raise) ++target_;
            restart(name, next, last);
            if (raise) {
                std::vector<QORString> after_restart = names();
                if (!after_restart.empty()) after_restart.erase(after_restart.begin());
                set_names(after_restart);
                --target_;
            }
        }
    }
    display_list();
}

// Keeps the names up to and including p, goes on with q and has the rest generated up to target_,
// ending in r if that is given and fits. When q does not come before the after name, nothing
// changes.
void SetupNamesDialog::restart(const QORString& p, const QORString& q, const QORString& r) {
    const QORString before_name = window_.before_name(), after_name = window_.after_name();
    if (!after_name.is_empty() && !before(q, after_name)) return;
    std::vector<QORString> list = names();
    auto found = std::find(list.begin(), list.end(), p);
    // If p is not among the names, as with a before entry in parentheses, all of them are dropped.
    list.erase(found == list.end() ? list.begin() : found + 1, list.end());
    if (static_cast<int>(list.size()) >= target_) return set_names(list);
    const bool before_copy = list.empty() && !before_name.is_empty();
    // With no name kept, the before name stands in front of q for the generator and is taken out
    // again below.
    if (before_copy) list.insert(list.begin(), before_name);
    list.push_back(q);
    bool last_used = false;
    if (!r.is_empty()) {
        if (!before(q, r)) {
            if (before_copy) list.erase(list.begin());
            return set_names(list);
        }
        // A last name that does not come before the after name is ignored, and the after name
        // bounds the list instead.
        if (after_name.is_empty() || before(r, after_name)) {
            list.push_back(r);
            last_used = true;
        }
    }
    const bool after_copy = !last_used && !after_name.is_empty();
    if (after_copy) list.push_back(after_name);
    // Copies used only as bounds do not count towards the target. With target_ 10, names 1 and 3
    // and an after name, missing is 10 + 1 - 3 = 8; with r in its place it is 10 - 3 = 7, because
    // r is kept.
    const int missing = target_ + (before_copy ? 1 : 0) + (after_copy ? 1 : 0) - static_cast<int>(list.size());
    std::unique_ptr<QORLinkedList> made;
    if (missing > 0) {
        QORLinkedList working(true);
        for (const QORString& n : list) working.append(new QORString(n));
        const int at = static_cast<int>(list.size()) - ((last_used || after_copy) ? 1 : 0);
        made.reset(generate_names(GapStringList(&working), at, missing));
    }
    // The end bound comes off before the generated names are appended, and r goes back after them,
    // which keeps the order.
    if (last_used || after_copy) list.pop_back();
    if (before_copy) list.erase(list.begin());
    if (made != nullptr)
        for (QORLinkOb* k = made->head(); k != nullptr; k = k->next()) list.push_back(*static_cast<QORString*>(k->object()));
    if (last_used) list.push_back(r);
    set_names(list);
}

// ---- The naming window -----------------------------------------------------------

NamingWindow_WIN32::NamingWindow_WIN32() : dialog_(std::make_unique<SetupNamesDialog>(*this)) {}
NamingWindow_WIN32::~NamingWindow_WIN32() = default;

// The text in parentheses is for the list; the naming steps ask the window itself for
// before_name() and after_name().
void NamingWindow_WIN32::show_before_name(const QORString& text) { dialog_->set_before_entry(entry_text(text)); }
void NamingWindow_WIN32::show_after_name(const QORString& text) { dialog_->set_after_entry(entry_text(text)); }
void NamingWindow_WIN32::show_constraints(const QORString& text) { dialog_->set_constraints(text); }
void NamingWindow_WIN32::show_info(const QORString& text) { dialog_->set_info(text); }
void NamingWindow_WIN32::show_count(int n) { dialog_->set_count(n); }
void NamingWindow_WIN32::set_count_range(int min, int max) { dialog_->set_count_range(min, max); }
bool NamingWindow_WIN32::run_modal() { return dialog_->run(); }

// Registers with the base class a factory that makes a new window, with its own dialog, on each
// call.
void NamingWindow_WIN32::install() {
    NamingWindow_PBC::set_factory([]() -> NamingWindow_PBC* { return new NamingWindow_WIN32; });
}
