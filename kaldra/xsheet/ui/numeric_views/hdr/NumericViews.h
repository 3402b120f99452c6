// The exposure-sheet views of numeric tracks and their keys: the values of
// one to four components in the track's units, with a per-view display code
// choosing what keys and in-betweens show (values, keys, increments from the
// previous key or frame), and values or increments typed straight into a key.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "BaseCellView.h"
#include "QORString.h"
#include "Rectangle.h"
#include "SubColumnView.h"

class Fairing;
class MeasureUnits;
class NumericKeyCell;
class NumericSubColumn;

// One field of a key's row: a component's value, an opening bracket, an
// increment or a closing bracket.
struct NumericField {
    enum Kind { kValue, kOpen, kIncrement, kClose };
    Kind kind;
    int component;
    QORRectangle rect;
};

// One key's part of a curve edited in the parameter graph: the key's new
// value, the value where its segment ends, and its timing curve in the
// segment's own unit square (none for the last key alone).
struct GraphSegment {
    NumericKeyCell* key;
    double value;
    double end_value;
    std::shared_ptr<Fairing> timing;
};

class NumericSubColumnView : public SubColumnView {
public:
    NumericSubColumnView(SubColumn* subcolumn, SubColumnView* parent);
    ~NumericSubColumnView() override;

    // Display code digits: hundreds what is shown (1 values and keys, 2 values,
    // 3 keys, 4 key values), tens the increment (1 none, 2 from the previous
    // key, 3 from the previous frame), units where values are shown (1 keys
    // and in-betweens, 2 keys only).
    int display_code() const { return display_code_; }
    // Stores the code and lays the view out at its new width.
    void set_display_code(int code);
    int display_type() const { return display_code_ / 100; }
    int increment_mode() const { return display_code_ / 10 % 10; }
    int absolute_mode() const { return display_code_ % 10; }
    bool shows_key_part() const { return display_type() == 1 || display_type() == 3; }
    bool shows_values() const { return display_type() == 1 || display_type() == 2 || display_type() == 4; }
    bool shows_increments() const { return shows_values() && (increment_mode() == 2 || increment_mode() == 3); }

    double preferred_width() const override;
    void draw_cell_foregrounds(GraphicCanvasPainter& p, int mode, const Vector2* offset) override;
    void draw_separators(GraphicCanvasPainter& p, int mode, const Vector2* offset) override;
    double inq_needed_width() override;
    XSheetTextStyle& inq_cell_font() const override;
    SubColumnInspector* inq_column_ui() override;
    void set_centre_offset(double offset) override;
    // A key's field opens with the text typed, or with its own.
    bool begin_text_edit(BaseCell* cell, const QORString* text) override;
    void commit_text(BaseCell* cell, const QORString& text) override;
    bool edit_neighbour(BaseCell* cell, int direction) override;

    // The width of one value field from the widest value the track shows.
    void recompute_value_width();
    // A curve edited in the parameter graph written back into the keys of a
    // one-component track: values and timing curves, one undo step.
    virtual void apply_graph_edit(const Fairing& curve);
    // The curve's segments, one per key that is not ratioed; none for tracks
    // of more than one component.
    std::vector<GraphSegment> graph_segments(const Fairing& curve) const;
    // After a key's value changed: measure again, lay out and redraw.
    void value_edited();

    // The fields of a key row laid out from its left edge.
    std::vector<NumericField> fields_in(const QORRectangle& row) const;
    // Where the key part lies in the row.
    QORRectangle key_part_in(const QORRectangle& row) const;
    // The text width in the view's font, kept per text.
    double text_width(const QORString& text) const;
    // A component's value (internal units) as shown: a position, or a
    // distance on width tracks; the delta form for increments.
    QORString format_value(double v, int component) const;
    QORString format_increment(double v, int component) const;
    bool parse_value(const QORString& text, int component, double& out) const;
    bool parse_increment(const QORString& text, int component, double& out) const;

    NumericSubColumn* numeric() const;
    double value_width() const { return value_width_; }
    double key_part_width() const { return key_part_width_; }
    const QORString& widest_text() const { return widest_text_; }
    // The width of "[" in the views' font, measured once per run.
    static int bracket_width();
    static void reset_bracket_width();

private:
    // The name's width, measured again only when the name changed.
    double name_width() const;

    int display_code_ = 111;
    double key_part_width_ = 20.0;
    mutable QORString name_text_;
    mutable double name_width_ = -1.0;
    QORString widest_text_;
    double widest_width_ = -1.0;
    double value_width_ = 60.0;
    mutable std::unordered_map<std::string, double> text_widths_;
};

class NumericKeyCellView : public KeyExposureView {
public:
    // Edit parts.
    enum { kAbsolute = 0, kFromFrame = 1, kFromKey = 2, kNothing = 3 };

    NumericKeyCellView(BaseCell* cell, SubColumnView* owner);
    ~NumericKeyCellView() override;

    void draw_foreground(GraphicCanvasPainter& p, const QORRectangle& r, int mode) override;
    // Refused in path tracks, on ratioed keys and away from editable fields.
    bool edit_on_open(const Vector2& point) override;
    int inq_alignment() const override { return 2; }
    void inq_edit_rect(QORRectangle& out) const override { out = edit_rect_; }
    XSheetTextStyle& label_font() const override;
    KeyCellInspector* inspector() const override;
    int preferred_width() const override { return 0; }

    // Opens the edit box over the field chosen last (the first when none is)
    // with the text given, or the field's own; refused where nothing is editable.
    bool begin_text_edit(const QORString* text = nullptr);
    // The typed text becomes the field's value, one undo step
    // "xsheet/UndoNumberEdit"; text that is no number changes nothing.
    void commit_text(const QORString& text);
    // Tab (> 0), Shift+Tab (< 0) or the same field again (0).
    bool edit_neighbour(int direction);
    // The editable field under the point: its rectangle, part and component.
    bool hit_field(const Vector2& point, QORRectangle& rect, int& part, int& component) const;

    // The fields a click or Tab can open, left to right.
    struct EditField {
        QORRectangle rect;
        int part;
        int component;
    };
    std::vector<EditField> editable_fields() const;

    NumericKeyCell* numeric_key() const;
    bool is_ratioed() const;
    int edit_part() const { return edit_part_; }
    // The field the next edit opens or commits to.
    void set_edit_field(int part, int component) { edit_part_ = part, edit_component_ = component; }
    int edit_component() const { return edit_component_; }
    // The text the field opens with.
    QORString field_text(int part, int component) const;
    // The key's increment of a component from the previous key (part 2) or
    // the previous key's last frame (part 1); false without a previous key.
    bool increment(int part, int component, double& out) const;

private:
    NumericSubColumnView* numeric_owner() const;
    void draw_key_row(GraphicCanvasPainter& p, const QORRectangle& r, int mode);
    void draw_inbetweens(GraphicCanvasPainter& p, const QORRectangle& area, int mode);
    void draw_ratio_inbetweens(GraphicCanvasPainter& p, int mode);
    // Each in-between row of the key that meets the clip, with its frame.
    template <class F>
    void for_each_inbetween_row(GraphicCanvasPainter& p, F visit);
    // Text right-aligned in the field, in the grey given.
    void draw_field_text(GraphicCanvasPainter& p, const QORRectangle& field, const QORString& text, double grey);
    void draw_values(GraphicCanvasPainter& p, const QORRectangle& row, int frame, bool key_row, int mode);
    // The mark of a held frame; a held key's last frame and the sheet's last
    // frame end it with the exposure's end marks (arrow, or bar at the end).
    void draw_hold_mark(GraphicCanvasPainter& p, const QORRectangle& field, int mode, int frame);

    QORRectangle edit_rect_;
    int edit_part_ = kAbsolute;
    int edit_component_ = 0;
};
