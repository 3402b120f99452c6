/*
 * A tab widget that reports page changes to activated_, except those made through its quiet
 * methods. Each change arrives by currentChanged, and a non-zero quiet_ stops it there. Page keys
 * caught in event() change the page in the ordinary way, so they are reported.
 */
#include "PropertySheetWidget.h"

#include <QKeyEvent>

PropertySheetWidget::PropertySheetWidget(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (quiet_ == 0 && activated_ && index >= 0) activated_(widget(index), index);
    });
}

void PropertySheetWidget::set_current_quietly(QWidget* page) {
    // A count, not a flag: quiet calls may nest, and reports resume when the outermost ends.
    ++quiet_;
    setCurrentWidget(page);
    --quiet_;
}

int PropertySheetWidget::insert_quietly(int index, QWidget* page, const QString& title) {
    ++quiet_;
    // The first tab added to an empty widget becomes current, which would otherwise be reported.
    const int at = insertTab(index, page, title);
    --quiet_;
    return at;
}

void PropertySheetWidget::remove_quietly(QWidget* page) {
    ++quiet_;
    const int at = indexOf(page);
    if (at >= 0) removeTab(at);
    --quiet_;
}

bool PropertySheetWidget::switch_page_key(int key, Qt::KeyboardModifiers mods) {
    if (!(mods & Qt::ControlModifier) || count() < 2) return false;
    int step = 0;
    if (key == Qt::Key_PageDown || (key == Qt::Key_Tab && !(mods & Qt::ShiftModifier))) step = 1;
    if (key == Qt::Key_PageUp || key == Qt::Key_Backtab || (key == Qt::Key_Tab && (mods & Qt::ShiftModifier))) step = -1;
    if (step == 0) return false;
    // Adding count() keeps the sum from going negative: of 3 pages, back from 0 gives (0 - 1 + 3)
    // % 3 = 2.
    setCurrentIndex((currentIndex() + step + count()) % count());
    return true;
}

bool PropertySheetWidget::event(QEvent* e) {
    // Before focus handling takes Tab for itself.
    if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (e->type() == QEvent::KeyPress && switch_page_key(k->key(), k->modifiers())) return true;
        if (e->type() == QEvent::ShortcutOverride && (k->modifiers() & Qt::ControlModifier) &&
            (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_PageUp ||
             k->key() == Qt::Key_PageDown)) {
            // Accepting claims the key from shortcuts, so that it arrives as a KeyPress.
            e->accept();
            return true;
        }
    }
    return QTabWidget::event(e);
}
