/*
 * Dispatches the registered sound commands to the current window and carries out two of them.
 * Loading tests each chosen file, adds a column with a sound track for it, and closes all the
 * additions with one undo step. Doping checks the selected column, its mapping text and the
 * available soundtracks in turn, asks for a track and a range, converts the range to full frame
 * numbers and passes it to apply_phoneme_breakdown. Undo steps are committed only after something
 * was added or the breakdown succeeded.
 */
#include "SoundCommands.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "AlertHandler.h"
#include "ColumnInsertChange.h"
#include "FileUtils.h"
#include "LipSyncColumn.h"
#include "PhoneToKeyMap.h"
#include "PhonemeBreakdown.h"
#include "QORApp_PBC.h"
#include "QORMessage.h"
#include "SoundCommandWindow.h"
#include "SoundSubColumn.h"
#include "SoundTrack.h"
#include "XSheet.h"

namespace {

// Shared by all SoundCommand objects: null keeps 732 disabled.
PencilTestImport g_pencil_test_import = nullptr;

void refuse(const char* key) { alert3(QORMessage(key), QORMessage("base/Alert"), QORMessage("base/Cancel")); }

QORString column_name(const SoundSubColumn& track) {
    const SubColumn* owner = track.parent();
    // The column's own name comes first; a track without a parent, or in an unnamed column, is
    // listed by its label.
    if (owner != nullptr && owner->name() != nullptr && !owner->name()->is_empty()) return *owner->name();
    return track.label();
}

}  // namespace

void SoundCommand::set_pencil_test_import(PencilTestImport import) { g_pencil_test_import = import; }

bool SoundCommand::is_enabled() const { return code_ != 732 || g_pencil_test_import != nullptr; }

void SoundCommand::execute(QORApp_PBC& app) {
    SoundCommandWindow* window = lookup_ != nullptr ? lookup_(app) : nullptr;
    if (window == nullptr) return;
    switch (code_) {
        case 712: load_sound(*window); break;
        case 714: dope_from_soundtrack(*window); break;
        case 732:
            // Tested again here, so that running the command without an import does nothing even
            // if is_enabled was not asked.
            if (g_pencil_test_import != nullptr) g_pencil_test_import(*window);
            break;
        default: break;
    }
}

void register_sound_commands(QORApp_PBC& app, SoundWindowLookup lookup) {
    // The application does not own its command objects: they live here.
    static std::vector<std::unique_ptr<SoundCommand>> commands;
    for (int code : {712, 713, 714, 732}) {
        auto command = std::make_unique<SoundCommand>(code, lookup);
        // The application is given the raw pointer, which stays valid when the vector grows
        // because only the unique_ptr moves. A command that is not accepted is deleted at the end
        // of the pass.
        if (app.register_command(command.get(), code)) commands.push_back(std::move(command));
    }
}

void load_sound(SoundCommandWindow& window) {
    bool added = false;
    for (const QORString& chosen : window.choose_sound_files()) {
        const QORString found = window.find_in_search_path(chosen);
        // The search result is used only if that file exists; otherwise the path is tried just as
        // it was chosen.
        const QORString path = !found.is_empty() && file_exists(found) ? found : chosen;
        // The track only tests the file; the column opens its own in the sheet.
        if (std::unique_ptr<SoundTrack>(SoundTrack::load(path)) == nullptr) {
            // One bad file is reported and skipped; the others are still loaded.
            alert(QORMessage("xsheet/SoundFailed"));
            continue;
        }
        auto* column = new Column();
        column->make_header_cells();
        QORString name = path.leaf_name();
        name.replace_extension(QORString(""));
        column->set_name(name);
        window.add_column(column);
        if (XSheet* sheet = window.sheet()) sheet->add_change(new ColumnInsertChange(column, sheet, false));
        added = true;
        window.add_sub_column(column, new SoundSubColumn(path));
        window.clear_selection();
        window.select_column(column);
    }
    // One step covers all the files of the request, and none is made when every file failed or the
    // requester was cancelled.
    if (added) window.commit_changes(QORMessage("xsheet/UndoAddColumn"));
}

std::vector<SoundSubColumn*> sound_columns_with_phonemes(XSheet& sheet) {
    std::vector<SoundSubColumn*> out;
    for (SubColumn* sub : sheet.tracks_of_type(5)) {
        auto* sound = dynamic_cast<SoundSubColumn*>(sub);
        if (sound != nullptr && sound->track() != nullptr && sound->track()->phonemes() != nullptr)
            out.push_back(sound);
    }
    return out;
}

void dope_from_soundtrack(SoundCommandWindow& window) {
    LipSyncColumn* column = window.selected_column();
    if (column == nullptr) return refuse("xsheet/SelectOneDrawingCol");
    const QORString text = column->mapping_text();
    if (text == QORString("-")) return refuse("xsheet/NoMappingKnown");
    if (text.is_empty()) return refuse("xsheet/NoMapping");
    XSheet* sheet = window.sheet();
    const std::vector<SoundSubColumn*> candidates =
        sheet != nullptr ? sound_columns_with_phonemes(*sheet) : std::vector<SoundSubColumn*>();
    // A missing sheet also ends here, since it gives no candidates, so sheet can be used without a
    // test from here on.
    if (candidates.empty()) return refuse("xsheet/NoSoundtrack");
    const PhoneToKeyMap map(text);

    const int head = window.trim_start();
    SoundtrackChoice choice;
    // The dialog works in trimmed numbers: 100 frames with a head of 10 and a tail of 5 give 1 to
    // 85.
    choice.all_last = sheet->frame_count() - head - window.trim_end();
    const std::vector<int> keys = column->key_frames();
    // Relies on key_frames being in ascending order. A key on full frame 12 with a head of 10 is
    // shown as 2; without keys the range stays 1 to 1.
    if (!keys.empty()) {
        choice.keys_first = keys.front() - head;
        choice.keys_last = keys.back() - head;
    }
    choice.from = choice.all_first;
    choice.to = choice.all_last;
    // Same order as candidates, so that chosen indexes both lists.
    for (SoundSubColumn* c : candidates) choice.names.push_back(column_name(*c));
    if (!window.choose_soundtrack(choice)) return;
    if (choice.chosen < 0 || choice.chosen >= static_cast<int>(candidates.size())) return;
    // Added as doubles, so a large typed number plus the head cannot overflow an int before the
    // range check.
    const double first = static_cast<double>(choice.from) + head, last = static_cast<double>(choice.to) + head;
    if (!lip_sync_frame_in_range(first) || !lip_sync_frame_in_range(last)) return;
    if (apply_phoneme_breakdown(candidates[static_cast<std::size_t>(choice.chosen)]->track(), *column, map,
                                static_cast<int>(first), static_cast<int>(last), window.frames_per_second()))
        window.commit_changes(QORMessage("xsheet/UndoApplyLipLibrary"));
}
