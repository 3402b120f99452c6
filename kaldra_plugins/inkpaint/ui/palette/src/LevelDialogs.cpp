/*
 * Lets the user pick or name level files, and turns a list of names into keys of a drawing column.
 * A chooser, the built-in requesters unless another is set, supplies paths to a LevelRequest,
 * which hands them out one at a time; ProgramLevelDialogs::choose_level wraps each in a file
 * reference and opens a dialog only when that list has run out. Between begin and end an
 * interactive file locator is installed. Key naming is separate: it gathers names, works out their
 * frames, lengthens the sheet if agreed, then adds keys and commits once.
 */
#include "LevelDialogs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "ColourModelUpdate.h"
#include "ColumnUIServices.h"
#include "DopingCellData.h"
#include "DopingKeyCell.h"
#include "DopingSubColumn.h"
#include "DrawingListNameSource.h"
#include "FileRequester.h"
#include "FileUtils.h"
#include "KeyCell.h"
#include "LostFileReplacer.h"
#include "NameList.h"
#include "NamingService.h"
#include "QORApp_PBC.h"
#include "QORFileReference.h"
#include "QORMessage.h"
#include "StringPrompt.h"
#include "SubColumnView.h"
#include "XSheet.h"

namespace {

LevelFolderChooser*& chooser_slot() {
    static LevelFolderChooser* chooser = nullptr;
    return chooser;
}

// A chooser set from outside wins over the built-in one, and setting null brings the built-in one
// back. The pointer is stored as given, so its object must live as long as it is set.
LevelFolderChooser& chooser() {
    static LevelFolderChooser requesters;
    return chooser_slot() != nullptr ? *chooser_slot() : requesters;
}

const char* const kLevelKinds[] = {"lvl", nullptr};

// The last component of a path, either separator.
QORString last_component(const QORString& path) {
    // Trailing separators are cut off first, so "levels/hero/" gives "hero"; the search for the
    // separator before the name then starts at the last character kept.
    const std::string s = path.c_str() != nullptr ? path.c_str() : "";
    std::size_t end = s.size();
    while (end > 0 && (s[end - 1] == '/' || s[end - 1] == '\\')) --end;
    const std::size_t start = s.find_last_of("/\\", end == 0 ? 0 : end - 1);
    return QORString(s.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1)).c_str());
}

// A name of the naming window and the frame it keys; 0 for none.
struct NamedFrame {
    QORString name;
    long long frame = 0;
};

KeyCell* key_starting_at(DopingSubColumn& column, long long frame) {
    // The range test comes before the cast so that a huge number can't wrap into a valid frame.
    // The comparison at the end rejects a key that covers the frame but begins elsewhere.
    if (frame < 1 || frame > kMaxSheetFrames) return nullptr;
    KeyCell* key = column.find_key(static_cast<int>(frame));
    return key != nullptr && key->frame() == frame ? key : nullptr;
}

// The leading decimal integer of a name, -1 without one; large ones saturate.
long long leading_number(const std::string& text) {
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long m = std::strtoll(start, &end, 10);
    // Digits at the front are enough: "12b" gives 12, while "A7" gives -1. "-3" gives -3, which
    // the caller turns down along with 0.
    return end == start ? -1 : m;
}

// "kalinkpaint/OneNewKey" or "kalinkpaint/ManyNewKeys" for e keys.
QORMessage new_keys_text(int e) {
    return e == 1 ? QORMessage("kalinkpaint/OneNewKey")
                  : QORMessage("kalinkpaint/ManyNewKeys", MessageText(std::to_string(e).c_str()));
}

}  // namespace

void set_level_folder_chooser(LevelFolderChooser* c) { chooser_slot() = c; }

std::vector<QORString> LevelFolderChooser::choose_levels() {
    std::vector<QORString> paths;
    FileRequester requester(QORString("Import Levels"));
    requester.set_multiple(true);
    if (!requester.choose_type_list(kLevelKinds)) return paths;
    while (requester.next_path()) paths.push_back(requester.current_path());
    return paths;
}

QORString LevelFolderChooser::choose_new_level() {
    SaveFileRequester requester(QORString("New Level"));
    if (!requester.choose_type_list(kLevelKinds)) return QORString("");
    return requester.first_selected_path();
}

// Null means that the prompt was dismissed; an accepted empty text comes back as an empty string,
// so the two can be told apart.
std::unique_ptr<QORString> LevelFolderChooser::ask_level_name(const QORString& proposal) {
    StringPrompt prompt;
    prompt.set_title(QORMessage("kalinkpaint/SetLevelName").text);
    prompt.set_prompt(QORMessage("kalinkpaint/LevelName").text);
    prompt.set_text(proposal);
    if (!prompt.run()) return nullptr;
    return std::make_unique<QORString>(prompt.text());
}

// ---- LevelRequest ---------------------------------------------------------------

bool LevelRequest::import_levels() {
    // Replaces any paths left from an earlier request and starts again at the first; an empty list
    // means that nothing was picked.
    paths_ = chooser().choose_levels();
    next_ = 0;
    return !paths_.empty();
}

// Yields at most one path. The list is emptied first and filled only at the end, so an early
// return leaves next_path with nothing to hand out.
bool LevelRequest::new_level() {
    paths_.clear();
    next_ = 0;
    const QORString path = chooser().choose_new_level();
    if (path.is_empty()) return false;
    if (file_exists(path) || is_directory(path)) {
        alert(QORMessage("kalinkpaint/CantReplace", MessageText(QORApp_PBC::app_name())));
        return false;
    }
    const QORString leaf = last_component(path);
    const char first = leaf.c_str() != nullptr && leaf.length() > 0 ? leaf.c_str()[0] : 'A';
    // The first letter of the file name is proposed in upper case, so "hero.lvl" suggests "H". The
    // unsigned char cast is needed because toupper is undefined for negative characters.
    const char proposal[2] = {static_cast<char>(std::toupper(static_cast<unsigned char>(first))), '\0'};
    std::unique_ptr<QORString> name = chooser().ask_level_name(QORString(proposal));
    if (name == nullptr) return false;
    const std::string entered = name->c_str() != nullptr ? name->c_str() : "";
    named_.push_back(std::make_unique<QORFileReference>(path, 0, true));
    // Names are cut to seven bytes: "Background" is stored as "Backgro". The reference stays in
    // named_, so it outlives this call.
    named_.back()->set_attribute("Name", QORString(entered.substr(0, 7).c_str()));
    paths_.push_back(path);
    return true;
}

// The flag tells whether paths remain after this one: with two paths the calls report true, then
// false. Further calls give an empty string and leave the position alone.
QORString LevelRequest::next_path(bool* more) {
    QORString path = next_ < static_cast<int>(paths_.size()) ? paths_[static_cast<std::size_t>(next_)] : QORString("");
    if (next_ < static_cast<int>(paths_.size())) ++next_;
    if (more != nullptr) *more = next_ < static_cast<int>(paths_.size());
    return path;
}

// ---- ProgramLevelDialogs -----------------------------------------------------------

ProgramLevelDialogs& ProgramLevelDialogs::instance() {
    static ProgramLevelDialogs one;
    return one;
}

ProgramLevelDialogs::~ProgramLevelDialogs() {
    // A locator that someone else installed in the meantime is left in place.
    if (handler_current_ && current_file_locator() == handler_) remove_file_locator();
}

// Calls don't nest: a second begin changes nothing, and the first end after it already undoes the
// installation.
void ProgramLevelDialogs::begin() {
    if (handler_current_) return;
    handler_ = new LostFileReplacer;
    install_file_locator(handler_);
    handler_current_ = true;
}

void ProgramLevelDialogs::end() {
    if (!handler_current_) return;
    // The default handler again; the switch deletes the interactive one.
    if (current_file_locator() == handler_) remove_file_locator();
    handler_ = nullptr;
    handler_current_ = false;
}

// Meant to be called again while more comes back true: with three files picked it is true, true,
// false, and a fourth call opens a dialog again. The mode matters only when no paths are left.
// After a cancelled dialog, folder and path stay as they were.
bool ProgramLevelDialogs::choose_level(QORFileReference*& folder, QORString& path, bool& more, int mode) {
    bool open = more_to_come_;
    if (!more_to_come_) {
        more_to_come_ = mode == 1 ? request_.new_level() : request_.import_levels();
        open = more_to_come_;
    }
    bool chosen = false;
    if (open) {
        path = request_.next_path(&more_to_come_);
        // A new reference goes out through folder even when the result is false, as it is for a
        // level that check_colour_model_update holds back.
        folder = new QORFileReference(path, 0, true);
        chosen = !path.is_empty() && !check_colour_model_update(*folder, 0, 0);
    }
    more = more_to_come_;
    return chosen;
}

bool ProgramLevelDialogs::set_up_key_naming(DopingSubColumn& column, DrawingList& drawings, bool ask) {
    // Keys are made through the column's view, which records them with its sheet.
    SubColumnView* view = SubColumnView::view_of(&column);
    XSheet* sheet = view != nullptr ? view->inq_xsheet() : nullptr;
    if (sheet == nullptr) return false;
    const QORMessage naming_title("kalinkpaint/Naming");
    // Only the first choice goes on: a dismissed question must make no keys.
    if (ask && alert_choice3(QORMessage("kalinkpaint/SetupNamingBody"), QORMessage("kalinkpaint/SetupNaming"),
                             QORMessage("base/OK"), QORMessage("base/Cancel")) != 1)
        return false;

    NamingService service;  // keeps the names read through the result valid
    const DrawingListNameSource present(&drawings);
    const int end = present.count();
    std::unique_ptr<NameList> result = service.run(QORString("Create new keys"), present, end, end, 0, 0);
    std::vector<NamedFrame> names;
    for (int i = 0; result != nullptr && i < result->count(); ++i) names.push_back({result->name_at(i), 0});

    // A null result and an empty list are treated alike, as cancelling.
    bool cancelled = names.empty();
    bool made = false;
    if (!cancelled) {
        long long length = column.frame_count();
        int last_key = 0;
        // Doping on ones continues from the frame where the last key starts, not from where its
        // exposure ends.
        for (KeyCell* k : column.list_key_cells()) last_key = std::max(last_key, k->frame());

        bool all_frame_numbers = true;
        long long highest = 0;
        int beyond = 0;
        // The first pass reads each name as a frame number. "7" asks for exactly frame 7; "007"
        // also gets 7 but, like "A1", which gets no frame, makes the question below appear.
        for (NamedFrame& n : names) {
            const std::string text = n.name.c_str() != nullptr ? n.name.c_str() : "";
            const long long m = leading_number(text);
            if (m < 1) {
                all_frame_numbers = false;
                continue;
            }
            const std::string exact = std::to_string(m);
            if (text != exact) all_frame_numbers = false;
            // A name over a key of another name would re-time that key: dropped.
            if (KeyCell* k = key_starting_at(column, m)) {
                auto* data = static_cast<DopingKeyCell*>(k)->doping_data();
                if (data == nullptr || std::string(data->drawing_name().c_str()) != exact) {
                    all_frame_numbers = false;
                    continue;
                }
            }
            // When a key of this very name already starts here, the frame is still kept; the last
            // loop skips it because the key exists.
            n.frame = m;
            if (m > highest && m > length) ++beyond;
            highest = std::max(highest, m);
        }

        if (!all_frame_numbers) {
            const int answer = alert5(QORMessage("kalinkpaint/CantDopeKeys", MessageText(std::to_string(last_key + 1).c_str())),
                                      naming_title, QORMessage("kalinkpaint/DopeOnOnes"), QORMessage("base/Discard"),
                                      QORMessage("base/Cancel"));
            // alert5 answers 1 for the first button and 0 for the second; other values count as
            // cancel. Doping on ones renumbers all names, dropped ones included: with the last key
            // at 12, three names get 13, 14 and 15, and a length of 14 leaves one beyond.
            // Discarding keeps the frames found above, and names without one make no key.
            if (answer == 1) {
                long long next = last_key;
                beyond = 0;
                for (NamedFrame& n : names) {
                    n.frame = ++next;
                    if (next > length) ++beyond;
                }
                highest = next;
            } else if (answer != 0) {
                cancelled = true;
            }
        }

        bool lengthened = false;
        if (!cancelled && highest > length) {
            ColumnUIServices* services = ColumnUIServices::installed();
            // A number above kMaxSheetFrames can't be reached by lengthening, and without
            // installed services there is nothing to do it with. The user is then only told, and
            // keys that fit the present length are still made.
            if (highest <= kMaxSheetFrames && services != nullptr) {
                const int answer = alert5(
                    QORMessage("kalinkpaint/LengthenIgnore", MessageText(std::to_string(highest).c_str()),
                               new_keys_text(beyond)),
                    naming_title, QORMessage("base/Lengthen"), QORMessage("base/Ignore"), QORMessage("base/Cancel"));
                if (answer == 1) {
                    lengthened = services->lengthen_sheet(column, static_cast<int>(highest));
                    // Read again because the last loop tests frames against it. With Ignore it
                    // stays as it was, so frames past the end are skipped there.
                    length = column.frame_count();
                } else if (answer != 0) {
                    cancelled = true;
                }
            } else {
                alert2(QORMessage("kalinkpaint/KeysIgnored", new_keys_text(beyond)), naming_title);
            }
        }

        if (!cancelled) {
            for (const NamedFrame& n : names) {
                // Looked up anew for each name, since keys made by this loop count too: of two
                // names "5", the second finds the first one's key and is skipped.
                if (n.frame < 1 || n.frame > length || key_starting_at(column, n.frame) != nullptr) continue;
                KeyCell* key = view->add_key_step(static_cast<int>(n.frame));
                auto* data = key != nullptr ? static_cast<DopingKeyCell*>(key)->doping_data() : nullptr;
                if (data == nullptr) continue;
                data->set_drawing_name(n.name);
                data->register_drawing();
                made = true;
            }
        }
        // A lengthened sheet is a recorded change too: it goes in the same step.
        if (made || lengthened) {
            sheet->commit_changes(QORMessage("kalinkpaint/UndoNaming"));
            column.refresh();
            view->refresh();
        }
    }
    if (ask && cancelled) alert(QORMessage("kalinkpaint/NamingPanel"));
    // True says that the user went through with the naming, not that keys were made: all the names
    // may have been skipped.
    return !cancelled;
}
