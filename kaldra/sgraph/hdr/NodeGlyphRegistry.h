// Node glyphs and their bodies made per node class: node families register a
// factory under their class name, and a class without one gets the factory
// of its nearest registered base class.
#pragma once
#include "QORObject.h"
#include "QORString.h"

class CNode;
class NodeGlyph;
class NodeGlyphBody;
class SceneGraphGlyphManager;

class NodeGlyphFactory : public QORObject {
public:
    virtual NodeGlyph* make(CNode* node, SceneGraphGlyphManager* manager) = 0;
};

class NodeGlyphBodyFactory : public QORObject {
public:
    virtual NodeGlyphBody* make(NodeGlyph* glyph) = 0;
};

// Factories are owned by whoever registered them and must live for the run.
void register_node_glyph_factory(const QORString& class_name, NodeGlyphFactory* factory);
void register_node_body_factory(const QORString& class_name, NodeGlyphBodyFactory* factory);
// Null when neither the class nor any of its bases has a factory, or the
// class is unknown.
NodeGlyph* make_node_glyph(const QORString& class_name, CNode* node, SceneGraphGlyphManager* manager);
NodeGlyphBody* make_node_body(const QORString& class_name, NodeGlyph* glyph);
// The factory that would be used, or null.
NodeGlyphFactory* find_node_glyph_factory(const QORString& class_name);
NodeGlyphBodyFactory* find_node_body_factory(const QORString& class_name);
