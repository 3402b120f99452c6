// The "Setup Drawing Names" dialog's commands on the naming window's list of
// proposals: step and letter naming, user naming through the "Change Name"
// dialog, Delete and the count box, each on a small list of names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "LevelInspector_PBC.h"
#include "NamingWindow_WIN32.h"
#include "QORLinkedList.h"
#include "QORMessage.h"
#include "RecordingAlerts.h"

namespace {

// Runs tables of small cases against the naming dialog without a user. Each case gives the
// neighbouring names, the numbers for set_up(), the starting proposals and a selected row, then
// one command as a function and the rows expected afterwards. run_case() builds a new window for
// each case, swaps in the proposals, prepares the dialog, selects, acts and compares. The first
// test covers the naming commands and answers the modal dialog through a queued timer. The second
// also records alerts and checks them after run_case() returns, so its recorder is emptied before
// each case.
struct NamingCase {
    const char* what;
    std::vector<const char*> around;  // the names of the run's neighbours
    int from, to, min, max;
    std::vector<const char*> list;  // the proposals the case starts from
    // The index counts the neighbour rows shown in parentheses too. With a before-name, row 0 is
    // that name and the first proposal is row 1, so in the "1", "13" case index 1 selects "2".
    int selected;                   // list-box index
    std::function<void(SetupNamesDialog&)> act;
    std::vector<const char*> shown;  // list-box entries afterwards
};

std::vector<std::string> as_strings(const std::vector<QORString>& v) {
    std::vector<std::string> out;
    for (const QORString& s : v) out.push_back(s.c_str());
    return out;
}

// Comparing the const char* vectors directly would compare addresses; as std::string the contents
// are compared and printed on failure.
std::vector<std::string> as_strings(const std::vector<const char*>& v) { return {v.begin(), v.end()}; }

// Answers the "Change Name" dialog once it runs.
void answer_change_name(const char* name, const char* step, const char* last) {
    // This must be queued before user_naming() is called: the modal dialog blocks the caller, and
    // the timer fires inside the dialog's own event loop. The pointers are captured by value and
    // outlive the timer because the cases pass string literals.
    QTimer::singleShot(0, [=] {
        auto* d = dynamic_cast<ChangeNameDialog*>(QApplication::activeModalWidget());
        if (d == nullptr) return;
        // A null name keeps whatever first name the dialog proposes. Step and last name are
        // overwritten each time, and "" empties the last name.
        if (name != nullptr) d->edit(ChangeNameDialog::kName)->setText(name);
        d->edit(ChangeNameDialog::kStep)->setText(step);
        d->edit(ChangeNameDialog::kLast)->setText(last);
        d->accept();
    });
}

void run_case(const NamingCase& c) {
    SCOPED_TRACE(c.what);
    std::vector<QORString> around;
    for (const char* n : c.around) around.emplace_back(n);
    // Declared before the window, which gets its address, so the names are destroyed after the
    // window.
    TextNameList names(around);
    NamingWindow_WIN32 window;
    // A failed ASSERT leaves only run_case(); the caller's loop goes on with the next case.
    ASSERT_TRUE(window.set_up(QORString("Test"), &names, c.from, c.to, c.min, c.max));
    // Whatever set_up() proposed is replaced before the dialog is prepared, so that the selection
    // and the command work on the case's own names.
    window.list()->clear_and_delete();
    for (const char* n : c.list) window.list()->append(new QORString(n));
    SetupNamesDialog& d = window.dialog();
    d.prepare();
    d.select_entry(c.selected);
    c.act(d);
    EXPECT_EQ(as_strings(d.shown_entries()), as_strings(c.shown));
}

}  // namespace

TEST(SetupNamesDialog, ChangeNameCommands) {
    const auto step = [](int s) { return [s](SetupNamesDialog& d) { d.step_naming(s); }; };
    const auto letters = [](SetupNamesDialog& d) { d.letter_naming(); };
    const auto user = [](const char* name, const char* s, const char* last) {
        return [=](SetupNamesDialog& d) {
            answer_change_name(name, s, last);
            d.user_naming();
        };
    };
    // In the first case row 3 is "4": the names up to it stay and the six after it become 6, 8 and
    // so on to 16. A letter step counts from the letter present: b is two, so 5a leads to 5c,
    // while a bare 5 leads to 5b. With first name 1, step 2 and last name 2, the next name 3 is
    // already past the last, so the list ends at "1", "3".
    const NamingCase cases[] = {
        {"on 2's from 4", {}, 0, 0, 10, 10, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, 3, step(2),
         {"1", "2", "3", "4", "6", "8", "10", "12", "14", "16"}},
        {"on a's stays before the after-name", {"6"}, 0, 0, 3, 3, {"3", "4", "5"}, 0, letters, {"3", "3a", "3b", "(6)"}},
        {"on a's on a z letter does nothing", {}, 0, 0, 2, 2, {"3z", "4"}, 0, letters, {"3z", "4"}},
        {"a step from the before-entry does nothing", {"2", "9"}, 1, 1, 2, 2, {"3", "4"}, 0, step(1),
         {"(2)", "3", "4", "(9)"}},
        {"user naming: step b on 5a", {}, 0, 0, 2, 2, {"5a", "6"}, 0, user(nullptr, "b", ""), {"5a", "5c"}},
        {"user naming: step b on 5", {}, 0, 0, 2, 2, {"5", "6"}, 0, user(nullptr, "b", ""), {"5", "5b"}},
        {"user naming: step 0 does nothing", {}, 0, 0, 2, 2, {"5", "6"}, 0, user(nullptr, "0", ""), {"5", "6"}},
        {"user naming: a new first name on 1's", {"1", "13"}, 1, 1, 2, 2, {"2", "3"}, 1, user("6", "1", ""),
         {"(1)", "6", "7", "(13)"}},
        {"user naming: a last name not after the next ends the list", {}, 0, 0, 4, 4, {"1", "2", "3", "4"}, 0,
         user("1", "2", "2"), {"1", "3"}},
        {"user naming: a name after the after-name is refused", {"5"}, 0, 0, 2, 2, {"1", "2"}, 0, user("7", "1", ""),
         {"1", "2", "(5)"}},
    };
    for (const NamingCase& c : cases) run_case(c);
}

TEST(SetupNamesDialog, DeleteAndTheCountBox) {
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    const auto remove = [](SetupNamesDialog& d) { d.delete_selected(); };
    const auto count = [](const char* n) {
        return [n](SetupNamesDialog& d) {
            // The cast is unchecked, so kCount has to remain a QLineEdit.
            static_cast<QLineEdit*>(d.control(SetupNamesDialog::kCount))->setText(n);
            d.count_changed();
        };
    };
    struct Refusal {
        NamingCase c;
        const char* alert;  // null: none
        // The text put into the message, null when it takes none. Deleting at row 2 of 1, 2, 3, 4
        // has to ask about "3".
        const char* parameter;
    };
    // Deletion cuts the selected name and those after it. In the last case a count of 5 yields
    // only three names, since 2a is the only one that fits between 2 and 2b.
    const Refusal cases[] = {
        {{"delete cuts from the selection on", {}, 0, 0, 0, 0, {"1", "2", "3", "4"}, 2, remove, {"1", "2"}},
         "naming/ConfirmDelete", "3"},
        {{"the first name stays", {}, 0, 0, 0, 0, {"1", "2"}, 0, remove, {"1", "2"}}, "naming/CantDeleteFirst", nullptr},
        {{"the before-entry stays", {"1", "9"}, 1, 1, 0, 0, {"2", "3"}, 0, remove, {"(1)", "2", "3", "(9)"}},
         "naming/CantDeleteConst", nullptr},
        {{"the after-entry stays", {"1", "9"}, 1, 1, 0, 0, {"2", "3"}, 3, remove, {"(1)", "2", "3", "(9)"}},
         "naming/CantDeleteConst", nullptr},
        {{"a smaller count cuts the end", {}, 0, 0, 0, 0, {"1", "2", "3", "4"}, 0, count("2"), {"1", "2"}}, nullptr, nullptr},
        {{"a larger count adds what fits before the after-name", {"2b"}, 0, 0, 0, 0, {"1", "2"}, 0, count("5"),
          {"1", "2", "2a", "(2b)"}},
         nullptr, nullptr},
    };
    for (const Refusal& r : cases) {
        alerts.texts.clear();
        // With this answer the ConfirmDelete case goes ahead and cuts the list.
        alerts.answer = 1;
        run_case(r.c);
        if (r.alert == nullptr) {
            EXPECT_TRUE(alerts.texts.empty()) << r.c.what;
        } else {
            // The size is asserted before element 0 is read. Unlike a failed ASSERT in run_case(),
            // this one ends the whole test and skips the remaining cases.
            ASSERT_EQ(alerts.texts.size(), 1u) << r.c.what;
            const QORMessage expected = r.parameter ? QORMessage(r.alert, r.parameter) : QORMessage(r.alert);
            EXPECT_EQ(alerts.texts[0], expected.text.c_str()) << r.c.what;
        }
    }
}
