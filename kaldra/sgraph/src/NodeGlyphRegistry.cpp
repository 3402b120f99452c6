#include "NodeGlyphRegistry.h"

#include <map>
#include <string>

#include "ClassDescriptor.h"
#include "ClassManager.h"

namespace {

struct Registry {
    std::map<std::string, NodeGlyphFactory*> glyphs;
    std::map<std::string, NodeGlyphBodyFactory*> bodies;
};

Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

// Walks from the class to its bases until one has an entry; a class the
// class manager does not know ends the walk. The depth bound stops a
// registry whose base names form a cycle.
template <class F>
F* find_in(const std::map<std::string, F*>& map, const QORString& class_name) {
    QORString name = class_name;
    for (int depth = 0; depth < 64 && !name.is_empty(); ++depth) {
        const auto it = map.find(name.c_str());
        if (it != map.end() && it->second != nullptr) return it->second;
        ClassDescriptor* d = ClassManager::instance()->inq_descriptor(name);
        if (d == nullptr) return nullptr;
        name = d->base_name();
    }
    return nullptr;
}

}  // namespace

void register_node_glyph_factory(const QORString& class_name, NodeGlyphFactory* factory) {
    registry().glyphs[class_name.c_str()] = factory;
}

void register_node_body_factory(const QORString& class_name, NodeGlyphBodyFactory* factory) {
    registry().bodies[class_name.c_str()] = factory;
}

NodeGlyphFactory* find_node_glyph_factory(const QORString& class_name) {
    return find_in(registry().glyphs, class_name);
}

NodeGlyphBodyFactory* find_node_body_factory(const QORString& class_name) {
    return find_in(registry().bodies, class_name);
}

NodeGlyph* make_node_glyph(const QORString& class_name, CNode* node, SceneGraphGlyphManager* manager) {
    NodeGlyphFactory* f = find_node_glyph_factory(class_name);
    return f != nullptr ? f->make(node, manager) : nullptr;
}

NodeGlyphBody* make_node_body(const QORString& class_name, NodeGlyph* glyph) {
    NodeGlyphBodyFactory* f = find_node_body_factory(class_name);
    return f != nullptr ? f->make(glyph) : nullptr;
}
