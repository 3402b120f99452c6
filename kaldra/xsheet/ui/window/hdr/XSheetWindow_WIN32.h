// The exposure-sheet window in its frame: an MDI child titled "XSheet" whose
// splitter holds the header area (hidden at first) over the sheet's canvas
// with both scroll bars; made for a scene window set through its seam.
#pragma once
#include <QMetaObject>
#include <QSplitter>
#include <memory>

#include "MDIChildWindow.h"
#include "XSheetWindow.h"

class CanvasHostWidget;
class QScrollBar;
class QWidget;
class XSheetScroller;
class XSheetCanvas_WIN32;
class XSheetDropTarget;
class XSheetToolkit;

class MFCXSheetHeader;
class XSheetDialogBar;
class XSheetWindow_WIN32;

// The frame's splitter: a click gives it the keyboard focus first.
class XSheetSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

// The window's MDI child: the splitter with the header form over the canvas
// pane, and the dialog bar below them.
class XSheetFrame : public MDIChildWindow {
public:
    XSheetFrame(QMdiArea* area, XSheetWindow_WIN32* owner);
    ~XSheetFrame() override;
    // The splitter of 2 rows; false when the canvas pane could not be made.
    bool create_client(XSheetCanvas* canvas);
    void show_header(bool on);
    // Print goes to the owner's sheet; Cut, Copy, Paste and Delete go to the
    // label being typed, else to the sheet's clipboard; on a read-only sheet
    // they are disabled and do nothing.
    bool command_hook(int command_id, int source) override;
    bool command_enabled(int command_id) const override;

    CanvasHostWidget* canvas_view() const { return canvas_view_; }
    QScrollBar* horizontal_bar() const { return horizontal_; }
    QScrollBar* vertical_bar() const { return vertical_; }
    QSplitter* splitter() const { return splitter_; }
    MFCXSheetHeader* header() const { return header_; }
    XSheetDialogBar* dialog_bar() const { return bar_; }
    bool header_shown() const { return header_shown_; }

private:
    XSheetWindow_WIN32* owner_;
    XSheetSplitter* splitter_ = nullptr;
    MFCXSheetHeader* header_ = nullptr;
    XSheetDialogBar* bar_ = nullptr;
    CanvasHostWidget* canvas_view_ = nullptr;
    QScrollBar* horizontal_ = nullptr;
    QScrollBar* vertical_ = nullptr;
    bool header_shown_ = true;
};

class XSheetWindow_WIN32 : public XSheetWindow {
public:
    XSheetWindow_WIN32(SceneWindowSet* set, QORScene* scene);
    ~XSheetWindow_WIN32() override;

    // The canvas's drop site goes on with the sheet.
    void attach_sheet(XSheet* sheet) override;
    // Each also fills the header form.
    void show_length_text(const QORString& text) override;
    void show_frame_number(int frame) override;
    // The cover sheet's texts into the header form.
    void show_header_texts();
    void sheet_resized() override;
    void show_header_area(bool on) override;
    void to_front() override;
    // The sheet on the printer the print dialog chooses, set up as File >
    // Page Setup left it; false when cancelled or the print failed.
    bool print();

    XSheetFrame* frame() const { return frame_.get(); }
    XSheetScroller* scroller() const { return scroller_; }
    const QORString& length_shown() const { return length_text_; }
    int frame_shown() const { return frame_number_; }

    // Installs the maker in the window sets; the library does it at start-up.
    static void install();

    XSheetToolkit* toolkit() const { return toolkit_.get(); }
    XSheetDropTarget* drop_target() const;

private:
    std::unique_ptr<XSheetCanvas_WIN32> canvas_;
    std::unique_ptr<XSheetToolkit> toolkit_;
    std::unique_ptr<XSheetFrame> frame_;
    XSheetScroller* scroller_ = nullptr;  // the canvas's
    QMetaObject::Connection activation_;
    QORString length_text_;
    int frame_number_ = 0;
};
