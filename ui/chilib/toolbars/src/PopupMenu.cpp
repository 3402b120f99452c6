/*
 * Builds a QMenu from a table of records and runs it as a pop-up. The base class walks the table
 * and the derived class appends the items, storing each id as the action's data; later changes and
 * the picked result go through that id. Items exist only after create, and track calls prepare
 * before showing the menu and done after a pick.
 */
#include "PopupMenu.h"

#include <QAction>
#include <QWidget>

#include <utility>
#include <vector>

PopupMenu_PBC::~PopupMenu_PBC() = default;

void PopupMenu_PBC::build(const PopupMenuRecord* description) {
    if (description == nullptr) return;
    building_ = true;
    // The table carries no count, so it must end with a record whose kind is not 1 to 4.
    for (const PopupMenuRecord* r = description;; ++r) {
        if (r->kind == 1) {
            add_item(r->text, r->id);
        } else if (r->kind == 2) {
            add_item_2(r->text, r->id);
        } else if (r->kind == 3) {
            add_item_3(r->text, r->id, r->extra);
        } else if (r->kind == 4) {
            add_separator();
        } else {
            break;
        }
    }
    building_ = false;
}

// The defaults report that no item was changed.
bool PopupMenu_PBC::enable_item(int, bool) { return false; }
bool PopupMenu_PBC::check_item(int, bool) { return false; }
bool PopupMenu_PBC::set_item_text(int, const char*) { return false; }

PopupMenu::~PopupMenu() { delete menu_.data(); }

// The position is ignored and the item goes to the end; a null text becomes an empty one.
void PopupMenu::insert_item(const char* text, int id, int) {
    if (menu_.isNull()) return;
    QAction* action = menu_->addAction(QString::fromUtf8(text != nullptr ? text : ""));
    action->setData(id);
}

void PopupMenu::insert_item_2(const char* text, int id, int position) { insert_item(text, id, position); }

void PopupMenu::insert_item_3(const char* text, int id, int, int position) { insert_item(text, id, position); }

void PopupMenu::insert_separator(int) {
    if (!menu_.isNull()) menu_->addSeparator();
}

// Calling it again throws the old menu away with its items, so action pointers from before become
// invalid.
bool PopupMenu::create() {
    delete menu_.data();
    menu_ = new QMenu;
    build(owner());
    return true;
}

QAction* PopupMenu::action_for(int id) const {
    if (menu_.isNull()) return nullptr;
    for (QAction* action : menu_->actions()) {
        // A separator has no data, which reads as 0, so without the first test it would match id
        // 0. Of several items with one id, the first wins.
        if (!action->isSeparator() && action->data().toInt() == id) return action;
    }
    return nullptr;
}

bool PopupMenu::enable_item(int id, bool enabled) {
    QAction* action = action_for(id);
    if (action != nullptr) action->setEnabled(enabled);
    return action != nullptr;
}

bool PopupMenu::set_item_text(int id, const char* text) {
    QAction* action = action_for(id);
    if (action != nullptr) action->setText(QString::fromUtf8(text != nullptr ? text : ""));
    return action != nullptr;
}

// Gives 0 when the menu is not shown, nothing is picked or done is empty; otherwise it gives
// done's own result, which may also be 0.
int PopupMenu::track(QWidget* window, int x, int y, void* context, const Prepare& prepare, const Done& done) {
    if (window == nullptr || !prepare || menu_.isNull()) return 0;
    if (!prepare(this, context)) return 0;
    // Picking a checkable action toggles it; the item's state is what it showed.
    std::vector<std::pair<QPointer<QAction>, bool>> shown;
    // Recorded after prepare, so check marks set there are the ones kept.
    for (QAction* action : menu_->actions()) {
        if (action->isCheckable()) shown.emplace_back(action, action->isChecked());
    }
    QAction* picked = menu_->exec(QPoint(x, y));
    // exec runs an event loop, in which the menu itself may be deleted.
    if (picked == nullptr || menu_.isNull()) return 0;
    const int id = picked->data().toInt();
    // Stays false for an item that is not checkable.
    bool checked = false;
    for (auto& [action, state] : shown) {
        if (action.isNull()) continue;
        action->setChecked(state);
        if (action == picked) checked = state;
    }
    return done ? done(id, checked, this, context) : 0;
}
