#include "NodeGlyphRegistry.h"

#include <map>
#include <string>
#include <unordered_map>

#include "ClassDescriptor.h"
#include "ClassManager.h"

namespace {

// A class's factory is found by walking its bases; what the walk found is
// kept per class name, as every glyph made asks again. A registration may
// change any walk's answer and forgets them all.
template <class F>
struct Factories {
    std::map<std::string, F*> registered;
    std::unordered_map<std::string, F*> found;

    void add(const QORString& class_name, F* factory) {
        registered[class_name.c_str()] = factory;
        found.clear();
    }
    F* find(const QORString& class_name) {
        const std::string key = class_name.c_str();
        if (const auto it = found.find(key); it != found.end()) return it->second;
        F* f = walk(class_name);
        // A class unknown now may be registered later: no answer is kept for it.
        if (f != nullptr) found.emplace(key, f);
        return f;
    }
    // Walks from the class to its bases until one has an entry; a class the
    // class manager does not know ends the walk. The depth bound stops a
    // registry whose base names form a cycle.
    F* walk(const QORString& class_name) const {
        QORString name = class_name;
        for (int depth = 0; depth < 64 && !name.is_empty(); ++depth) {
            const auto it = registered.find(name.c_str());
            if (it != registered.end() && it->second != nullptr) return it->second;
            ClassDescriptor* d = ClassManager::instance()->inq_descriptor(name);
            if (d == nullptr) return nullptr;
            name = d->base_name();
        }
        return nullptr;
    }
};

struct Registry {
    Factories<NodeGlyphFactory> glyphs;
    Factories<NodeGlyphBodyFactory> bodies;
};

Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

void register_node_glyph_factory(const QORString& class_name, NodeGlyphFactory* factory) {
    registry().glyphs.add(class_name, factory);
}

void register_node_body_factory(const QORString& class_name, NodeGlyphBodyFactory* factory) {
    registry().bodies.add(class_name, factory);
}

NodeGlyphFactory* find_node_glyph_factory(const QORString& class_name) {
    return registry().glyphs.find(class_name);
}

NodeGlyphBodyFactory* find_node_body_factory(const QORString& class_name) {
    return registry().bodies.find(class_name);
}

NodeGlyph* make_node_glyph(const QORString& class_name, CNode* node, SceneGraphGlyphManager* manager) {
    NodeGlyphFactory* f = find_node_glyph_factory(class_name);
    return f != nullptr ? f->make(node, manager) : nullptr;
}

NodeGlyphBody* make_node_body(const QORString& class_name, NodeGlyph* glyph) {
    NodeGlyphBodyFactory* f = find_node_body_factory(class_name);
    return f != nullptr ? f->make(glyph) : nullptr;
}
