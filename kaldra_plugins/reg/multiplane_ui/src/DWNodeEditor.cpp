/*
 * Keeps a table from node class names to editor factories and looks a node's class up in it;
 * registering a class again replaces its factory, and an unknown class or a null factory gives no
 * editor.
 */
#include "DWNodeEditor.h"

#include <map>
#include <string>

#include "CNode.h"

namespace {
std::map<std::string, DWNodeEditorFactory>& factories() {
    static std::map<std::string, DWNodeEditorFactory> table;
    return table;
}
}  // namespace

bool register_dw_node_editor(const char* node_class, DWNodeEditorFactory factory) {
    if (node_class == nullptr) return false;
    factories()[node_class] = factory;
    return true;
}

std::unique_ptr<DWNodeEditor> make_dw_node_editor(DWEditorHost& host, CNode& node, const QORRectangle& reference) {
    auto it = factories().find(node.class_name());
    return it != factories().end() && it->second != nullptr ? it->second(host, node, reference) : nullptr;
}
