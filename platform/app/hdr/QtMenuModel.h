// The menu model on a QMenuBar: each item is a QAction whose data is its
// command identifier.
#pragma once
#include <functional>

#include "MenuModel.h"

class QAction;
class QMenu;
class QMenuBar;

class QtMenuModel : public MenuModel {
public:
    explicit QtMenuModel(QMenuBar* bar) : bar_(bar) {}
    // Told of every item this model inserts (to connect it).
    void set_on_insert(std::function<void(QAction*)> fn) { on_insert_ = std::move(fn); }
    int menu_count() const override;
    std::string menu_title(int menu) const override;
    int item_count(int menu) const override;
    int item_id(int menu, int pos) const override;
    std::string item_text(int menu, int pos) const override;
    bool insert_item(int menu, int pos, int id, const std::string& text, bool separator) override;
    void truncate(int menu, int pos) override;
    bool remove_item(int id) override;
    bool rename_item(int id, const std::string& text) override;
    void set_enabled(int id, bool enabled) override;
    bool is_enabled(int id) const override;
    void set_checked(int id, bool checked) override;

    QMenu* menu(int index) const;
    // The first item with the identifier, in any menu or submenu; null when none.
    QAction* find(int id) const;

private:
    QMenuBar* bar_;
    std::function<void(QAction*)> on_insert_;
};
