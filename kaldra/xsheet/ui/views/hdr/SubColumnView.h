// The exposure-sheet view of one sub-column: the base on which every column
// type builds its view. It knows its place among the sheet's rows, draws its
// background, row lines, separators and selection in passes its parents run,
// holds the views of its cells and answers the sheet-wide values by asking
// its parent (the root view answers them itself).
#pragma once
#include <unordered_map>
#include <vector>

#include "CellRef.h"
#include "CellViewIndex.h"
#include "DisplayGraphic.h"
#include "QORColour.h"
#include "QORString.h"

class BaseCell;
class CellPainter;
class GraphicEvent;
class KeyCell;
class GraphicCanvasPainter;
class KeyCellView;
class KeySelection;
class SubColumn;
class SubColumnSelection;
class XSheet;
class XSheetCanvas;
class XSheetTextStyle;
class XSheetViewHost;
class SubColumnInspector;

class SubColumnView : public DisplayGraphic {
public:
    // Graphic type codes.
    static constexpr int kSubColumnType = 36;
    static constexpr int kColumnType = 37;

    explicit SubColumnView(SubColumn* subcolumn, SubColumnView* parent = nullptr);
    ~SubColumnView() override;

    // The view a sub-column has, or null.
    static SubColumnView* view_of(const SubColumn* subcolumn);
    // A key made at the frame with its view and its record, not committed;
    // the view widens when the key's label needs it.
    KeyCell* add_key_step(int frame);

    // DisplayGraphic. A sub-column view is drawn by its parents' passes.
    void draw(const QORRectangle& clip) override { draw_in(clip); }
    void attached() override {}
    void deselected() override { set_selected(false); }
    bool is_selected() const override { return selected_; }
    int inq_id() override { return inq_graphic_type(); }
    virtual void draw_in(const QORRectangle&) {}
    virtual void compute_bounds();
    virtual int inq_graphic_type() const { return kSubColumnType; }

    virtual double preferred_width() const { return 4.0; }
    virtual void set_width(double w);
    virtual void set_origin(const Vector2& p);
    virtual double inq_width() const;
    virtual double inq_height() const;
    virtual double inq_row_height() const;
    virtual int inq_row_count() const;
    virtual int inq_first_frame() const;
    virtual int inq_visible_rows() const;
    virtual int inq_header_rows() const;
    virtual int inq_trailing_rows() const;
    virtual int inq_frame_count() const;
    virtual int inq_own_header_rows() const;
    virtual void add_cell_view(BaseCell* cell, KeyCellView* view);
    // Takes the cell's view out; the caller owns it then (null when none).
    virtual KeyCellView* remove_cell_view(BaseCell* cell);
    virtual KeyCellView* find_cell_view(int frame) const;
    // The view of the cell, found without a scan; null when it has none here.
    KeyCellView* view_of_cell(const BaseCell* cell) const;
    virtual void inq_row_rect(QORRectangle& out, int frame) const;
    virtual void set_selected(bool b);
    virtual void draw_cell_backgrounds(GraphicCanvasPainter& p, int mode, const Vector2* offset);
    virtual void draw_background(GraphicCanvasPainter& p, int mode, const Vector2* offset);
    virtual void draw_grid(GraphicCanvasPainter& p, int mode, const Vector2* offset);
    virtual void draw_outline(GraphicCanvasPainter&, int, const Vector2*) {}
    virtual void draw_cell_foregrounds(GraphicCanvasPainter& p, int mode, const Vector2* offset);
    virtual void draw_row_lines(GraphicCanvasPainter& p, int mode, const Vector2* offset);
    virtual void draw_separators(GraphicCanvasPainter& p, int mode, const Vector2* offset);
    virtual void draw_selection(GraphicCanvasPainter& p, int mode, const Vector2* offset);
    virtual QORColour inq_row_line_colour(int mode, int row) const;
    virtual QORColour inq_separator_colour(int mode) const;
    virtual QORColour inq_selection_colour(int mode) const;
    virtual QORColour inq_disabled_colour(int mode) const;
    virtual KeyCellView* cell_view_at(const Vector2& p) const;
    virtual int frame_at(const Vector2& p) const;
    virtual void cell_ref_at(CellRef& out, const Vector2& p);
    virtual SubColumnView* inq_parent() const { return parent_; }
    virtual void attach_cell_views();
    virtual void detach_cell_views();
    virtual KeyCellView* make_cell_view(BaseCell* cell);
    virtual void resize(double w);
    virtual double inq_needed_width();
    virtual KeySelection* inq_key_selection();
    virtual SubColumnSelection* inq_column_selection();
    virtual SubColumnView* inq_selected_view();
    virtual bool accepts_scribbles() const { return false; }
    virtual XSheetTextStyle& inq_cell_font() const;
    virtual bool draws_frame_grid() const { return true; }
    // The back-end of the sub-column's inspector page (a column's: its node's); none here.
    virtual SubColumnInspector* inq_column_ui() { return nullptr; }
    virtual void sheet_shortened(int) {}
    virtual void sheet_lengthened() {}
    virtual bool is_expanded() const;
    virtual double inq_contracted_width() const { return parent_ != nullptr ? 4.0 : 0.0; }
    virtual void deselect_cells();
    virtual void contract();
    virtual void hide();
    virtual void expand();
    virtual void refresh();
    virtual void child_refreshed();
    virtual void reset_refresh() { refresh_state_ = 0; }
    virtual void select_name_cell(bool b);
    virtual void collapse(int target, int action);
    virtual bool can_collapse() const { return true; }
    virtual bool inq_printing() const;
    virtual void end_editing() {}
    virtual void set_centre_offset(double) {}
    virtual bool wants_mouse() const { return false; }
    // The level a drop must name to land here: a drawing track takes its
    // column's name; others take no drops (empty).
    virtual QORString inq_drop_name() const;
    // Called before the view's own cell edits (adding, removing, moving keys)
    // change the sub-column.
    virtual void user_edit_hook() {}

    // Label editing in the canvas's edit box. Begins with the text or, without
    // one, the cell's label (false when it has none or the canvas no editor).
    virtual bool begin_text_edit(BaseCell* cell, const QORString* text);
    // The cell's label becomes the text, widening the view when it needs to,
    // one undo step; unchanged text changes nothing.
    virtual void commit_text(BaseCell* cell, const QORString& text);
    // Where the edit box lies over the row of the frame: the row widened by
    // 1.0 to the left, the top and the bottom.
    void inq_edit_box_rect(QORRectangle& r, int frame) const;
    // Opens the cell (0), the next (+1, wrapping to the first key, then the
    // first header) or the previous (-1); false when there is none to open.
    virtual bool edit_neighbour(BaseCell* cell, int direction);
    // The cell at the frame that has a view here, or null.
    BaseCell* cell_at_frame(int frame) const;
    // The sheet of the root view, or null.
    XSheet* inq_xsheet() const;

    // Retiming, each one undo step: every key (all) or the selected run of
    // consecutive keys on n's, or in reverse order. Frames past the sheet's
    // end ask first; nothing happens without keys.
    void retime_all(int n);
    void retime_selected(int n);
    void reverse_all();
    void reverse_selected();
    // Moves the keys at the old frames to the new ones, one undo step.
    void apply_timing(const std::vector<int>& old_frames, const std::vector<int>& new_frames);
    // Shuffles every key (all) or the selected keys of this sub-column with the
    // foundation's generator, avoiding equal labels side by side; one undo step.
    void randomise(bool all);
    // Timing from the keys' names; the base has none and says so.
    virtual void auto_time_all();
    virtual void auto_time_selected();
    // Repeats every key (whole) or the selected run once or to the scene's
    // end, one undo step "xsheet/UndoRepeat"; what stops it is reported.
    void repeat_keys(bool whole, bool to_end);

    // Key edits. create_key commits "xsheet/UndoCreateKey", selects the new
    // key and opens its label; false when no key may start at the frame.
    // The others file their records and leave the commit to the caller.
    virtual bool create_key(int frame, const Vector2& point);
    // The view of the key that starts at the frame, made when none does.
    KeyCellView* ensure_key(int frame);
    // False when no key starts at the frame.
    virtual bool delete_key(int frame);
    virtual bool can_move_selected_keys(int frames);
    virtual void move_selected_keys(int frames);

    // The select tool's operations. A view that wants the mouse gets the
    // presses, drags and releases over it.
    virtual void mouse_down(GraphicEvent&) {}
    virtual void mouse_drag(GraphicEvent&) {}
    virtual void mouse_up(GraphicEvent&) {}
    // The key view whose hold end lies under the point, or null.
    virtual KeyCellView* hold_end_at(const Vector2& p);
    // Cell views inside the rectangle become selected (selected ones
    // deselected when toggling).
    virtual void select_cells_in(const QORRectangle& r, bool toggle);
    // The selected movable cells drawn `rows` frames later (drag feedback).
    virtual void draw_moved_cells(GraphicCanvasPainter& p, int rows, int mode);
    // Selects the views from the anchor to the view, or from the view to the
    // sub-column's last key; the anchor becomes the view's frame.
    void select_range_to(KeyCellView* view);
    void select_from(KeyCellView* view);
    void set_anchor(KeyCellView* view);
    // The cell view selected or not, with the key selection.
    void select_cell_view(KeyCellView* view, bool on);

    // Marks of blank frames and holds, shared by the cell views.
    void draw_blank_run(GraphicCanvasPainter& p, const QORRectangle& clip, int first, int last, int mode);
    static void draw_cross(GraphicCanvasPainter& p, const QORRectangle& r);
    static void draw_arrow_line(GraphicCanvasPainter& p, const Vector2& from, const Vector2& to);
    static void draw_bar_line(GraphicCanvasPainter& p, const Vector2& from, const Vector2& to);
    // Sets the layout flag of the window that holds the canvas; that window, or null.
    XSheetViewHost* request_layout();
    // The centre offset of the scene's cover sheet; 5000 without one.
    double inq_centre_offset() const;
    // The window that shows the canvas, or null.
    XSheetViewHost* inq_host() const;
    XSheetCanvas* inq_xsheet_canvas() const;

    SubColumn* subcolumn() const { return subcolumn_; }
    // The views of the cells, each with its cell; owned by this view.
    const std::vector<std::pair<BaseCell*, KeyCellView*>>& cell_views() const { return cell_views_; }
    void set_parent(SubColumnView* p) { parent_ = p; }
    const Vector2& origin() const { return origin_; }
    double width() const { return width_; }
    int anchor_frame() const { return anchor_frame_; }
    int refresh_state() const { return refresh_state_; }
    // How often refresh ran, so that one edit can be seen to repaint a view once.
    int refresh_count() const { return refresh_count_; }
    // The number of cells the last drawing walk visited (all passes since the last reset).
    static long cells_visited();
    static void reset_cells_visited();

protected:
    // True when the view's bounds meet the painter's clip.
    bool meets_clip(GraphicCanvasPainter& p) const;
    // The cells from the key at or before the first frame shown to the last
    // visible row, header cells first.
    template <class F>
    void walk_shown_cells(F visit);
    // Frames shown in the view: the sub-column is hidden, contracted or
    // inside a parent that is not expanded.
    bool is_hidden() const;
    bool is_contracted() const;
    QORRectangle clip_of(GraphicCanvasPainter& p) const;
    // Hides (or contracts) the sub-column unless it already is, then deselects its cells.
    void collapse_to(bool hidden);
    // The view widened to what its cells need, as a record of the edit.
    void widen_step();

    void draw_cell_views(GraphicCanvasPainter& p, bool backgrounds);

    SubColumn* subcolumn_;
    SubColumnView* parent_;
    std::vector<std::pair<BaseCell*, KeyCellView*>> cell_views_;  // owned views
    // The view of each cell of cell_views_, so drawing and attaching never scan the list.
    CellViewIndex view_by_cell_;
    bool selected_ = false;
    int refresh_state_ = 0;
    int refresh_count_ = 0;
    int anchor_frame_ = 0;
    Vector2 origin_{0.0, 0.0};
    double width_ = 30.0;
};
