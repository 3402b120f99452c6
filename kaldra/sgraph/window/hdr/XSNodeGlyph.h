// The glyph and body of column nodes: selecting the node selects its column
// in the exposure-sheet window, and the box is titled with the node's class
// and its column's name.
#pragma once
#include "NodeGlyph.h"
#include "NodeGlyphBody.h"

class SceneGraphHost;

class XSNodeGlyph : public NodeGlyph {
public:
    using NodeGlyph::NodeGlyph;

    void on_selected() override;
    void on_deselected() override;
    void split_macro() override;

private:
    SceneGraphHost* host() const;
};

class XSNodeGlyphBody : public NodeGlyphBody {
public:
    using NodeGlyphBody::NodeGlyphBody;
    QORString display_title() const override { return label_text(*node()); }

    // "*" for a modified macro member, the class's menu name, then ": " and
    // the node's own name when it has one.
    static QORString label_text(const CNode& node);
};
