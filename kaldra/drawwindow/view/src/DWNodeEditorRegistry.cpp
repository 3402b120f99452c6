/*
 * Maps node class names to editor factories and creates the editor for a node. Creation starts at
 * the given class and climbs through the base names in the class descriptors until one has a
 * registered factory. A plain function is first wrapped in a factory object that the registry
 * owns.
 */
#include "DWNodeEditorRegistry.h"

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "DWEditor.h"
#include "Dict.h"
#include "QORString.h"

namespace {
class FunctionFactory : public DWNodeEditorFactory {
public:
    explicit FunctionFactory(DWNodeEditorFunction f) : f_(f) {}
    DWNodeEditor* create(DWEditorHost* scene, CNode* node) override { return f_ != nullptr ? f_(scene, node) : nullptr; }

private:
    DWNodeEditorFunction f_;
};
}  // namespace

DWNodeEditorRegistry::DWNodeEditorRegistry() : factories_(std::make_unique<QORStringQORObPtrDict>()) {}

DWNodeEditorRegistry& DWNodeEditorRegistry::instance() {
    static DWNodeEditorRegistry* registry = new DWNodeEditorRegistry();  // lives for the process
    return *registry;
}

void DWNodeEditorRegistry::add(DWNodeEditorFactory* factory, const char* node_class) {
    if (node_class == nullptr) return;
    factories_->set(QORString(node_class), factory);
}

DWNodeEditorFactory* DWNodeEditorRegistry::factory_of(const char* node_class) const {
    if (node_class == nullptr) return nullptr;
    auto* e = factories_->find(QORString(node_class));
    return e != nullptr ? static_cast<DWNodeEditorFactory*>(e->value) : nullptr;
}

// made_ owns the factory. The returned pointer stays valid when the vector grows, because only the
// owning pointers move and not the factory.
DWNodeEditorFactory* DWNodeEditorRegistry::keep(std::unique_ptr<DWNodeEditorFactory> factory) {
    made_.push_back(std::move(factory));
    return made_.back().get();
}

void register_dw_node_editor(DWNodeEditorFactory* factory, const char* node_class) {
    DWNodeEditorRegistry::instance().add(factory, node_class);
}

void register_dw_node_editor(DWNodeEditorFunction function, const char* node_class) {
    DWNodeEditorRegistry& r = DWNodeEditorRegistry::instance();
    r.add(r.keep(std::make_unique<FunctionFactory>(function)), node_class);
}

std::unique_ptr<DWNodeEditor> create_dw_node_editor(const char* node_class, DWEditorHost* scene, CNode* node) {
    QORString name(node_class != nullptr ? node_class : "");
    // A loop in a broken class chain must not hang: no chain is this deep.
    for (int depth = 0; depth < 256 && !name.is_empty(); ++depth) {
        // The nearest registered class decides: if its factory returns null, so does this
        // function, and the base classes are not tried.
        if (DWNodeEditorFactory* f = DWNodeEditorRegistry::instance().factory_of(name.text()))
            return std::unique_ptr<DWNodeEditor>(f->create(scene, node));
        ClassDescriptor* d = ClassManager::instance()->inq_descriptor(name);
        if (d == nullptr) return nullptr;
        // This class has no factory, so the next round tries its base; an empty base name ends the
        // climb with no editor.
        name = d->base_name();
    }
    return nullptr;
}
