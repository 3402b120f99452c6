// The exposure-sheet window of a scene window set as the application shell
// sees it, made by the library that has the window: its view of the scene's
// sheet, the grid the timing commands act on and the sheet commands.
#pragma once
#include <vector>

class KeyCellView;
class QORWindow;
class SceneWindowSet;
class SubColumnView;
class XSheetView;

// One selected key cell: its view and the view of the sub-column that holds it.
struct KeyItem {
    KeyCellView* cell = nullptr;
    SubColumnView* column = nullptr;
};

// The retiming operations of the Timing menu.
enum class TimingOperation { kAutoRetime, kRetimeOn, kReverse, kRandomise, kRepeatOnce, kRepeatToEnd };

// One timing command: the operation, the step of a retime (1, 2, 3, 4 or 8)
// and whether it acts on a whole column.
struct TimingAction {
    TimingOperation operation = TimingOperation::kAutoRetime;
    int step = 0;
    bool column = false;
    bool operator==(const TimingAction&) const = default;
};

// The window's grid of cells.
class XSheetGrid {
public:
    virtual ~XSheetGrid() = default;
    // The sub-column view that holds the current cell selection; null for none.
    virtual SubColumnView* selection_sub_column_view() = 0;
    // Whether one of the view's selected cell views is not a column-header cell.
    virtual bool has_selected_cells(SubColumnView* view) = 0;
    // The column form on the view, or the cell form on the window's current selection.
    virtual void apply_to_column(SubColumnView* view, const TimingAction& action) = 0;
    virtual void apply_to_selection(const TimingAction& action) = 0;
};

class XSheetWindowSeam {
public:
    virtual ~XSheetWindowSeam() = default;
    // The view of the scene's sheet and the window's grid; null for none.
    virtual XSheetView* view() const { return nullptr; }
    virtual XSheetGrid* grid() { return nullptr; }
    // The view's key selection, in order; each item's header cell is selected
    // on the sheet's canvas when it is not already.
    virtual std::vector<KeyItem> select_key_headers() { return {}; }
    // The toolkit window that joins the set's layouts; null for none.
    virtual QORWindow* layout_window() const { return nullptr; }
    // The sheet commands of the menu table the window carries out.
    virtual bool command_enabled(int /*code*/) const { return false; }
    virtual void do_command(int /*code*/) {}
    // The set's current frame moved: the window's cursor follows.
    virtual void show_current_frame(int /*frame*/) {}
    // Shown and brought to the front of the main frame.
    virtual void to_front() {}
};
// Whether the code is one of the sheet commands the window carries out.
constexpr bool is_xsheet_window_code(int code) {
    return (code >= 701 && code <= 711) || (code >= 717 && code <= 724) || (code >= 729 && code <= 731) ||
           (code >= 734 && code <= 738) || (code >= 320 && code <= 324) || code == 725;
}
using XSheetWindowMaker = XSheetWindowSeam* (*)(SceneWindowSet& set);
void set_xsheet_window_maker(XSheetWindowMaker maker);
