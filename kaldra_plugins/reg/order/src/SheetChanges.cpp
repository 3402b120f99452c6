/*
 * Finds the sheet a track sits in, and files or commits undo changes there.
 */
#include "SheetChanges.h"

#include "Change.h"
#include "QORMessage.h"
#include "XSheet.h"

XSheet* sheet_of_track(SubColumn* track) {
    return track != nullptr ? dynamic_cast<XSheet*>(track->xsheet()) : nullptr;
}

void file_track_change(SubColumn* track, Change* change) {
    if (XSheet* sheet = sheet_of_track(track)) {
        sheet->add_change(change);
    } else {
        // With no sheet to hold it the change ends here; callers must not touch it afterwards.
        delete change;
    }
}

void commit_track_changes(SubColumn* track, const char* message_key) {
    if (XSheet* sheet = sheet_of_track(track)) sheet->commit_changes(QORMessage(message_key));
}
