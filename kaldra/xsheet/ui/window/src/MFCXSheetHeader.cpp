/*
 * Shows a sheet's frame, length and cover texts in a form of titled boxes and passes on what the
 * user types when a field loses the focus. The members hold the values and update_data copies them
 * to or from the controls. The event filter picks the handler for the field just left: the frame
 * and the length go to the owning window, the production text to its cover sheet. Input that
 * cannot be read, or a length that is refused, is overwritten from the members.
 */
#include "MFCXSheetHeader.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <cmath>

#include "CoverSheet.h"
#include "DialogControls.h"
#include "KeyCell.h"
#include "XSheetWindow.h"

namespace {

// The control over its titled box in one cell of the grid; the control stays
// the form's own child, so that Tab and Enter move among the form's fields.
void boxed(QGridLayout* grid, const char* title, QWidget* control, int row, int column, int rows = 1) {
    auto* box = new QGroupBox(title);
    box->setMinimumHeight(control->sizeHint().height() + 22);
    grid->addWidget(box, row, column, rows, 1);
    auto* inner = new QVBoxLayout;
    // The larger top margin keeps the control clear of the group box's title.
    inner->setContentsMargins(8, 20, 8, 6);
    inner->addWidget(control);
    grid->addLayout(inner, row, column, rows, 1);
}

QLineEdit* line(int id, bool editable) {
    auto* e = new QLineEdit;
    // The decimal id as object name is the key by which edit() finds the control again.
    e->setObjectName(QString::number(id));
    e->setEnabled(editable);
    return e;
}

// A typed number: finite and within the sheet's range, else none.
bool read_number(const QString& text, double& out) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > kMaxSheetFrames) return false;
    out = v;
    return true;
}

}  // namespace

MFCXSheetHeader::MFCXSheetHeader(QWidget* parent) : QWidget(parent) {
    setObjectName("307");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    boxed(grid, "Frame", line(kFrame, true), 0, 0);
    boxed(grid, "Production", line(kProduction, true), 0, 1);
    boxed(grid, "Sequence", line(kSequence, false), 0, 2);
    boxed(grid, "Length", line(kLength, true), 1, 0);
    boxed(grid, "Scene", line(kScene, false), 1, 1);
    boxed(grid, "Animator", line(kAnimator, false), 1, 2);
    auto* synopsis_area = new QPlainTextEdit;
    synopsis_area->setObjectName(QString::number(kSynopsis));
    synopsis_area->setEnabled(false);
    auto* instructions_area = new QPlainTextEdit;
    instructions_area->setObjectName(QString::number(kInstructions));
    instructions_area->setReadOnly(true);
    instructions_area->setEnabled(false);
    boxed(grid, "Scene Synopsis", synopsis_area, 0, 3, 2);
    boxed(grid, "Special Instructions", instructions_area, 0, 4, 2);
    for (int id : {kFrame, kLength, kProduction}) {
        // Return and Tab move on, which ends the box's edit.
        subclass_dialog_control(edit(id), false);
        // The filter is how this form learns that one of these three fields was left.
        edit(id)->installEventFilter(this);
    }
    update_data(false);
}

QLineEdit* MFCXSheetHeader::edit(int id) const { return findChild<QLineEdit*>(QString::number(id)); }
QPlainTextEdit* MFCXSheetHeader::area(int id) const { return findChild<QPlainTextEdit*>(QString::number(id)); }

bool MFCXSheetHeader::update_data(bool save) {
    if (save) {
        // Both numbers go through locals, so they are stored together or not at all: "12" with a
        // length of "abc" leaves frame and length as they were and returns false. A frame of
        // "12.7" is stored as 12, while the length keeps its fraction.
        double f = frame, l = length;
        const bool ok = read_number(edit(kFrame)->text(), f) && read_number(edit(kLength)->text(), l);
        if (ok) {
            frame = static_cast<int>(f);
            length = l;
        }
        // Taken even when a number fails, which lets production_left ignore the result.
        production = edit(kProduction)->text();
        return ok;
    }
    edit(kFrame)->setText(QString::number(frame));
    edit(kLength)->setText(QString::number(length));
    edit(kProduction)->setText(production);
    edit(kSequence)->setText(sequence);
    edit(kScene)->setText(scene);
    edit(kAnimator)->setText(animator);
    area(kSynopsis)->setPlainText(synopsis);
    area(kInstructions)->setPlainText(instructions);
    return true;
}

// The frame field is left alone, since it only moves to a frame and does not edit the sheet.
void MFCXSheetHeader::set_editable(bool on) {
    edit(kLength)->setEnabled(on);
    edit(kProduction)->setEnabled(on);
}

bool MFCXSheetHeader::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == edit(kFrame)) frame_left();
        else if (watched == edit(kLength)) length_left();
        else if (watched == edit(kProduction)) production_left();
    }
    // The event is passed on, so the field still does its own focus-out work.
    return QWidget::eventFilter(watched, event);
}

// Reading takes in the whole form, so an unreadable length also stops the move to the frame, and
// both fields then show their stored values again.
void MFCXSheetHeader::frame_left() {
    if (!update_data(true)) {
        update_data(false);
        return;
    }
    if (owner != nullptr) owner->go_to_frame(frame);
}

void MFCXSheetHeader::length_left() {
    // update_data overwrites the member before the window has agreed, so the old value is kept for
    // going back: 120 changed to 96 and refused becomes 120 again.
    const double old = length;
    // A length that is no number, or one the window refuses, shows the old one again.
    const bool read = update_data(true);
    // Leaving the field unchanged must not ask the window for a length change.
    if (read && length == old) return;
    if (!read || owner == nullptr || !owner->set_length(static_cast<int>(length))) {
        length = old;
        update_data(false);
    }
}

void MFCXSheetHeader::production_left() {
    update_data(true);
    CoverSheet* cover = owner != nullptr ? owner->inq_cover_sheet() : nullptr;
    // Text in a disabled production field is not written to the cover sheet.
    if (cover == nullptr || !edit(kProduction)->isEnabled()) return;
    const QORString text(production.toUtf8().constData());
    // Passing through the field without changing it leaves the cover sheet untouched.
    if (cover->text(1) == text) return;
    // The cover-sheet window, when one is open, shows it through its own set_text.
    cover->set_text(text, 1);
}
