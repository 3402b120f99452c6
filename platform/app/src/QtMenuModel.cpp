/*
 * Presents a Qt menu bar as numbered menus and items, and lets callers change items by position or
 * by id. Position calls go through menu(), which turns a bad index into null. Id calls go through
 * find(), a depth-first walk that takes the first match. Ids live in each QAction's data, so
 * actions put in by other code take part too if they carry data. Nothing is cached: each call
 * reads the bar again, so positions shift after an insert or removal.
 */
#include "QtMenuModel.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

QAction* find_in(QMenu* menu, int id) {
    for (QAction* a : menu->actions()) {
        // An action that opens a submenu is only descended into, so an id stored on it is not
        // matched.
        if (a->menu()) {
            if (QAction* found = find_in(a->menu(), id)) return found;
        } else if (a->data().isValid() && a->data().toInt() == id) {
            return a;
        }
    }
    return nullptr;
}

}  // namespace

QMenu* QtMenuModel::menu(int index) const {
    const QList<QAction*> tops = bar_->actions();
    if (index < 0 || index >= tops.size()) return nullptr;
    // Null as well for a top-level action that has no menu, though menu_count() counts it.
    return tops[index]->menu();
}

int QtMenuModel::menu_count() const { return static_cast<int>(bar_->actions().size()); }

std::string QtMenuModel::menu_title(int m) const {
    QMenu* menu = this->menu(m);
    return menu ? menu->title().toStdString() : std::string();
}

int QtMenuModel::item_count(int m) const {
    QMenu* menu = this->menu(m);
    return menu ? static_cast<int>(menu->actions().size()) : 0;
}

int QtMenuModel::item_id(int m, int pos) const {
    QMenu* menu = this->menu(m);
    if (!menu || pos < 0 || pos >= menu->actions().size()) return -1;
    QAction* a = menu->actions()[pos];
    // Zero means the item exists but carries no id; -1 means there is no such position.
    return a->data().isValid() ? a->data().toInt() : 0;
}

std::string QtMenuModel::item_text(int m, int pos) const {
    QMenu* menu = this->menu(m);
    if (!menu || pos < 0 || pos >= menu->actions().size()) return {};
    return menu->actions()[pos]->text().toStdString();
}

bool QtMenuModel::insert_item(int m, int pos, int id, const std::string& text, bool separator) {
    QMenu* menu = this->menu(m);
    if (!menu) return false;
    const QList<QAction*> actions = menu->actions();
    // A null action makes insertAction append, so a position of -1 or past the end adds the item
    // last.
    QAction* before = pos >= 0 && pos < actions.size() ? actions[pos] : nullptr;
    // The menu as parent both owns the action and marks it as one that truncate() may delete.
    auto* a = new QAction(QString::fromStdString(text), menu);
    a->setSeparator(separator);
    a->setData(id);
    menu->insertAction(before, a);
    if (on_insert_ && !separator) on_insert_(a);
    return true;
}

void QtMenuModel::truncate(int m, int pos) {
    QMenu* menu = this->menu(m);
    if (!menu) return;
    // The loop works on a copy of the list, as removing actions changes the menu's own. With three
    // items and pos 1, entries 1 and 2 go; a negative pos empties the menu.
    const QList<QAction*> actions = menu->actions();
    for (qsizetype i = pos < 0 ? 0 : pos; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        if (actions[i]->parent() == menu) delete actions[i];  // ours; a submenu's action is its menu's
    }
}

QAction* QtMenuModel::find(int id) const {
    for (QAction* top : bar_->actions()) {
        if (top->menu()) {
            if (QAction* a = find_in(top->menu(), id)) return a;
        }
    }
    return nullptr;
}

bool QtMenuModel::remove_item(int id) {
    QAction* a = find(id);
    if (!a) return false;
    delete a;  // leaves every menu that shows it
    return true;
}

bool QtMenuModel::rename_item(int id, const std::string& text) {
    QAction* a = find(id);
    if (a) a->setText(QString::fromStdString(text));
    return a != nullptr;
}

void QtMenuModel::set_enabled(int id, bool on) {
    if (QAction* a = find(id)) a->setEnabled(on);
}

bool QtMenuModel::is_enabled(int id) const {
    QAction* a = find(id);
    return a && a->isEnabled();
}

void QtMenuModel::set_checked(int id, bool on) {
    if (QAction* a = find(id)) {
        // Qt shows a tick only on a checkable action. The action stays checkable after it is
        // unticked.
        a->setCheckable(true);
        a->setChecked(on);
    }
}
