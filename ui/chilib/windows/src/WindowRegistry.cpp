#include "WindowRegistry.h"

#include <algorithm>

#include "QORObject.h"

WindowRegistry& WindowRegistry::instance() {
    static WindowRegistry registry;
    return registry;
}

void WindowRegistry::insert(List list, QORObject* object) {
    if (!object || contains(list, object)) return;
    lists_[list].push_back(object);
}

void WindowRegistry::remove(QORObject* object) {
    for (auto& list : lists_) list.erase(std::remove(list.begin(), list.end(), object), list.end());
    if (updating_) removed_.push_back(object);
}

bool WindowRegistry::contains(List list, const QORObject* object) const {
    const auto& l = lists_[list];
    return std::find(l.begin(), l.end(), object) != l.end();
}

void WindowRegistry::walk_all() {
    updating_ = true;
    removed_.clear();
    for (const auto& list : lists_) {
        if (list.empty()) continue;
        // A copy, so that an update may open or close windows; what is
        // removed meanwhile (often deleted) is skipped. The copy's buffer is
        // kept between walks (there is only one walk at a time).
        walk_.assign(list.begin(), list.end());
        for (QORObject* object : walk_) {
            if (!removed_.empty() && std::find(removed_.begin(), removed_.end(), object) != removed_.end())
                continue;
            object->update();
        }
    }
    removed_.clear();
    updating_ = false;
}
