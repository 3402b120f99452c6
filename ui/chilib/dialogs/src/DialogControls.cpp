/*
 * Gives edit fields their own handling of Enter, Tab and Escape through an event filter, and wraps
 * common widget calls so that a null widget is ignored. The filter first claims its keys from
 * shortcuts, then acts on the key press that follows: it moves the focus, closes the parent or
 * makes the field report. A dynamic property on the field records that it is filtered and in which
 * variant, so installing and querying need no list of filters.
 */
#include "DialogControls.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include "DialogTemplate.h"

namespace {

// Its presence means filtered; its value is enter_commits.
constexpr const char* kFilterProperty = "kaldraKeyFilter";

// Visibility is judged relative to the dialog, so a field hidden on its own is skipped even when
// the dialog itself is not on screen.
bool can_take_tab_focus(const QWidget* w, const QWidget* dialog) {
    return w != dialog && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(dialog) &&
           dialog->isAncestorOf(w);
}

// The next (or previous) tab stop of the dialog after the control, wrapping
// round as the dialog manager does; null when there is no other.
QWidget* next_tab_item(QWidget* dialog, QWidget* control, bool backwards) {
    QWidget* w = control;
    // The focus chain is a ring that also runs through widgets outside the dialog. The walk ends
    // on coming back to the control; the bound stops it if that never happens.
    for (int guard = 0; guard < 10000; ++guard) {
        w = backwards ? w->previousInFocusChain() : w->nextInFocusChain();
        if (!w || w == control) return nullptr;
        if (can_take_tab_focus(w, dialog)) return w;
    }
    return nullptr;
}

class KeyFilter : public QObject {
public:
    KeyFilter(QWidget* control, bool enter_commits) : QObject(control), enter_commits_(enter_commits) {}
    bool enter_commits() const { return enter_commits_; }

    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* control = qobject_cast<QWidget*>(watched);
        if (!control) return false;
        // Qt asks with this event before it tries shortcuts; accepting it makes the key arrive as
        // an ordinary key press, handled below.
        if (e->type() == QEvent::ShortcutOverride) {
            // The field takes these keys before any shortcut or default button.
            if (handles(static_cast<QKeyEvent*>(e))) {
                e->accept();
                return true;
            }
            return false;
        }
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // The direct parent, not the top window: for a field on a page, Tab stays within the page
        // and Escape closes the page.
        QWidget* dialog = control->parentWidget();
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (enter_commits_) {
                // Losing the focus makes the field report its edit.
                control->clearFocus();
                // The key is then consumed, so it does not travel on to a QDialog and press its
                // default button.
                control->setFocus(Qt::OtherFocusReason);
                return true;
            }
            return move_focus(dialog, control, k->modifiers() & Qt::ShiftModifier);
        // Shift+Tab can arrive as Key_Tab with Shift or as Key_Backtab; both go backwards.
        case Qt::Key_Tab: return move_focus(dialog, control, k->modifiers() & Qt::ShiftModifier);
        case Qt::Key_Backtab: return move_focus(dialog, control, true);
        case Qt::Key_Escape:
            if (!dialog) return false;
            dialog->close();
            return true;
        default: return false;
        }
    }

private:
    static bool handles(const QKeyEvent* k) {
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape: return true;
        default: return false;
        }
    }
    static bool move_focus(QWidget* dialog, QWidget* control, bool backwards) {
        if (!dialog) return false;
        QWidget* next = next_tab_item(dialog, control, backwards);
        // With no other tab stop the key is not consumed and gets its usual handling.
        if (!next) return false;
        next->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    bool enter_commits_;
};

}  // namespace

bool subclass_dialog_control(QWidget* control, bool enter_commits) {
    if (!control) return false;
    // Tests for presence, not truth: a stored false is still a valid value. Without this check a
    // second filter would act on the same keys.
    if (control->property(kFilterProperty).isValid()) return true;
    // The control is the filter's parent and deletes it, so nobody else has to keep the pointer.
    auto* filter = new KeyFilter(control, enter_commits);
    control->installEventFilter(filter);
    control->setProperty(kFilterProperty, enter_commits);
    return true;
}

bool subclass_dialog_control(const RealisedDialog& dialog, int id, bool enter_commits) {
    return subclass_dialog_control(dialog.item(id), enter_commits);
}

bool dialog_control_filtered(const QWidget* control, bool* enter_commits) {
    if (!control) return false;
    const QVariant v = control->property(kFilterProperty);
    if (!v.isValid()) return false;
    if (enter_commits) *enter_commits = v.toBool();
    return true;
}

void set_window_text(QWidget* w, const QString& text) {
    if (!w) return;
    // QAbstractButton covers push buttons, tick boxes and radio buttons alike; a widget that
    // matches no cast gets a window title.
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else
        w->setWindowTitle(text);
}

void hide_window(QWidget* w) {
    if (w) w->hide();
}
void show_window(QWidget* w) {
    if (w) w->show();
}
void disable_window(QWidget* w) {
    if (w) w->setEnabled(false);
}
void enable_window(QWidget* w) {
    if (w) w->setEnabled(true);
}
