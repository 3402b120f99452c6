/*
 * Provides the glyph and glyph body for nodes of class "XSNode" through two factories registered
 * at start-up. Selecting or deselecting a glyph is passed through the window's host to its sheet
 * services, which select the node's column to match.
 */
#include "XSNodeGlyph.h"

#include "NodeGlyphRegistry.h"
#include "NodeQueries.h"
#include "SceneGraphHost.h"
#include "SceneGraphWindow.h"
#include "XSNode.h"

namespace {

class XSNodeGlyphFactory : public NodeGlyphFactory {
public:
    NodeGlyph* make(CNode* node, SceneGraphGlyphManager* manager) override { return new XSNodeGlyph(node, manager); }
};

class XSNodeBodyFactory : public NodeGlyphBodyFactory {
public:
    NodeGlyphBody* make(NodeGlyph* glyph) override { return new XSNodeGlyphBody(glyph); }
};

[[maybe_unused]] const bool registered = [] {
    // Static, because the registry is given their addresses and they must outlive this lambda.
    static XSNodeGlyphFactory glyphs;
    static XSNodeBodyFactory bodies;
    register_node_glyph_factory(QORString("XSNode"), &glyphs);
    register_node_body_factory(QORString("XSNode"), &bodies);
    return true;
}();

}  // namespace

// Null when the manager is not a SceneGraphWindow or the window has no host, so callers check it.
SceneGraphHost* XSNodeGlyph::host() const {
    auto* w = dynamic_cast<SceneGraphWindow*>(manager());
    return w != nullptr ? w->host() : nullptr;
}

void XSNodeGlyph::on_selected() {
    SceneGraphHost* h = host();
    auto* x = dynamic_cast<XSNode*>(node());
    if (h != nullptr && x != nullptr && h->services() != nullptr) h->services()->select_column(*x, true);
}

void XSNodeGlyph::on_deselected() {
    SceneGraphHost* h = host();
    auto* x = dynamic_cast<XSNode*>(node());
    if (h != nullptr && x != nullptr && h->services() != nullptr) h->services()->select_column(*x, false);
}

void XSNodeGlyph::split_macro() {
    if (SceneGraphHost* h = host()) h->dissolve_macro(node());
}

QORString XSNodeGlyphBody::label_text(const CNode& node) {
    // A modified node with a macro channel, menu name Blur and name b1 reads "*Blur: b1";
    // unmodified and unnamed it is just "Blur".
    QORString t(node.is_modified() && sgraph::has_macro_channel(node) ? "*" : "");
    t += sgraph::class_menu_name(node);
    const QORString name = node.name();
    if (!name.is_empty()) {
        t += QORString(": ");
        t += name;
    }
    return t;
}
