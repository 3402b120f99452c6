// The root view of an exposure-sheet window: the column view of the XSheet
// itself, owner of the sheet-wide values the other views ask for (row height,
// first frame shown, frame count, header and trailing rows), the cursor, the
// key and sub-column selections, scrolling and the sheet-wide commands.
#pragma once
#include <memory>
#include <vector>

#include "ColumnView.h"

class KeyCell;
class QORString;
class XSheet;
class XSheetPageGrid;

class XSheetView : public ColumnView {
public:
    explicit XSheetView(XSheet* sheet);
    ~XSheetView() override;

    XSheet* xsheet() const;

    // Parent queries answered by the root.
    double inq_row_height() const override { return row_height_; }
    int inq_first_frame() const override { return first_frame_; }
    int inq_frame_count() const override;
    int inq_header_rows() const override;
    int inq_trailing_rows() const override;
    int inq_row_count() const override;
    int inq_visible_rows() const override;
    double inq_height() const override;
    bool inq_printing() const override { return printing_; }
    KeySelection* inq_key_selection() override;
    SubColumnSelection* inq_column_selection() override;
    // The selected keys in order; false unless they are one run of
    // consecutive keys of one sub-column (true when none is selected).
    bool inq_selected_keys(std::vector<KeyCell*>& list);

    void draw_in(const QORRectangle& clip) override;
    void compute_bounds() override;
    void draw_cell_backgrounds(GraphicCanvasPainter& p, int mode, const Vector2* offset) override;
    void draw_grid(GraphicCanvasPainter& p, int mode, const Vector2* offset) override;
    void draw_cell_foregrounds(GraphicCanvasPainter& p, int mode, const Vector2* offset) override;
    QORColour inq_separator_colour(int mode) const override;
    void sheet_shortened(int frames) override;
    void contract() override {}
    void hide() override {}
    void expand() override;
    void collapse(int target, int action) override;
    void set_centre_offset(double offset) override;
    bool wants_mouse() const override { return true; }
    void layout_children() override;
    double inq_needed_row_height() override;

    // All passes of the sheet onto the painter, limited to the clip.
    void draw_sheet(GraphicCanvasPainter& p, const QORRectangle& clip);

    double inq_total_height() const;
    void set_first_frame_value(int f) { first_frame_ = f; }
    void raise_row_height(int h);
    // Finds the text (options: bit 0 forwards, 1 collapsed columns, 2 whole
    // word, 3 headers only); the frame found, -1 for a header, 0 for none.
    int find(const QORString& text, int options);

    // Scrolling.
    void fit_to_canvas();
    void scroll_to_fraction(double x);
    void set_first_frame(int f);
    double inq_scroll_fraction() const;
    double inq_scroll_range() const;
    void show_frame(int f);
    void scroll_by_key(int code);

    // The cursor.
    void set_current_frame(int f, bool redraw);
    void set_current_view(SubColumnView* v, bool redraw);
    void set_current(int f, SubColumnView* v, bool redraw);
    int current_frame() const { return current_frame_; }
    SubColumnView* current_view() const { return current_view_; }

    SubColumnView* pinned_column() const { return children_.empty() ? nullptr : children_.front(); }
    double pinned_width() const { return pinned_column() != nullptr ? pinned_column()->inq_width() : 0.0; }
    SubColumnView* first_selected_column() const;

    // The selected keys ringed or unringed, one undo step; their modes, through the key selection.
    void ring_selected();
    // Asks first; then every key that its sub-column lets go is removed, one undo step.
    void empty_sheet();
    void set_blank();
    void set_hold();
    void set_inbetween();
    void hide_empty(bool selected);
    void show_hidden_in_selection();
    void order_columns_by_graph();
    bool on_end_line(const Vector2& p) const;

    // While printing the whole sheet is laid out from its left edge and
    // every row is visited; with a page grid each page keeps its label band.
    void set_printing(bool on) { printing_ = on; }
    void set_page_info(XSheetPageGrid* grid) { page_info_ = grid; }
    XSheetPageGrid* page_info() const { return page_info_; }

    // The key selected or not, with its cell view.
    void select_key(KeyCell* key, bool on);
    void deselect_keys();

private:
    void relayout_and_refresh();
    void draw_passes(GraphicCanvasPainter& p, const QORRectangle& clip);

    std::unique_ptr<KeySelection> key_selection_;
    std::unique_ptr<SubColumnSelection> column_selection_;
    int first_frame_ = 1;
    double row_height_ = 13.0;
    int current_frame_ = 0;
    SubColumnView* current_view_ = nullptr;
    bool printing_ = false;
    XSheetPageGrid* page_info_ = nullptr;  // not owned
    bool bounds_known_ = false;
};
