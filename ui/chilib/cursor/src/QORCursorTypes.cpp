/*
 * Turns a type number into a cursor object through a table with one slot per type. A request first
 * sorts out the "no cursor" number and the numbers out of range, then fills the slot if it is
 * empty and returns its pointer. Later requests for the same type get that same pointer, so
 * callers share its state and must not delete it.
 */
#include "CursorImages.h"
#include "ProgramError.h"
#include "QORCursor.h"

namespace {

// Reported in front of the line number; it has no file extension, and the test matches it exactly.
constexpr const char* kSource = "\\ui\\chilib\\cursor\\src\\QORCursorTypes";
constexpr int kTypes = 80;  // 0 to 79; 80 is "no cursor"

// The picture of each type; 4 and 5 share one, as do 71 to 73.
constexpr const char* kNames[kTypes] = {
    nullptr,
    "IDC_MIRROR_CURSOR", "IDC_ROTATE_CURSOR", "IDC_SCALE_CURSOR", "IDC_CROSS_CURSOR",
    "IDC_CROSS_CURSOR", "IDC_TAPEMEASURE_CURSOR", "IDC_ZOOM_CURSOR", "IDC_PAN_CURSOR",
    "IDC_PENCIL_CURSOR", "IDC_ZLIMIT_CURSOR", "IDC_VERTMOVE_CURSOR", "IDC_HORIZMOVE_CURSOR",
    "IDC_HOLDLINE_CURSOR", "IDC_DROPONCONNECT_CURSOR", "IDC_SELCHANNEL_CURSOR", "IDC_SELCHAN_SNAP_NOK",
    "IDC_BRK_CONN_CURSOR", "IDC_PM_CAMERA_CURSOR", "IDC_PM_SELECT_CURSOR", "IDC_ADD_INAC_KNOT_CURSOR",
    "IDC_GL_SELECT_EXT_CURSOR", "IDC_GL_SELECT_TAN_CURSOR", "IDC_GL_SELECT_BEAD_CURSOR",
    "IDC_GL_SELECT_NEW_PIN_CURSOR", "IDC_GL_SELECT_FILL_CURSOR", "IDC_GL_CAMERA_CURSOR",
    "IDC_GL_PIN_PATH_CURSOR", "IDC_GL_DEL_BEAD_CURSOR", "IDC_GL_DEL_KNOT_CURSOR",
    "IDC_GL_DRAW_FREEHAND_CURSOR", "IDC_GL_ADD_BEAD_CURSOR", "IDC_X_CURSOR",
    "IDC_GL_ELLIPSE_CENT_CURSOR", "IDC_GL_ELLIPSE_EDGE_CURSOR", "IDC_GL_SELECT_GROUP_CURSOR",
    "IDC_GL_RECT_CENT_CURSOR", "IDC_GL_RECT_EDGE_CURSOR", "IDC_GL_RND_RECT_CENT_CURSOR",
    "IDC_GL_RND_RECT_EDGE_CURSOR", "IDC_GL_INSERT_KNOT_CURSOR", "IDC_GL_KNOT_SLIDE_CURSOR",
    "IDC_GL_DRAW_CURVE_CURSOR", "IDC_GL_DRAW_QUICKDRAW_CURSOR", "IDC_CONNECTION_END_CURSOR",
    "IDC_BOX_RUBBER_CURSOR", "IDC_RUBBER_CURSOR", "IDC_GL_ADD_KEY_MARKER_CURSOR",
    "IDC_GL_DEL_KEY_MARKER_CURSOR", "IDC_GL_SELECT_KEY_MARKER_CURSOR", "IDC_AB_MATTER_CURSOR",
    "IDC_AB_ERASER_CURSOR", "IDC_AB_LINE_CURSOR", "IDC_SPLICE_SEL_CURSOR",
    "IDC_SPLICE_SEL_EDGE_CURSOR", "IDC_SPLICE_CROSS_CURSOR", "IDC_PICK_COLOUR_CURSOR",
    "IDC_TPCURSOR_COPYPAINT", "IDC_TPCURSOR_COPYINK", "IDC_TPCURSOR_ERASE", "IDC_TPCURSOR_GAPFIX",
    "IDC_TPCURSOR_INKFILLRGN", "IDC_TPCURSOR_MARKUP", "IDC_TPCURSOR_PAINT", "IDC_TPCURSOR_INK",
    "IDC_TPCURSOR_PENCIL", "IDC_TPCURSOR_REGPAINT", "IDC_TPCURSOR_SMARTPAINT", "IDC_TPCURSOR_INKBB",
    "IDC_TPCURSOR_INKINVBB", "IDC_TPCURSOR_ZOOM", "IDC_TRANSPARENT_CURSOR", "IDC_TRANSPARENT_CURSOR",
    "IDC_TRANSPARENT_CURSOR", "IDC_TPCURSOR_TRACE_SAMPLE", "IDC_3D_ORBIT_CAMERA", "IDC_3D_FOV_CAMERA",
    "IDC_DOLLY", "IDC_XS_HOLD_CURSOR", "IDC_XS_BLANK_CURSOR",
};

}  // namespace

// Type 0 has no picture name, so it gives null just as 80 and negative numbers do.
const char* cursor_resource_name(int type) { return type > 0 && type < kTypes ? kNames[type] : nullptr; }

QORCursor* cursor_for_type(int type) {
    // Made and cleared on the first request; lives for the process.
    static QORCursor** table = new QORCursor*[kTypes]();
    // Tested before the range check so that 80 gives null without a report.
    if (type == kTypes) return nullptr;
    if (type < 0 || type > kTypes) {
        program_error_stream(kSource, __LINE__) << "Unknown cursor requested.\n";
        return nullptr;
    }
    // Slots go by type and not by name: 4 and 5 name the same picture but get two objects.
    if (table[type] == nullptr) {
        // Type 0 must not reach the loader, as its name is null. The new object is stored whatever
        // its handle holds, so a picture that failed to load is not tried again.
        table[type] = type == 0 ? new QORCursor(standard_arrow_cursor()) : new QORCursor(load_named_cursor(kNames[type]));
    }
    return table[type];
}
