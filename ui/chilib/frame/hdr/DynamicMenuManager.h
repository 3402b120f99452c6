// Menu items that modules add at fixed places of the main menu: insertion
// points (a key, a top-level menu and an offset in it), items queued until the
// menu exists, and the items' enabled state kept up to date.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

class MenuModel;

class DynamicMenuManager {
public:
    struct Point {
        int key, menu, offset;
        int count = 0;  // dynamic items inserted there
    };

    static DynamicMenuManager& instance();
    DynamicMenuManager() = default;

    // False when a point has the key already.
    bool add_point(int key, int menu, int offset);
    // False when no point has the key; otherwise the item is inserted now (or
    // queued until the menu exists) and true is returned.
    bool insert(int key, const std::string& text, int code, bool separator);
    // By code; codes of no point do nothing.
    void remove(int code);
    void rename(int code, const std::string& text);
    // The menu exists: queued items go in, in the order they were asked for.
    void set_ready(MenuModel* model);
    bool ready() const { return model_ != nullptr; }
    // Enables each dynamic item whose identifier the predicate accepts, greys
    // the others.
    void refresh(const std::function<bool(int id)>& enabled);

    const Point* point(int key) const;
    // The menu position where the point's items start.
    int position_of(const Point& p) const;

    // A dynamic item's menu identifier.
    static int id_for_code(int code) { return code + 54000; }

private:
    struct Pending {
        int key;
        std::string text;
        int code;
        bool separator;
    };
    Point* find(int key);
    void insert_now(Point& p, const std::string& text, int code, bool separator);

    MenuModel* model_ = nullptr;
    std::vector<Point> points_;
    std::vector<Pending> pending_;
    std::map<int, int> code_to_key_;
};
