// The one-line editor of a sheet canvas's cell labels, platform-free: it
// knows the cell being edited, decides what becomes of the text when editing
// ends and moves the current frame on Up and Down. The platform part shows
// and reads the edit box laid over the cell.
#pragma once
#include "QORString.h"
#include "Rectangle.h"

class BaseCell;
class SubColumnView;
class XSheetTextStyle;

class CellTextEditor {
public:
    // Codes of finish.
    enum { kNone = 0, kEnter = 16, kTab = 17, kShiftTab = 18 };
    // Key codes of stop that move the current frame.
    enum { kUp = 0x26, kDown = 0x28 };

    CellTextEditor() = default;
    CellTextEditor(const CellTextEditor&) = delete;
    CellTextEditor& operator=(const CellTextEditor&) = delete;
    virtual ~CellTextEditor() = default;

    // Moves the box over the rectangle (world units).
    virtual void show_at(const QORRectangle& r) {
        active_ = true;
        move_box(r);
    }
    // Moves the box, shown or not, without starting to edit.
    virtual void move_box(const QORRectangle&) {}
    // Puts the text into the box over the rectangle and focuses it.
    virtual void start(const QORRectangle& r) { show_at(r); }
    // Ends editing, commits the box's text to the cell; Up and Down then
    // move the current frame, wrapping at both ends. Answers the text.
    QORString stop(int key_code);
    // Ends editing when active, then opens the cell itself (Enter), the next
    // (Tab) or the previous one (Shift+Tab); kNone drops the cell.
    void finish(int code);
    virtual void set_font(const XSheetTextStyle&) {}
    // The text read from the box when editing stops; it goes to the cell.
    virtual void text_committed(const QORString& t);
    // After each redraw of the canvas: the box wins the focus back, shown anew.
    virtual void refresh_edit_box() {}

    virtual void attach(SubColumnView* owner, BaseCell* cell);
    // Forgets the cell without committing (its view goes away).
    void detach();
    SubColumnView* owner() const { return owner_; }
    BaseCell* cell() const { return cell_; }
    bool active() const { return active_; }
    const QORString& text() const { return text_; }
    void set_text(const QORString& t) { text_ = t; }

protected:
    // The platform part: parks and hides the box; the box's text.
    virtual void hide_box() {}
    virtual QORString read_box() const { return text_; }

private:
    // The attached cell's view is no longer being edited.
    void end_view_editing();

    SubColumnView* owner_ = nullptr;
    BaseCell* cell_ = nullptr;
    bool active_ = false;
    bool stopping_ = false;
    QORString text_;
};
