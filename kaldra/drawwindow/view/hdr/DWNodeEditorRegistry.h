// The process-wide registry of on-canvas node editor factories by node class
// name; a class without a factory of its own gets its nearest registered
// ancestor's editor.
#pragma once
#include <memory>
#include <vector>

#include "QORObject.h"

class CNode;
class DWEditorHost;
class DWNodeEditor;
class QORStringQORObPtrDict;

// Made once by the registering code and never deleted.
class DWNodeEditorFactory : public QORObject {
public:
    // A new editor of the node, or null.
    virtual DWNodeEditor* create(DWEditorHost* scene, CNode* node) = 0;
};

class DWNodeEditorRegistry {
public:
    static DWNodeEditorRegistry& instance();
    // A second registration under a name replaces the first (which lives on).
    void add(DWNodeEditorFactory* factory, const char* node_class);
    DWNodeEditorFactory* factory_of(const char* node_class) const;
    // Keeps a factory the registry made (from a function) for the process's life.
    DWNodeEditorFactory* keep(std::unique_ptr<DWNodeEditorFactory> factory);

private:
    DWNodeEditorRegistry();
    std::unique_ptr<QORStringQORObPtrDict> factories_;
    std::vector<std::unique_ptr<DWNodeEditorFactory>> made_;
};

void register_dw_node_editor(DWNodeEditorFactory* factory, const char* node_class);
// A factory from a plain function, for registrars.
using DWNodeEditorFunction = DWNodeEditor* (*)(DWEditorHost* scene, CNode* node);
void register_dw_node_editor(DWNodeEditorFunction function, const char* node_class);
// The editor of the class or of its nearest registered ancestor; null for none.
std::unique_ptr<DWNodeEditor> create_dw_node_editor(const char* node_class, DWEditorHost* scene, CNode* node);
