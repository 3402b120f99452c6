// What the sound and lip-sync commands need of the exposure-sheet window of
// the current scene: its sheet, frame rate and trims, the selected column,
// the file requester and the "Select Soundtrack" dialog, and the undoable
// column edits and undo steps that go through the window.
#pragma once
#include <string>
#include <vector>

#include "QORString.h"

class Column;
class LipSyncColumn;
class QORMessage;
class SoundSubColumn;
class SubColumn;
class XSheet;

// The "Select Soundtrack" dialog's state: the candidates' names, and on OK
// the chosen one and the range in trimmed frame numbers.
struct SoundtrackChoice {
    std::vector<QORString> names;
    int all_first = 1, all_last = 1;    // the All button's range
    int keys_first = 1, keys_last = 1;  // the Keys button's range
    int from = 1, to = 1;
    int chosen = 0;  // index into names
};

class SoundCommandWindow {
public:
    virtual ~SoundCommandWindow() = default;
    virtual XSheet* sheet() = 0;
    // The frame rate of the scene's cover sheet.
    virtual double frames_per_second() = 0;
    // The head and tail trims of the scene's converter.
    virtual int trim_start() = 0;
    virtual int trim_end() = 0;
    // The selected column's sub-column as lip-sync sees it; null for none.
    virtual LipSyncColumn* selected_column() = 0;

    // The requester titled "Open Sound" (several files; "wav", "sndtrk",
    // "snd"); empty when cancelled.
    virtual std::vector<QORString> choose_sound_files() = 0;
    // The name found in the search folders, or "" for none.
    virtual QORString find_in_search_path(const QORString& path) = 0;
    // The column enters the sheet as an undoable add; then the track joins it.
    virtual void add_column(Column* column) = 0;
    virtual void add_sub_column(Column* column, SubColumn* track) = 0;
    virtual void clear_selection() = 0;
    virtual void select_column(Column* column) = 0;

    // The dialog, opened with All applied and the first name selected;
    // false when cancelled.
    virtual bool choose_soundtrack(SoundtrackChoice& choice) = 0;
    // The sheet's pending changes become one undo step.
    virtual bool commit_changes(const QORMessage& name) = 0;
};
