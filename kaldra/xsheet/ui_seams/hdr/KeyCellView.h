// The exposure-sheet window's view of one key cell, made through the view
// registry by the cell's class name.
#pragma once
#include "CellPainter.h"
#include "QORColour.h"
#include "QORString.h"
#include "XSheetViewRegistry.h"

class KeyCell;
class KeyCellInspector;
class SubColumnView;
class KeyCellTimingInspector_PBC;

// Answers one of the two shared timing back-ends (with or without the curve
// graph); installed by the inspector library.
using TimingInspectorMaker = KeyCellTimingInspector_PBC* (*)(bool with_canvas);
void install_timing_inspector_maker(TimingInspectorMaker maker);

class KeyCellView {
public:
    explicit KeyCellView(KeyCell* cell) : cell_(cell) {}
    KeyCellView(const KeyCellView&) = delete;
    KeyCellView& operator=(const KeyCellView&) = delete;
    virtual ~KeyCellView() = default;

    virtual bool selected() const { return selected_; }
    // The box, then the contents.
    virtual void draw(const CellRect& r, CellPainter& painter);
    // The standard contents: nothing here; the window's own views draw the text.
    virtual void draw_standard_contents(const CellRect&, CellPainter&) {}
    virtual bool is_empty() const { return false; }
    // Whether the cell is edited as text in place.
    virtual bool begins_text_edit() const { return true; }
    virtual int preferred_width() const { return 0; }
    virtual void draw_box(const CellRect& r, CellPainter& painter);
    // The box's colour in the cell state: one of the sheet's fixed colours,
    // kept for the run, so that a repaint makes none.
    virtual const QORColour& colour_for(int state, bool selected) const;
    // The inspector back-end of the cell; none by default.
    virtual KeyCellInspector* inspector() const { return nullptr; }
    // The "Timing" back-end of the cell: the shared one with the curve graph
    // here; null while no inspector library is installed.
    virtual KeyCellTimingInspector_PBC* timing_inspector() const;

    KeyCell* cell() const { return cell_; }
    // Views that edit in place finish the edit when deselected.
    virtual void set_selected(bool s) { selected_ = s; }
    // The sub-column view now holding it (null when taken out); views that
    // keep no holder ignore it.
    virtual void set_owner(SubColumnView*) {}
    bool shown() const { return shown_; }
    void set_shown(bool s) { shown_ = s; }

protected:
    // The contents of the view's own kind; the base draws the standard ones.
    virtual void draw_contents(const CellRect& r, CellPainter& painter) { draw_standard_contents(r, painter); }

private:
    KeyCell* cell_;
    bool selected_ = false;
    bool shown_ = true;
};
