/*
 * Drives the soundtrack selection dialog without a user. A FakeDialogRunner runs a script on the
 * realised controls while SelectSoundtrackDialog::run is in progress, and the script's return
 * value serves as the dialog's answer. The test then checks what run wrote back into the
 * SoundtrackChoice.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "FakeDialogRunner.h"
#include "SelectSoundtrackDialog.h"
#include "SoundCommandWindow.h"

namespace {

// The range of all frames and the range of the keys differ at both ends, so a result shows which
// one filled the fields.
SoundtrackChoice two_tracks() {
    SoundtrackChoice c;
    c.names = {QORString("voice"), QORString("music")};
    c.all_first = 1, c.all_last = 90;
    c.keys_first = 5, c.keys_last = 40;
    return c;
}

}  // namespace

TEST(SelectSoundtrackDialog, OpensOnAllAndReadsTheEditsAndTheChosenTrack) {
    // A null text or a row of -1 leaves that control as it opened. An emptied field reads as 0,
    // hence 12 and 0 in the typed case.
    struct Case {
        const char* what;
        int button;  // pressed before the answer; 0 for none
        const char* from;
        const char* to;
        int row;
        int answer;
        bool ok;
        int chosen, first, last;
    } cases[] = {
        {"as opened", 0, nullptr, nullptr, -1, dialog_results::kOK, true, 0, 1, 90},
        {"keys", SelectSoundtrackDialog::kKeys, nullptr, nullptr, 1, dialog_results::kOK, true, 1, 5, 40},
        {"typed, then all", SelectSoundtrackDialog::kAll, "7", "9", -1, dialog_results::kOK, true, 0, 1, 90},
        {"typed", 0, "12", "", 0, dialog_results::kOK, true, 0, 12, 0},
        {"cancelled", SelectSoundtrackDialog::kKeys, nullptr, nullptr, -1, dialog_results::kCancel, false, 0, 1, 1},
    };
    for (const Case& c : cases) {
        FakeDialogRunner runner;
        ScopedDialogRunner scoped(&runner);
        std::string opened;
        runner.script = [&](RealisedDialog& d) {
            auto* list = d.item_as<QListWidget>(SelectSoundtrackDialog::kList);
            auto* from = d.item_as<QLineEdit>(SelectSoundtrackDialog::kFrom);
            auto* to = d.item_as<QLineEdit>(SelectSoundtrackDialog::kTo);
            // Recorded before the script touches anything: two names, row 0 current, and the full
            // range.
            opened = std::to_string(list->count()) + " " + std::to_string(list->currentRow()) + " " +
                     from->text().toStdString() + ".." + to->text().toStdString();
            // The typing comes before the button press, so that All has to overwrite 7 and 9 with
            // 1 and 90.
            if (c.from) from->setText(c.from);
            if (c.to) to->setText(c.to);
            if (c.button) d.item_as<QPushButton>(c.button)->click();
            if (c.row >= 0) list->setCurrentRow(c.row);
            return c.answer;
        };
        SoundtrackChoice choice = two_tracks();
        EXPECT_EQ(SelectSoundtrackDialog::run(choice), c.ok) << c.what;
        EXPECT_EQ(runner.runs, 1) << c.what;
        EXPECT_EQ(opened, "2 0 1..90") << c.what;
        // After a cancel the choice isn't compared, so the last three numbers of that case are
        // fillers.
        if (!c.ok) continue;
        EXPECT_EQ(choice.chosen, c.chosen) << c.what;
        EXPECT_EQ(choice.from, c.first) << c.what;
        EXPECT_EQ(choice.to, c.last) << c.what;
    }
}
