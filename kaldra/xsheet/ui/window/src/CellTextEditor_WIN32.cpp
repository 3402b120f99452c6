/*
 * Lays a one-line Qt edit box over a cell of the sheet's canvas and turns its keys into finish and
 * stop calls on the owning editor. The box is made when first needed, as a child of the canvas's
 * host widget, and is then hidden between edits and reused. An edit places, fills and focuses it;
 * hiding it hands the focus back to the host.
 */
#include "CellTextEditor_WIN32.h"

#include <QKeyEvent>
#include <algorithm>

#include "CanvasHostWidget.h"
#include "WindowGraphicCanvas.h"
#include "XSheetTextStyle.h"

XSheetCellEdit::XSheetCellEdit(CellTextEditor_WIN32* owner, QWidget* parent) : QLineEdit(parent), owner_(owner) {
    setObjectName("XSheetCellEdit");
    setMaxLength(kMaxCharacters);
    setFrame(true);
}

bool XSheetCellEdit::event(QEvent* e) {
    // Tab and Shift+Tab would move the focus before keyPressEvent sees them.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
        case Qt::Key_Tab:
            owner_->finish((k->modifiers() & Qt::ShiftModifier) ? CellTextEditor::kShiftTab : CellTextEditor::kTab);
            // True marks the key as handled, so neither the line edit nor Qt's focus movement sees
            // it.
            return true;
        case Qt::Key_Backtab: owner_->finish(CellTextEditor::kShiftTab); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: owner_->finish(CellTextEditor::kEnter); return true;
        case Qt::Key_Escape: owner_->stop(CellTextEditor::kNone); return true;
        case Qt::Key_Up:
        case Qt::Key_Down: return true;  // acted on when released
        default: break;
        }
    }
    return QLineEdit::event(e);
}

void XSheetCellEdit::keyReleaseEvent(QKeyEvent* e) {
    // A key held down can send auto-repeat releases too; skipping them lets one press end the edit
    // once, at the real release.
    if (!e->isAutoRepeat() && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
        owner_->stop(e->key() == Qt::Key_Up ? CellTextEditor::kUp : CellTextEditor::kDown);
        return;
    }
    QLineEdit::keyReleaseEvent(e);
}

// The box holds a bare pointer to this editor, so it must not live on in the host widget after it.
CellTextEditor_WIN32::~CellTextEditor_WIN32() { delete box_.data(); }

XSheetCellEdit* CellTextEditor_WIN32::edit_box() {
    if (box_ != nullptr) return box_;
    CanvasHostWidget* host = canvas_ != nullptr ? canvas_->inq_cwnd() : nullptr;
    if (host == nullptr) return nullptr;
    box_ = new XSheetCellEdit(this, host);
    // Wholly left of and above the host's area (x from -200 to -100) until move_box gives it a
    // cell.
    box_->setGeometry(-200, -200, 100, 100);
    box_->hide();
    return box_;
}

void CellTextEditor_WIN32::move_box(const QORRectangle& r) {
    XSheetCellEdit* box = edit_box();
    if (box == nullptr) return;
    // Device y runs up from the bottom; the widget's runs down from the top.
    const QORRectangle d = canvas_->device_rect_from_world(r);
    const int h = box->parentWidget()->height();
    const int left = static_cast<int>(d.min_x()), right = static_cast<int>(d.max_x());
    // With a host 600 high, device y 500 to 520 becomes top 80 and bottom 100.
    const int top = h - static_cast<int>(d.max_y()), bottom = h - static_cast<int>(d.min_y());
    box->setGeometry(left, top, std::max(right - left, 1), std::max(bottom - top, 1));
}

void CellTextEditor_WIN32::start(const QORRectangle& r) {
    XSheetCellEdit* box = edit_box();
    show_at(r);
    if (box == nullptr) return;
    box->setText(text().c_str());
    // With everything selected, the first character typed replaces the old text.
    box->selectAll();
    box->show();
    box->raise();
    box->setFocus(Qt::OtherFocusReason);
}

void CellTextEditor_WIN32::set_font(const XSheetTextStyle& style) {
    if (XSheetCellEdit* box = edit_box()) box->setFont(style.font().qfont());
}

void CellTextEditor_WIN32::hide_box() {
    if (box_ == nullptr) return;
    box_->setGeometry(-100, 0, 80, 10);
    box_->hide();
    if (QWidget* host = box_->parentWidget()) host->setFocus(Qt::OtherFocusReason);
}

QORString CellTextEditor_WIN32::read_box() const {
    // Without a box nothing can have been typed, so the stored text stands.
    if (box_ == nullptr) return text();
    return QORString(box_->read_text().toUtf8().constData());
}
