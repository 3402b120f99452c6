// A menu bar in memory for tests.
#pragma once
#include <vector>

#include "MenuModel.h"

// Holds the bar as a vector of menus, each with a vector of items, so positions are plain indexes.
// Queries by position check their range and fall back to an empty text, 0 or -1. Changes by
// identifier search the menus in order and act on the first match, so a later item with the same
// id is not reached.
class FakeMenuModel : public MenuModel {
public:
    struct Item {
        int id;
        std::string text;
        bool separator, enabled, checked;
    };
    struct Menu {
        std::string title;
        std::vector<Item> items;
    };
    std::vector<Menu> menus;
    bool refuse_inserts = false;  // the platform failing an insertion

    int menu_count() const override { return static_cast<int>(menus.size()); }
    std::string menu_title(int m) const override { return valid(m) ? menus[m].title : std::string(); }
    int item_count(int m) const override { return valid(m) ? static_cast<int>(menus[m].items.size()) : 0; }
    int item_id(int m, int pos) const override {
        return valid(m) && pos >= 0 && pos < item_count(m) ? menus[m].items[pos].id : -1;
    }
    // The range check is borrowed from item_id, so an item whose own id is -1 also reads as empty.
    std::string item_text(int m, int pos) const override {
        return item_id(m, pos) == -1 ? std::string() : menus[m].items[pos].text;
    }
    // A position below 0 or past the end becomes the end: in a menu of three items, -1 and 9 both
    // insert at 3. New items start enabled and unchecked.
    bool insert_item(int m, int pos, int id, const std::string& text, bool sep) override {
        if (!valid(m) || refuse_inserts) return false;
        auto& items = menus[m].items;
        if (pos < 0 || pos > static_cast<int>(items.size())) pos = static_cast<int>(items.size());
        items.insert(items.begin() + pos, Item{id, sep ? std::string() : text, sep, true, false});
        return true;
    }
    // The position becomes the new length: 2 in a menu of five keeps items 0 and 1.
    void truncate(int m, int pos) override {
        if (valid(m) && pos >= 0 && pos < item_count(m)) menus[m].items.resize(pos);
    }
    bool remove_item(int id) override {
        for (auto& menu : menus)
            for (auto it = menu.items.begin(); it != menu.items.end(); ++it)
                if (it->id == id) {
                    // The erase invalidates the loop's iterator, so the search must end here.
                    menu.items.erase(it);
                    return true;
                }
        return false;
    }
    bool rename_item(int id, const std::string& text) override {
        Item* i = find(id);
        if (i) i->text = text;
        return i != nullptr;
    }
    void set_enabled(int id, bool on) override {
        if (Item* i = find(id)) i->enabled = on;
    }
    bool is_enabled(int id) const override {
        const Item* i = const_cast<FakeMenuModel*>(this)->find(id);
        return i && i->enabled;
    }
    void set_checked(int id, bool on) override {
        if (Item* i = find(id)) i->checked = on;
    }
    // The pointer leads into a menu's vector, so use it before items or menus are inserted or
    // removed.
    Item* find(int id) {
        for (auto& menu : menus)
            for (auto& item : menu.items)
                if (item.id == id) return &item;
        return nullptr;
    }

private:
    bool valid(int m) const { return m >= 0 && m < menu_count(); }
};
