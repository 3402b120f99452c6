/*
 * Fills and runs the window in which a user renames phonemes and listens to samples. A fixed table
 * of rows gives the on-screen order, and entry_of_row links each row to its configuration entry;
 * control ids are a base number plus the row. The layout is registered once, before a panel is
 * attached to it. Text passes from the edits through a scratch copy for checking, and reaches the
 * working configuration in save. Default replaces that configuration and refills the edits.
 */
#include "PhonemeConfigWindow.h"

#include <QMdiSubWindow>
#include <algorithm>
#include <array>
#include <string>

#include "LayoutBuilder.h"
#include "LayoutItem.h"
#include "PanelFormWindow.h"
#include "PhonemeTables.h"
#include "FileUtils.h"
#include "PanelPeer.h"

namespace {

using Row = MFCPhonemeConfigFormView::Row;

// A row's position decides its control ids, its place on screen and whether silent_row covers it,
// so inserting or moving rows means adjusting silent_row as well. Capitals in a caption mark the
// letters that carry the sound. A short list would still compile and leave null strings at the
// end.
const Row kRowTable[MFCPhonemeConfigFormView::kRows] = {
    {"start", "start", "!"},       {"end", "end", "."},          {"silence", "sil", "SIL"},
    {"other", "other", "+OTHER+"}, {"rustle", "RUSTLE", "+RUSTLE+"}, {"lipsmack", "LIPS", "+LIPS+"},
    {"loNG", "NG", "NG"},          {"Need", "N", "N"},           {"Jug", "JH", "JH"},
    {"CHain", "CH", "CH"},         {"aZure", "ZH", "ZH"},        {"SHut", "SH", "SH"},
    {"aDDer", "DX", "DX"},         {"baD", "DD", "DD"},          {"Dog", "D", "D"},
    {"baT", "TD", "TD"},           {"Toe", "T", "T"},            {"OAts", "OW", "OW"},
    {"OUt", "AW", "AW"},           {"Odd", "AA", "AA"},          {"breath", "breath", "+BREATH+"},
    {"human", "human", "+HUMAN+"}, {"voice", "VOICE", "+VOICE+"}, {"Hot", "HH", "HH"},
    {"hiTS", "TS", "TS"},          {"Sane", "S", "S"},           {"Zoo", "Z", "Z"},
    {"baG", "GD", "GD"},           {"Get", "G", "G"},            {"baCK", "KD", "KD"},
    {"Cat", "K", "K"},             {"Yes", "Y", "Y"},            {"Low", "L", "L"},
    {"Run", "R", "R"},             {"THan", "DH", "DH"},         {"THin", "TH", "TH"},
    {"Van", "V", "V"},             {"Fan", "F", "F"},            {"fAr", "AXR", "AXR"},
    {"carrOt", "AX", "AX"},        {"nUt", "AH", "AH"},          {"bIte", "AY", "AY"},
    {"Ate", "EY", "EY"},           {"rAt", "AE", "AE"},          {"pEt", "EH", "EH"},
    {"hUrt", "ER", "ER"},          {"tepId", "IX", "IX"},        {"sIt", "IH", "IH"},
    {"bEAt", "IY", "IY"},          {"Wet", "W", "W"},            {"bOY", "OY", "OY"},
    {"bAll", "AO", "AO"},          {"lOOk", "UH", "UH"},         {"pOOl", "UW", "UW"},
    {"jaB", "BD", "BD"},           {"saP", "PD", "PD"},          {"Mat", "M", "M"},
    {"Bat", "B", "B"},             {"Pat", "P", "P"},
};

// The non-speech rows, whose samples are not offered.
bool silent_row(int k) { return k <= 3 || (k >= 20 && k <= 22); }

// Returned by reference so that set_phoneme_sample_player can assign through it.
PhonemeSamplePlayer& sample_player() {
    static PhonemeSamplePlayer p = nullptr;
    return p;
}

constexpr int kPerColumn = 20;

}  // namespace

const Row& MFCPhonemeConfigFormView::row(int k) { return kRowTable[k]; }

// Matches each row's phoneme against a default configuration, so the user's own names don't affect
// the link. The table is built on the first call and kept. A row without a match, or a k outside 0
// to 58, gives -1, which callers can test for.
int MFCPhonemeConfigFormView::entry_of_row(int k) {
    static const auto table = [] {
        std::array<int, kRows> t{};
        const PhonemeConfig defaults;
        for (int r = 0; r < kRows; ++r) {
            t[r] = -1;
            for (int i = 0; i < phonemes::kCount; ++i)
                if (defaults.symbol_at(i) == QORString(kRowTable[r].phoneme)) t[r] = i;
        }
        return t;
    }();
    return k >= 0 && k < kRows ? table[k] : -1;
}

void MFCPhonemeConfigFormView::register_layout() {
    // Guards against defining the layout again when a second window is made.
    static bool done = false;
    if (done) return;
    done = true;
    LayoutBuilder b(kLayoutName);
    // One box per configuration group around its rows, in row order.
    int box_of_group[phonemes::kGroups];
    for (int& g : box_of_group) g = -1;
    int boxes = 0;
    for (int k = 0; k < kRows; ++k) {
        const int e = entry_of_row(k);
        const int g = e >= 0 ? phonemes::config_entry(e).group : -1;
        if (g >= 0 && box_of_group[g] < 0) {
            // The counter is raised here, before the name is made: the first box gets id 1201 and
            // the name GROUP_1.
            box_of_group[g] = kFirstGroup + boxes++;
            b.add_frame(box_of_group[g], QORString(("GROUP_" + std::to_string(boxes)).c_str()), QORString(""));
        }
    }
    for (int k = 0; k < kRows; ++k) {
        const std::string n = std::to_string(k + 1);
        b.add_button(kFirstButton + k, QORString(("SAMPLE_" + n).c_str()), QORString(kRowTable[k].caption));
        b.add_edit_text(kFirstEdit + k, QORString(("PHONEME_" + n).c_str()), kEditString);
        // Rows run down a column of 20 and then start the next. Row 45 is in column 2 at position
        // 5, so x = 12 + 380 = 392 and y = 12 + 135 = 147.
        const int x = 12 + (k / kPerColumn) * 190, y = 12 + (k % kPerColumn) * 27;
        b.add_resizing(kFirstButton + k, x, y, 80, 24, -1, HCT_LEFT, VCT_TOP, true);
        b.add_resizing(kFirstEdit + k, x + 86, y, 80, 23, -1, HCT_LEFT, VCT_TOP);
    }
    // Each group's box spans its rows within one column.
    for (int g = 0; g < phonemes::kGroups; ++g) {
        if (box_of_group[g] < 0) continue;
        // Starts outside the valid rows, so the first match sets both ends.
        int first = kRows, last = -1;
        for (int k = 0; k < kRows; ++k) {
            const int e = entry_of_row(k);
            if (e >= 0 && phonemes::config_entry(e).group == g) first = std::min(first, k), last = std::max(last, k);
        }
        const int x = 6 + (first / kPerColumn) * 190;
        // The box is cut off at the foot of the column where its group starts. A group with rows
        // 17 to 22 would get a box for 17 to 19, 3 * 27 + 2 = 83 high. Rows of other groups lying
        // between the first and last would be enclosed too.
        const int rows = std::min(last, (first / kPerColumn + 1) * kPerColumn - 1) - first + 1;
        b.add_resizing(box_of_group[g], x, 8 + (first % kPerColumn) * 27, 178, rows * 27 + 2, -1, HCT_LEFT, VCT_TOP,
                       true);
    }
    b.add_button(kCancel, "CANCEL", "Cancel");
    b.add_button(kDefault, "DEFAULT", "Default");
    b.add_button(kSave, "SAVE", "Save");
    // Below the 20 rows: 12 + 540 + 8 = 560, which makes the initial height 596.
    const int y = 12 + kPerColumn * 27 + 8;
    b.add_resizing(kCancel, 12, y, 90, 24, -1, HCT_LEFT, VCT_BOTTOM, true);
    b.add_resizing(kDefault, 200, y, 90, 24, -1, HCT_LEFT, VCT_BOTTOM, true);
    b.add_resizing(kSave, 388, y, 90, 24, -1, HCT_LEFT, VCT_BOTTOM, true);
    b.define_initial_size(580, y + 36);
    b.release_layout();
}

// Gives an empty text while no peer exists.
QORString MFCPhonemeConfigFormView::edit_text(int k) {
    PanelPeer* p = peer();
    return p != nullptr ? p->edit_text(kFirstEdit + k) : QORString("");
}

void MFCPhonemeConfigFormView::panel_attached() {
    for (int k = 0; k < kRows; ++k)
        if (silent_row(k)) enable(kFirstButton + k, false);
}

// Writes back what the scratch configuration holds after the attempt, so the edit shows the
// accepted value even where it differs from the typed one.
void MFCPhonemeConfigFormView::text_entered(int id, const QORString& text) {
    const int k = id - kFirstEdit;
    const int e = entry_of_row(k);
    if (e < 0) return;
    // Checked on a scratch copy: the working configuration stays as it is.
    PhonemeConfig scratch(window_.config());
    scratch.set_user_phoneme(e, text);
    set_edit_text(id, scratch.user_phoneme_at(e));
}

void MFCPhonemeConfigFormView::button_pressed(int id) {
    switch (id) {
    case kSave: window_.save(); return;
    case kDefault: window_.reset_to_default(); return;
    case kCancel: window_.close(); return;
    default: break;
    }
    // The three command ids lie below 1101 and are handled above; any other id outside the sample
    // buttons falls through here unused.
    const int k = id - kFirstButton;
    if (k >= 0 && k < kRows && !silent_row(k)) play_phoneme_sample(k);
}

void set_phoneme_sample_player(PhonemeSamplePlayer player) { sample_player() = player; }

// Reads the table without a range check, so k must be 0 to 58; play_phoneme_sample makes sure of
// that. Row 6 gives "phonemes" and "NG.wav" under the data folder.
QORString phoneme_sample_path(int k) {
    QORString path(data_directory());
    path.add_path_component(QORString("phonemes"));
    path.add_path_component(QORString((std::string(kRowTable[k].sample) + ".wav").c_str()));
    return path;
}

void play_phoneme_sample(int k) {
    if (k < 0 || k >= MFCPhonemeConfigFormView::kRows || sample_player() == nullptr) return;
    sample_player()(phoneme_sample_path(k));
}

// The order matters: attaching needs the registered layout, and refresh needs the attached edits.
PhonemeConfigWindow::PhonemeConfigWindow(QMdiArea* area) : config_(*phoneme_config()), form_(*this) {
    MFCPhonemeConfigFormView::register_layout();
    window_ = make_panel_window(area);
    window_->attach_panel(QORString(kTitle), QORString(MFCPhonemeConfigFormView::kLayoutName), &form_);
    window_->fit();
    refresh();
}

PhonemeConfigWindow::~PhonemeConfigWindow() {
    // The form is a member of this object, so it is taken out of the window before the window is
    // deleted.
    window_->detach_panel(&form_, false);
    delete window_;
}

void PhonemeConfigWindow::refresh() {
    for (int k = 0; k < MFCPhonemeConfigFormView::kRows; ++k) {
        const int e = MFCPhonemeConfigFormView::entry_of_row(k);
        form_.set_edit_text(MFCPhonemeConfigFormView::kFirstEdit + k, config_.user_phoneme_at(e));
    }
}

void PhonemeConfigWindow::show() {
    if (QMdiSubWindow* f = window_->frame()) f->show();
}

// Hides the frame and discards nothing: since show doesn't refresh, unsaved text is still in the
// edits next time.
void PhonemeConfigWindow::close() {
    if (QMdiSubWindow* f = window_->frame()) f->hide();
}

// Applies the edits in the order of the configuration entries, not of the rows, so each name is
// set with the earlier entries already updated. An entry without a row keeps its value. The names
// stay in the working configuration even if writing the file fails.
bool PhonemeConfigWindow::save() {
    for (int e = 0; e < phonemes::kCount; ++e) {
        for (int k = 0; k < MFCPhonemeConfigFormView::kRows; ++k)
            if (MFCPhonemeConfigFormView::entry_of_row(k) == e) config_.set_user_phoneme(e, form_.edit_text(k));
    }
    return config_.save();
}

void PhonemeConfigWindow::reset_to_default() {
    // Changes the working copy alone; the user's file keeps its contents until save is called.
    config_ = PhonemeConfig();
    refresh();
}
