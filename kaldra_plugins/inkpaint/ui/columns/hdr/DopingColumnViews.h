// The exposure-sheet views of drawing columns: the sub-column view keeps how
// pegging, paper orientation and resolution are shown and re-times keys by
// their drawing numbers; the key-cell view draws the drawing's load state,
// pegging, orientation and resolution beside its name and takes typed names
// and pegging as undoable edits.
#pragma once
#include <memory>

#include "BaseCellView.h"
#include "MeasureUnits.h"
#include "QORString.h"
#include "SubColumnView.h"

class DopingCellData;
class DopingKeyCell;
class DopingSubColumn;

class DopingSubColumnView : public SubColumnView {
public:
    static constexpr int kViewType = 2;

    DopingSubColumnView(SubColumn* subcolumn, SubColumnView* parent);
    ~DopingSubColumnView() override;

    int inq_graphic_type() const override { return kViewType; }
    // The widest cell view, at least the name's text, once every cell has
    // the column's pegging width.
    double inq_needed_width() override;
    SubColumnInspector* inq_column_ui() override;
    // The sheet's auto-time commands: keys go to their drawing numbers.
    void auto_time_all() override { retime_all(); }
    void auto_time_selected() override { retime_selection(); }
    // Typing into a cell edits its drawing name; the cell view decides.
    bool begin_text_edit(BaseCell* cell, const QORString* text) override;
    void commit_text(BaseCell* cell, const QORString& text) override;

    // Each refused re-timing alerts "kalinkpaint/CantRetime"; false then.
    using SubColumnView::retime_all;
    bool retime_all();
    bool retime_selection();

    DopingSubColumn* drawing_column() const;
    // Each display setting takes the width its cells then need.
    bool show_resolution() const { return show_resolution_ != 0; }
    void set_show_resolution(bool on);
    bool show_orientation() const { return show_orientation_ != 0; }
    void set_show_orientation(bool on);
    // 0 peg letters, 1 numeric, 2 none; stored in the column too.
    int pegging_display() const { return pegging_display_; }
    void set_pegging_display(int d);
    // The unit type is stored in the column too.
    void set_unit_type(int type);
    // Kept with the units; the converter itself takes its scales from its type.
    void set_unit_scale(double x_scale, double y_scale);
    double unit_x_scale() const { return unit_scale_[0]; }
    double unit_y_scale() const { return unit_scale_[1]; }
    MeasureUnits* pegging_units_converter() const { return units_.get(); }
    // The level folder's path, or "No file found".
    QORString file_text() const;
    // The widest pegging area over the cells (at least 20), handed to every cell view.
    double update_pegging_widths();

    // The text of a pegging as the cells show and edit it: a peg letter when
    // letters are shown and the pegging is a whole number of 0 or more, else
    // the pegging x 480 as a measure; `letter` says which.
    QORString pegging_label(double pegging, bool* letter = nullptr) const;
    // The width the cells need, and a layout of the sheet asked for.
    void fit_width();

private:
    unsigned char show_resolution_ = 0;
    int pegging_display_ = 2;
    unsigned char show_orientation_ = 0;
    std::unique_ptr<MeasureUnits> units_;
    double unit_scale_[2] = {1.0, 1.0};
};

class DopingKeyCellView : public KeyExposureView {
public:
    enum EditMode { kEditName = 0, kEditPegLetter = 1, kEditPegNumber = 2 };

    DopingKeyCellView(BaseCell* cell, SubColumnView* owner);

    void draw_foreground(GraphicCanvasPainter& p, const QORRectangle& r, int mode) override;
    // The label's width plus the mark areas the column shows; 0 stays 0.
    int preferred_width() const override;
    int inq_alignment() const override { return 1; }
    KeyCellInspector* inspector() const override;
    // A press to edit: the pegging area edits pegging, elsewhere the name.
    bool edit_on_open(const Vector2& point) override { return hit_to_edit(point); }
    void inq_edit_rect(QORRectangle& out) const override { edit_rectangle(out); }

    bool hit_to_edit(const Vector2& point);
    QORString edit_text();
    void commit_edit(const QORString& text);
    void edit_rectangle(QORRectangle& out) const;
    // The load circle, pegging, orientation and resolution, from the row's right edge.
    void draw_marks(GraphicCanvasPainter& p, const QORRectangle& r, int mode);

    int status_width = 22;
    int pegging_width = 80;
    int orientation_width = 20;
    int resolution_width = 40;
    int edit_mode = kEditName;
    double x_used = 0.0;

    DopingKeyCell* doping_key() const;
    DopingCellData* doping_data() const;
    DopingSubColumnView* column_view() const;

private:
    void commit_pegging(const QORString& text);
    void commit_name(const QORString& text);
    // The drawing's paper orientation, else the column's.
    int orientation() const;
};
