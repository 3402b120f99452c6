// The exposure-sheet view of a column: a sub-column view that holds the views
// of the column's sub-columns left to right, lays them out, draws them in its
// passes and contracts, hides, expands and reorders them.
#pragma once
#include <vector>

#include "NodeColumnUI.h"
#include "QORString.h"
#include "SubColumnView.h"

class ColumnView : public SubColumnView {
public:
    ColumnView(SubColumn* column, SubColumnView* parent);
    ~ColumnView() override;

    void compute_bounds() override;
    int inq_graphic_type() const override { return kColumnType; }
    void set_selected(bool b) override;
    void draw_cell_backgrounds(GraphicCanvasPainter& p, int mode, const Vector2* offset) override;
    void draw_background(GraphicCanvasPainter& p, int mode, const Vector2* offset) override;
    void draw_grid(GraphicCanvasPainter& p, int mode, const Vector2* offset) override;
    void draw_outline(GraphicCanvasPainter& p, int mode, const Vector2* offset) override;
    void draw_cell_foregrounds(GraphicCanvasPainter& p, int mode, const Vector2* offset) override;
    QORColour inq_separator_colour(int mode) const override;
    QORColour inq_selection_colour(int mode) const override;
    KeyCellView* cell_view_at(const Vector2& p) const override;
    void cell_ref_at(CellRef& out, const Vector2& p) override;
    void attach_cell_views() override;
    void detach_cell_views() override;
    double inq_needed_width() override;
    SubColumnView* inq_selected_view() override;
    XSNodeColumnUI* inq_column_ui() override;
    void sheet_shortened(int frames) override;
    void sheet_lengthened() override;
    double inq_contracted_width() const override { return contracted_width_; }
    void deselect_cells() override;
    void reset_refresh() override;
    void collapse(int target, int action) override;

    // Own answer and each child's (expanded children only for the selection).
    bool can_move_selected_keys(int frames) override;
    void move_selected_keys(int frames) override;
    KeyCellView* hold_end_at(const Vector2& p) override;
    void select_cells_in(const QORRectangle& r, bool toggle) override;
    void draw_moved_cells(GraphicCanvasPainter& p, int rows, int mode) override;
    virtual void add_child(SubColumnView* view, bool request_layout, SubColumnView* after);
    virtual void add_child_for(SubColumn* subcolumn, bool request_layout);
    virtual void remove_child_for(SubColumn* subcolumn);
    virtual void remove_child(SubColumnView* view);
    virtual void layout_children();
    virtual SubColumnView* make_child_view(SubColumn* subcolumn);
    virtual void relayout_upwards();
    // Moves the child (with its selected neighbours) sideways to the point;
    // false when nothing moved.
    virtual bool move_children(SubColumnView* child, const Vector2& point);
    virtual void sync_children();
    virtual double inq_needed_row_height();

    // The column's sub-column list in the order of the child views.
    void write_child_order();
    // The child views in the order kept, laid out again (undo of a column drag).
    void restore_child_order(const std::vector<SubColumnView*>& order);
    const std::vector<SubColumnView*>& children() const { return children_; }
    void set_contracted_width(double w) { contracted_width_ = w; }

    // "XSheetRowHeight" is read once; tests read it again after this.
    static void reset_row_height_setting();

protected:
    // The views of the children, with their canvas entries, leave the canvas.
    void take_child_off_canvas(SubColumnView* child);

    std::vector<SubColumnView*> children_;  // owned
    double contracted_width_ = 4.0;
    // The column name last measured and its width.
    QORString name_text;
    double name_width = 0.0;
};
