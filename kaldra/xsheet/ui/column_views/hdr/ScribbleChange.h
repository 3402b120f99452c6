// The undo record of one scribbled line added to or removed from a notes
// column. It describes an edit already made, so its first toggle undoes it;
// while its line is out of the column the record owns it.
#pragma once
#include "Change.h"

class NotesSubColumn;
class ScribbleLine;

class ScribbleChange : public Change {
public:
    ScribbleChange(NotesSubColumn* notes, ScribbleLine* line, bool added);
    ~ScribbleChange() override;
    void apply() override { set_present(added_); }
    void revert() override { set_present(!added_); }

    // The line put into the column with its graphic on the column's view, or
    // taken out with its graphic.
    static void make_present(NotesSubColumn* notes, ScribbleLine* line);
    static void make_absent(NotesSubColumn* notes, ScribbleLine* line);

private:
    void set_present(bool present);
    NotesSubColumn* notes_;
    ScribbleLine* line_;
    bool added_;
};
