/*
 * Ties a palette to a controller, a frame holding the form and its swatch canvas, and the main MDI
 * area. Two file-level slots hold the current window and the current model: construction sets the
 * model at once, while activate() sets both and makes the controller current. raise() ends in
 * activate(), and hide() ends in deactivate() but keeps the window for a later raise().
 */
#include "PaletteWindow.h"

#include <QMdiArea>

#include "PalPalette.h"
#include "PaletteControllers.h"
#include "PaletteSwatchCanvas.h"
#include "PaletteWindowFrame.h"
#include "QORApp.h"
#include "QORFileReference.h"

namespace {

PaletteWindow*& current_window() {
    static PaletteWindow* w = nullptr;
    return w;
}

QORFileReference*& current_model_slot() {
    static QORFileReference* m = nullptr;
    return m;
}

}  // namespace

PaletteWindow* PaletteWindow::current() { return current_window(); }
QORFileReference* PaletteWindow::current_model() { return current_model_slot(); }

PaletteWindowBase::PaletteWindowBase(PalPalette* palette, QORFileReference* model)
    : model_(model), controller_(std::make_unique<PaletteWindowController>(palette)) {
    current_model_slot() = model;
}

PaletteWindowBase::~PaletteWindowBase() {
    // Another window may have put its own model in the slot since, and that one must stay.
    if (current_model_slot() == model_) current_model_slot() = nullptr;
}

PaletteWindow::PaletteWindow(PalPalette* palette, QORFileReference* model) : PaletteWindowBase(palette, model) {
    controller_->set_window(this);
    frame_ = new PaletteWindowFrame(this);
    frame_->setWindowTitle(QStringLiteral("Palette Window"));
    canvas_ = frame_->form()->canvas();
    controller_->bind(this, canvas_);
    controller_->set_attribute_view(frame_->form()->attribute_editor());
    frame_->fit_to_form();
    controller_->attach_canvas(1, 1);
    // Measures the controls as the reference layout. The form ignores the resizer until this has
    // run, so it has to come before the one-pixel resize below.
    frame_->form()->record_layout();
    controller_->show_palette(palette);
    const QORString name = model != nullptr ? model->lookup_attribute("Name") : QORString("");
    frame_->setWindowTitle(QStringLiteral("Palette from model '%1'").arg(QString::fromUtf8(name.c_str() ? name.c_str() : "")));
    canvas_->update();
    // One pixel wider and back, so that the layout runs once.
    frame_->resize(frame_->width() + 1, frame_->height());
    frame_->resize(frame_->width() - 1, frame_->height());
    if (QMdiArea* area = QORApp::main_mdi_area()) area->addSubWindow(frame_);
}

PaletteWindow::~PaletteWindow() {
    // The frame may already be gone, which leaves frame_ null. Otherwise it leaves its MDI area
    // before it is deleted.
    if (frame_ != nullptr) {
        if (frame_->mdiArea() != nullptr) frame_->mdiArea()->removeSubWindow(frame_);
        delete frame_.data();
    }
    canvas_ = nullptr;
    // Last: taking the frame out of its area may activate this window again.
    if (current_window() == this) current_window() = nullptr;
}

QString PaletteWindow::title() const { return frame_ != nullptr ? frame_->windowTitle() : QString(); }

void PaletteWindow::update() {
    controller_->refresh();
}

void PaletteWindow::activate() {
    current_model_slot() = model_;
    current_window() = this;
    PaletteEditController::make_current(controller_.get());
    controller_->activate();
    active_ = true;
}

void PaletteWindow::deactivate() {
    controller_->deactivate();
    active_ = false;
}

void PaletteWindow::begin_close() {
    // The form's name_edited() drops its edit when the owner reports that it is closing, so a
    // focus loss during closing does not rename the palette.
    closing_ = true;
    controller_->set_closing(true);
}

bool PaletteWindow::raise() {
    if (frame_ == nullptr) return false;
    if (frame_->isMinimized()) frame_->showNormal();
    frame_->show();
    frame_->raise();
    if (QMdiArea* area = frame_->mdiArea()) area->setActiveSubWindow(frame_);
    activate();
    // The first raise does one extra refresh, after the frame is shown and the controller active.
    if (!shown_once_) {
        shown_once_ = true;
        controller_->refresh();
    }
    return frame_->isVisible();
}

void PaletteWindow::hide() {
    if (frame_ != nullptr) frame_->hide();
    deactivate();
}

bool PaletteWindow::key_down(int code, int flags) {
    // The low four flag bits are the modifiers as the frame packs them, so a modified Delete
    // returns false and the frame handles it as an ordinary key.
    if ((code == 60 || code == 61) && (flags & 0xf) == 0) {
        controller_->clear_selection();
        return true;
    }
    return false;
}
