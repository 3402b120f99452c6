/*
 * Keeps added menu items in place by counting them per insertion point; an item's code leads to
 * its point's key, and the key to the point. Insertions asked for before set_ready() wait in a
 * queue, while remove() and rename() do nothing until then. Positions are worked out from offsets
 * and counts on each use, so the counts must match the menu.
 */
#include "DynamicMenuManager.h"

#include "MenuModel.h"

DynamicMenuManager& DynamicMenuManager::instance() {
    static DynamicMenuManager manager;
    return manager;
}

// The pointer goes into points_, so a later add_point() may invalidate it.
DynamicMenuManager::Point* DynamicMenuManager::find(int key) {
    for (Point& p : points_)
        if (p.key == key) return &p;
    return nullptr;
}

const DynamicMenuManager::Point* DynamicMenuManager::point(int key) const {
    return const_cast<DynamicMenuManager*>(this)->find(key);
}

bool DynamicMenuManager::add_point(int key, int menu, int offset) {
    if (find(key)) return false;
    points_.push_back(Point{key, menu, offset});
    return true;
}

int DynamicMenuManager::position_of(const Point& p) const {
    int pos = p.offset;
    // With points at offsets 1, 2 and 6 of one menu holding 2, 1 and 0 items, the third starts at
    // 6 + 2 + 1 = 9.
    for (const Point& other : points_)
        if (&other != &p && other.menu == p.menu && other.offset < p.offset) pos += other.count;
    return pos;
}

bool DynamicMenuManager::insert(int key, const std::string& text, int code, bool separator) {
    Point* p = find(key);
    if (!p) return false;
    if (model_)
        insert_now(*p, text, code, separator);
    else
        pending_.push_back(Pending{key, text, code, separator});
    return true;
}

void DynamicMenuManager::insert_now(Point& p, const std::string& text, int code, bool separator) {
    // The new item goes after the point's earlier ones, and is counted only once the model has
    // accepted it.
    if (!model_->insert_item(p.menu, position_of(p) + p.count, id_for_code(code), text, separator)) return;
    ++p.count;
    code_to_key_[code] = p.key;
}

void DynamicMenuManager::remove(int code) {
    auto it = code_to_key_.find(code);
    if (it == code_to_key_.end() || !model_) return;
    Point* p = find(it->second);
    if (p && model_->remove_item(id_for_code(code))) --p->count;
    code_to_key_.erase(it);
}

void DynamicMenuManager::rename(int code, const std::string& text) {
    if (code_to_key_.count(code) && model_) model_->rename_item(id_for_code(code), text);
}

void DynamicMenuManager::set_ready(MenuModel* model) {
    model_ = model;
    if (!model_) return;
    std::vector<Pending> queued;
    // Emptying the queue first keeps a second set_ready() from inserting the same items again.
    queued.swap(pending_);
    for (const Pending& q : queued)
        if (Point* p = find(q.key)) insert_now(*p, q.text, q.code, q.separator);
}

void DynamicMenuManager::refresh(const std::function<bool(int id)>& enabled) {
    if (!model_) return;
    for (const Point& p : points_) {
        const int start = position_of(p);
        for (int i = 0; i < p.count; ++i) {
            const int id = model_->item_id(p.menu, start + i);
            if (id > 0) model_->set_enabled(id, enabled(id));
        }
    }
}
