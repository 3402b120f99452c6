/*
 * Hosts panels built from a layout in an MDI child frame, whose inner view holds the controls.
 * Attaching a panel measures its resizer at the layout's initial size and hands it to the view,
 * which takes the reference size as its minimum; then the frame grows to fit. From there each
 * resize of the view runs the resizer. Closing the frame asks the attached peers first and
 * detaches them only if none refuses.
 */
#include "PanelFormWindow.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "ControlResizer.h"
#include "PanelClient.h"
#include "PanelLayout.h"
#include "QtLayoutRealiser.h"
#include "QtWindowPrimitives.h"
#include "WindowLayoutManager.h"

void PanelFormView::set_resizer(ControlResizer* resizer) {
    resizer_ = resizer;
    // The panel's reference size is the least the form may have.
    if (resizer_) setMinimumSize(resizer_->reference_width(), resizer_->reference_height());
    else setMinimumSize(0, 0);
}

void PanelFormView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (resizer_) resizer_->apply();
}

class PanelFormWindow::Frame : public QMdiSubWindow {
public:
    explicit Frame(PanelFormWindow* owner) : owner_(owner) {}

protected:
    void closeEvent(QCloseEvent* e) override {
        if (owner_->close_allowed()) {
            owner_->detach_all();
            e->accept();
        } else {
            e->ignore();
        }
    }

private:
    PanelFormWindow* owner_;
};

PanelFormWindow::PanelFormWindow(QMdiArea* area) {
    auto* frame = new Frame(this);
    // A close only hides the frame, so it can be shown again and the destructor still has it to
    // delete.
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    frame->setWindowTitle(kDefaultTitle);
    form_ = new PanelFormView;
    frame->setWidget(form_);
    if (area) area->addSubWindow(frame);
    frame->setGeometry(0, 0, 100, 100);
    frame->hide();
    frame_ = frame;
    platform_ = std::make_unique<QtWindowPrimitives>(frame);
    set_platform_window(platform_.get());
}

PanelFormWindow::~PanelFormWindow() {
    detach_all();
    set_platform_window(nullptr);
    delete frame_.data();
}

std::unique_ptr<PanelRealiser> PanelFormWindow::make_realiser() {
    return std::make_unique<QtLayoutRealiser>(this, form_);
}

void PanelFormWindow::panel_attached(PanelPeer* peer) {
    ControlResizer* r = peer->resizer();
    if (r == nullptr) return;
    const Vector2 size = peer->layout() ? peer->layout()->initial_size() : Vector2{0, 0};
    r->measure_with_size(static_cast<int>(size.x), static_cast<int>(size.y));
    form_->set_resizer(r);
    fit();
}

void PanelFormWindow::detach_panel(PanelClient* client, bool keep_window) {
    // The view must drop this resizer before the base class detaches the peer it came from, or a
    // later resize would run it. Another panel's resizer stays in use.
    if (client && client->peer() && client->peer()->resizer() == form_->resizer()) form_->set_resizer(nullptr);
    PanelHostWindow::detach_panel(client, keep_window);
}

void PanelFormWindow::fit() {
    if (!frame_) return;
    // Each dimension takes the larger value, so fitting never shrinks: a 400 by 90 frame with a
    // least size of 310 by 170 becomes 400 by 170.
    const QSize least = frame_->minimumSizeHint().expandedTo(frame_->minimumSize());
    frame_->resize(frame_->size().expandedTo(least));
}

bool PanelFormWindow::close_allowed() {
    // The first refusal ends the asking, so clients after it are not asked.
    for (int i = 0; i < peer_count(); ++i)
        if (!peer_at(i)->may_close()) return false;
    return true;
}

void PanelFormWindow::detach_all() {
    // Detaching shortens the list, so the next peer is again at 0.
    while (peer_count() > 0) {
        PanelClient* client = peer_at(0)->client();
        if (client == nullptr) break;
        detach_panel(client, false);
    }
}

bool PanelFormWindow::close() { return frame_ && frame_->close(); }

void PanelFormWindow::join_window_layouts() {
    // A title the caller has already set is kept; only the default one gives way to the layout's
    // name.
    if (title() == QORString(kDefaultTitle)) set_title(layout_name());
    restore_layout(*this);
}

void PanelFormWindow::leave_window_layouts() { forget_layout(*this); }

PanelFormWindow* make_panel_window(QMdiArea* area) { return new PanelFormWindow(area); }
