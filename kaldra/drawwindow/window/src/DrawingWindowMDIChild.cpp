#include "DrawingWindowMDIChild.h"

#include <QEvent>
#include <QVBoxLayout>

#include "CanvasHostWidget.h"
#include "DrawingWindow.h"
#include "DrawingWindowDialogBar.h"
#include "DWCanvas.h"
#include "DWGlyphToolkit.h"
#include "QORMessage.h"

namespace {
constexpr int kCut = 57635, kCopy = 57634, kPaste = 57637, kDelete = 51002;
}  // namespace

class DrawingWindowMDIChild::ResizeWatch : public QObject {
public:
    ResizeWatch(DrawingWindowMDIChild* child, QObject* parent) : QObject(parent), child_(child) {}
    // Filters see the resize before the pane hands its new size to the
    // canvas: the window is told once the event is through.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Resize)
            QMetaObject::invokeMethod(this, [this] {
                if (child_->window_) child_->window_->frame_resized();
            }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, e);
    }

private:
    DrawingWindowMDIChild* child_;
};

DrawingWindowMDIChild::DrawingWindowMDIChild(QMdiArea* area, DrawingWindow* window)
    : MDIChildWindow(area), window_(window) {}

DrawingWindowMDIChild::~DrawingWindowMDIChild() {
    // The base deletes the frame after this part is gone.
    QObject::disconnect(frame_destroyed_);
    // The canvas view leaves its canvas before the widgets go.
    if (canvas_view_ != nullptr) canvas_view_->set_graphic_canvas(nullptr);
}

bool DrawingWindowMDIChild::create_client() {
    create_status_bar(nullptr, 0);
    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    canvas_view_ = new CanvasHostWidget;
    canvas_view_->setObjectName(QStringLiteral("pane_59648"));
    bar_ = new DrawingWindowDialogBar(window_);
    layout->addWidget(canvas_view_, 1);
    layout->addWidget(bar_, 0);
    set_view(client);
    if (frame() != nullptr) frame_destroyed_ = QObject::connect(frame(), &QObject::destroyed, [this] { PostNcDestroy(); });
    if (window_ && window_->dw_canvas()) canvas_view_->set_graphic_canvas(window_->dw_canvas());
    canvas_view_->installEventFilter(new ResizeWatch(this, canvas_view_));
    return canvas_view_ != nullptr;
}

void DrawingWindowMDIChild::PostNcDestroy() {
    if (window_) window_->frame_gone();
}

int DrawingWindowMDIChild::toolkit_code(int command_id) {
    switch (command_id) {
    case kCut: return 14;
    case kCopy: return 15;
    case kPaste: return 16;
    case kDelete: return 42;
    default: return -1;
    }
}

bool DrawingWindowMDIChild::command_hook(int command_id, int) {
    // The toolkit's tool buttons choose their tools; its other buttons (enter
    // the selected glyph's toolkit, back to the standard one) are its glyph actions.
    for (const DWGlyphToolkit::Entry& e : DWGlyphToolkit::kTable) {
        if (e.button != command_id || window_ == nullptr) continue;
        if (e.tool) return window_->select_toolkit_tool(e.code);
        if (window_->toolkit() == nullptr) return false;
        return window_->toolkit()->do_glyph_action(e.code);
    }
    const int code = toolkit_code(command_id);
    if (code < 0 || !window_) return false;
    window_->toolkit_command(code);
    return true;
}
