/*
 * Keeps a table from class names to maker functions. The first maker for a name stays: registering
 * it again succeeds only with the same maker, and an unknown name makes null.
 */
#include "WidgetClasses.h"

#include <map>

namespace {
std::map<QString, WidgetMaker>& classes() {
    static std::map<QString, WidgetMaker> table;
    return table;
}
}  // namespace

bool register_widget_class(const QString& name, WidgetMaker maker) {
    if (name.isEmpty() || maker == nullptr) return false;
    auto [it, added] = classes().emplace(name, maker);
    return added || it->second == maker;
}

QWidget* make_widget_of_class(const QString& name, QWidget* parent) {
    auto it = classes().find(name);
    return it == classes().end() ? nullptr : it->second(parent);
}
