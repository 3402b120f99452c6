// The main menu bar as the toolkit changes it: top-level menus by index, items
// by position, each item carrying its command identifier (0 for a separator).
#pragma once
#include <string>

class MenuModel {
public:
    virtual ~MenuModel() = default;
    virtual int menu_count() const = 0;
    virtual std::string menu_title(int menu) const = 0;
    virtual int item_count(int menu) const = 0;
    // The identifier of the item at pos; -1 outside the menu.
    virtual int item_id(int menu, int pos) const = 0;
    virtual std::string item_text(int menu, int pos) const = 0;
    // Inserts before pos (appends at or past the end); false when the menu
    // does not exist.
    virtual bool insert_item(int menu, int pos, int id, const std::string& text, bool separator) = 0;
    // Removes items from pos to the end of the menu.
    virtual void truncate(int menu, int pos) = 0;
    // By identifier, in any menu; false when no item has it.
    virtual bool remove_item(int id) = 0;
    virtual bool rename_item(int id, const std::string& text) = 0;
    virtual void set_enabled(int id, bool enabled) = 0;
    virtual bool is_enabled(int id) const = 0;
    virtual void set_checked(int id, bool checked) = 0;
};
