// Motion-data text files ("motion") read into numeric tracks of an exposure
// sheet: blocks of a header naming the track and records of a frame and one
// number per component, each number one key edit, the whole import one undo
// step "xsheet/UndoImportMotionData".
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

class SubColumn;
class XSheet;
class XSheetWindow;

// The text read as the importer reads it: lines of at most 511 bytes (a
// longer one goes on as the next line), and records whose fields may stand
// on several lines.
class MotionText {
public:
    explicit MotionText(std::string_view text) : text_(text) {}
    // False at the end of the text.
    bool next_line(std::string& line);
    // A frame and n (1 to 4) finite numbers; false, with nothing taken but
    // the white space before the record, when the next fields are not one.
    bool read_record(int n, int& frame, float* values);

private:
    void skip_space();
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The records that follow into the track (after its checks, each refusal an
// alert); the number of records taken.
int read_motion_block(MotionText& in, SubColumn* target);
// Every block of the text into the sheet, the selected tracks of the window
// (may be null) taking un-named data; commits the one step.
void import_motion_text(XSheet& sheet, XSheetWindow* window, std::string_view text);
// The whole file as text; false for a missing or unreadable file, a folder
// or one over 256 MiB.
bool read_motion_file(const char* path, std::string& text);
// Asks for a motion file and imports it; "xsheet/MotionCantOpen" when it
// cannot be read.
void import_motion_data(XSheet* sheet, XSheetWindow* window);
