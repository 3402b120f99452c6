/*
 * Places the sheet window in the application's MDI area as Qt widgets: a header form over a canvas
 * with scroll bars, and a dialog bar below. A window maker is registered during static
 * initialisation, and it builds the window and attaches the scene's sheet. The window owns the
 * canvas, the frame and the toolkit, while the frame's widgets point back to it through raw owner
 * pointers, so the order of teardown matters. Print and clipboard commands reach the frame's
 * command_hook, which passes them to printing, to the label being typed or to the sheet's
 * clipboard.
 */
#include "XSheetWindow_WIN32.h"

#include <QGridLayout>
#include <algorithm>
#include <QMdiArea>
#include <QPrinter>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>
#include <QMouseEvent>

#include "CanvasHostWidget.h"
#include "CoverSheet.h"
#include "MFCXSheetHeader.h"
#include "XSheetDialogBar.h"
#include "XSheetCellTextEditor.h"
#include "KaldraApp.h"
#include "PrintJobService.h"
#include "QORApp.h"
#include "QORFrameWin.h"
#include "QORScene.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetClipboard.h"
#include "XSheetCanvas_WIN32.h"
#include "XSheetDropTarget.h"
#include "XSheetPrinting.h"
#include "XSheetScroller.h"
#include "XSheetToolkit.h"
#include "XSheetView.h"

namespace {

// The variable exists for its initialiser, which registers the maker before main runs; nothing
// reads its value.
[[maybe_unused]] const bool installed = [] {
    XSheetWindow_WIN32::install();
    return true;
}();

// Null when the application is not a QORApp or has no main frame; the constructor copes with that.
QMdiArea* main_area() {
    auto* app = dynamic_cast<QORApp*>(QORApp_PBC::instance());
    QORFrameWin* frame = app != nullptr ? app->main_frame() : nullptr;
    return frame != nullptr ? frame->mdi_area() : nullptr;
}

constexpr int kPaneWidth = 185, kPaneHeight = 100;
constexpr int kPrintCommand = 57607;

}  // namespace

void XSheetWindow_WIN32::install() {
    set_xsheet_window_maker([](SceneWindowSet& set) -> XSheetWindowSeam* {
        auto* w = new XSheetWindow_WIN32(&set, set.scene());
        // A set without a scene still gets a window, just with no sheet in it.
        if (set.scene() != nullptr) w->attach_sheet(set.scene()->xsheet());
        // The cursor shows the set's frame from the start.
        w->show_current_frame(std::max(set.current_frame(), 1));
        return w;
    });
}

XSheetFrame::XSheetFrame(QMdiArea* area, XSheetWindow_WIN32* owner) : MDIChildWindow(area), owner_(owner) {}

XSheetFrame::~XSheetFrame() {
    // The form and the bar outlive the window in the widget tree for a while:
    // a focus change then must not reach it.
    if (header_ != nullptr) header_->owner = nullptr;
    if (bar_ != nullptr) bar_->owner = nullptr;
    // The canvas view leaves its canvas before the widgets go.
    if (canvas_view_ != nullptr) canvas_view_->set_graphic_canvas(nullptr);
}

void XSheetSplitter::mousePressEvent(QMouseEvent* e) {
    // A left click on the splitter takes the focus from the field that had it. The base class must
    // still see the press, or the divider could not be dragged.
    if (e->button() == Qt::LeftButton) setFocus(Qt::MouseFocusReason);
    QSplitter::mousePressEvent(e);
}

// Builds the widgets without parents; the layouts and the splitter adopt them, so Qt's widget tree
// deletes them. The scroll bars made here are needed by the window's scroller, so this runs before
// that is built.
bool XSheetFrame::create_client(XSheetCanvas* canvas) {
    splitter_ = new XSheetSplitter(Qt::Vertical);
    splitter_->setChildrenCollapsible(true);
    header_ = new MFCXSheetHeader;
    header_->owner = owner_;
    header_->resize(kPaneWidth, kPaneHeight);
    auto* pane = new QWidget;
    auto* grid = new QGridLayout(pane);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    canvas_view_ = new CanvasHostWidget;
    canvas_view_->resize(kPaneWidth, kPaneHeight);
    vertical_ = new QScrollBar(Qt::Vertical);
    horizontal_ = new QScrollBar(Qt::Horizontal);
    grid->addWidget(canvas_view_, 0, 0);
    grid->addWidget(vertical_, 0, 1);
    grid->addWidget(horizontal_, 1, 0);
    splitter_->addWidget(header_);
    splitter_->addWidget(pane);
    // Extra height goes to the canvas pane, and the header keeps its own.
    splitter_->setStretchFactor(1, 1);
    auto* client = new QWidget;
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(splitter_, 1);
    bar_ = new XSheetDialogBar;
    bar_->owner = owner_;
    bar_->update_data(false);
    column->addWidget(bar_);
    set_view(client);
    canvas_view_->set_graphic_canvas(canvas);
    return canvas_view_ != nullptr;
}

void XSheetFrame::show_header(bool on) {
    header_shown_ = on;
    if (splitter_ == nullptr || header_ == nullptr) return;
    // The header gets the height it asks for but at least kPaneHeight, and 0 when hidden. The
    // minimum must drop to 0 as well, or it would hold the splitter open.
    const int h = on ? std::max(header_->sizeHint().height(), kPaneHeight) : 0;
    header_->setMinimumHeight(h);
    header_->setVisible(on);
    QList<int> sizes = splitter_->sizes();
    if (sizes.size() == 2) {
        // The total stays the same and the canvas takes the rest: with 500 in all and a header of
        // 140, the sizes become 140 and 360. A total smaller than the header gives the canvas 0,
        // not a negative size.
        const int total = sizes[0] + sizes[1];
        splitter_->setSizes({h, std::max(0, total - h)});
    }
}

namespace {

constexpr int kCutCommand = 57635, kCopyCommand = 57634, kPasteCommand = 57637, kDeleteCommand = 51002;

bool is_text_command(int id) {
    return id == kCutCommand || id == kCopyCommand || id == kPasteCommand || id == kDeleteCommand;
}

// The canvas's label editor while a label is being typed, else null.
CellTextEditor_WIN32* typing_editor(XSheetWindow_WIN32* w) {
    XSheetCanvas* canvas = w != nullptr ? w->xsheet_canvas() : nullptr;
    auto* editor = canvas != nullptr ? dynamic_cast<CellTextEditor_WIN32*>(canvas->cell_editor()) : nullptr;
    return editor != nullptr && editor->active() ? editor : nullptr;
}

}  // namespace

// Returning true means the command was dealt with here, even if printing was cancelled; false
// leaves it to other handlers.
bool XSheetFrame::command_hook(int command_id, int) {
    if (command_id == kPrintCommand) {
        owner_->print();
        return true;
    }
    if (!is_text_command(command_id)) return false;
    // A read-only sheet takes the command and does nothing, even in the box.
    XSheet* sheet = owner_->xsheet();
    if (sheet == nullptr || sheet->read_only()) return true;
    // While a label is being typed the four commands act on its text; otherwise the same commands
    // would cut or delete whole cells under the user's cursor.
    if (CellTextEditor_WIN32* editor = typing_editor(owner_)) {
        switch (command_id) {
        case kCutCommand: editor->cut_text(); break;
        case kCopyCommand: editor->copy_text(); break;
        case kPasteCommand: editor->paste_text(); break;
        default: editor->delete_text(); break;
        }
        return true;
    }
    XSheetClipboard& board = XSheetClipboard::instance();
    XSheetView* root = owner_->root_view();
    switch (command_id) {
    case kCutCommand: board.cut(root); break;
    case kCopyCommand: board.copy_command(root); break;
    case kPasteCommand: board.paste(root, 1); break;
    // is_text_command has let through four ids only, so the default can be nothing but delete.
    default: board.erase(root); break;
    }
    return true;
}

bool XSheetFrame::command_enabled(int command_id) const {
    // Only the four editing commands depend on the sheet; printing, for one, stays enabled when
    // the sheet is read-only.
    if (!is_text_command(command_id)) return true;
    const XSheet* sheet = owner_->xsheet();
    return sheet != nullptr && !sheet->read_only();
}

XSheetWindow_WIN32::XSheetWindow_WIN32(SceneWindowSet* set, QORScene* scene)
    : XSheetWindow(set, scene), canvas_(std::make_unique<XSheetCanvas_WIN32>()) {
    set_canvas(canvas_.get());
    QMdiArea* area = main_area();
    frame_ = std::make_unique<XSheetFrame>(area, this);
    const QSize client = area != nullptr ? area->size() : QSize(640, 480);
    // The window opens on the right half of the area at four fifths of its height: an area of 1200
    // by 1000 gives left 600, width 600, height 800. In one 500 wide, the minimum width of 320
    // replaces 250.
    frame_->create(this, QORString("XSheet"), 0,
                   WindowRect{client.width() / 2, 0, std::max(320, client.width() / 2), std::max(240, client.height() * 4 / 5)});
    frame_->create_client(canvas_.get());
    set_platform_window(frame_->platform_window());
    canvas_->attach(this);
    // Needs the scroll bars, which exist only after create_client.
    scroller_ = new XSheetScroller(canvas_.get(), frame_->horizontal_bar(), frame_->vertical_bar());
    canvas_->set_scroller(scroller_);
    canvas_->set_cell_editor(std::make_unique<XSheetCellTextEditor>(canvas_.get()));
    toolkit_ = std::make_unique<XSheetToolkit>(canvas_.get());
    toolkit_->set_window(this);
    set_controller(toolkit_.get());
    canvas_->set_event_handler(toolkit_.get());
    toolkit_->select_default_tool();
    show_header_area(false);
    if (area != nullptr && frame_->frame() != nullptr) {
        // The connection is kept so the destructor can cut it. The signal tells of any child
        // window in the area, hence the comparison with this one.
        activation_ = QObject::connect(area, &QMdiArea::subWindowActivated, frame_->frame(),
                                       [this](QMdiSubWindow* w) {
                                           if (w == frame_->frame()) window_activated();
                                       });
    }
    // Last, because it works on a window whose frame and controls must already be in place.
    restore_layout(*this);
}

XSheetWindow_WIN32::~XSheetWindow_WIN32() {
    // Cut first, so that activation changes during teardown cannot call into a window that is half
    // gone.
    QObject::disconnect(activation_);
    detach_sheet();
    canvas_->drop_target().register_with(nullptr);
    // The canvas and the base hold raw pointers to the toolkit, and both are cleared before it is
    // destroyed.
    canvas_->set_event_handler(nullptr);
    set_controller(nullptr);
    toolkit_.reset();
    canvas_->set_cell_editor(nullptr);
    save_layout();  // while the frame still shows
    canvas_->set_window(nullptr);
    // The frame's platform window goes with it.
    set_platform_window(nullptr);
    // The frame goes before the canvas, because its destructor still detaches the canvas view from
    // that canvas.
    frame_.reset();
    canvas_.reset();
}

void XSheetWindow_WIN32::attach_sheet(XSheet* sheet) {
    XSheetWindow::attach_sheet(sheet);
    // The drop target is registered with the canvas view, and the destructor takes this back by
    // registering null.
    canvas_->drop_target().register_with(frame_->canvas_view());
    show_header_texts();
}

void XSheetWindow_WIN32::show_length_text(const QORString& text) {
    length_text_ = text;
    MFCXSheetHeader* form = frame_ != nullptr ? frame_->header() : nullptr;
    if (form == nullptr) return;
    // The form's field takes the full frame count, while the formatted and possibly trimmed text
    // is only kept in length_text_.
    form->length = xsheet() != nullptr ? xsheet()->frame_count() : 0;
    form->set_editable(xsheet() != nullptr && !xsheet()->read_only());
    form->update_data(false);
}

void XSheetWindow_WIN32::show_frame_number(int frame) {
    frame_number_ = frame;
    MFCXSheetHeader* form = frame_ != nullptr ? frame_->header() : nullptr;
    if (form == nullptr) return;
    form->frame = frame;
    form->update_data(false);
}

void XSheetWindow_WIN32::show_header_texts() {
    MFCXSheetHeader* form = frame_ != nullptr ? frame_->header() : nullptr;
    CoverSheet* cover = inq_cover_sheet();
    // Without a cover sheet the form keeps the texts it has.
    if (form == nullptr || cover == nullptr) return;
    auto item = [cover](int i) { return QString::fromUtf8(cover->text(i).c_str()); };
    form->production = item(1);
    form->sequence = item(2);
    form->scene = item(3);
    form->animator = item(6);
    form->synopsis = item(17);
    form->instructions = item(16);
    // As in the MFC call of that name, false copies the fields out to the controls; the
    // assignments above would not show without it.
    form->update_data(false);
}

XSheetDropTarget* XSheetWindow_WIN32::drop_target() const { return &canvas_->drop_target(); }

void XSheetWindow_WIN32::sheet_resized() {
    // The scroller is told first, so the redraw uses scroll ranges that match the new size.
    if (scroller_ != nullptr) scroller_->canvas_resized();
    canvas_->damage();
}

void XSheetWindow_WIN32::show_header_area(bool on) { frame_->show_header(on); }

void XSheetWindow_WIN32::to_front() {
    QMdiSubWindow* child = frame_->frame();
    if (child == nullptr) return;
    // A minimised child is restored before it is raised. Making it the active one then brings
    // window_activated through the signal connected in the constructor.
    child->showNormal();
    child->raise();
    if (QMdiArea* area = child->mdiArea()) area->setActiveSubWindow(child);
}

bool XSheetWindow_WIN32::print() {
    if (root_view() == nullptr) return false;
    QPrinter printer(QPrinter::HighResolution);
    // The stored page setup is applied before the dialog runs, so the dialog starts from it.
    if (auto* app = dynamic_cast<KaldraApp*>(QORApp_PBC::instance())) apply_page_setup(printer, app->printer_setup());
    // Cancelling the dialog gives false, the same answer as having no sheet view.
    if (!print_job_service().run_print_dialog(printer)) return false;
    return print_sheet(*root_view(), printer);
}
