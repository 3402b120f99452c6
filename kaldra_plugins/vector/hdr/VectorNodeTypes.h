// The vector node types made from files and text ("EPS Import", "Text Vector
// (PS)", "Text Vector (TT)"): vector levels in every respect but their class,
// met when reading scenes that hold them; their menu factories make plain
// vector levels, and the text-level builders they use.
#pragma once
#include <string>

#include "CNodeVector.h"
#include "ShadeValue.h"

class CNodeFileVector : public CNodeVector {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeFileVector)
public:
    CNodeFileVector() = default;
    CNodeFileVector(const CNodeFileVector&) = default;
    explicit CNodeFileVector(QORIStream& in) : CNodeVector(in) {}
    QORObject* copy() const override { return new (std::nothrow) CNodeFileVector(*this); }
};

class CNodeTextVector : public CNodeVector {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeTextVector)
public:
    CNodeTextVector() = default;
    CNodeTextVector(const CNodeTextVector&) = default;
    explicit CNodeTextVector(QORIStream& in) : CNodeVector(in) {}
    QORObject* copy() const override { return new (std::nothrow) CNodeTextVector(*this); }
};

class CNodeTrueTypeTextVector : public CNodeVector {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeTrueTypeTextVector)
public:
    CNodeTrueTypeTextVector() = default;
    CNodeTrueTypeTextVector(const CNodeTrueTypeTextVector&) = default;
    explicit CNodeTrueTypeTextVector(QORIStream& in) : CNodeVector(in) {}
    QORObject* copy() const override { return new (std::nothrow) CNodeTrueTypeTextVector(*this); }
};

// The font the PostScript text factory offers first.
inline constexpr const char* kDefaultTextFont = "Helvetica-Bold";
// The font file the TrueType text factory offers first.
inline constexpr const char* kDefaultTrueTypeFont = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";

// A level of one line of text set by the PostScript interpreter in the font
// at the size and colour, placed at (x, y) by mode (0 centred, 1 starting,
// 2 ending there); named after the text. An empty text gives an empty level;
// a font name that is not a PostScript name is refused with an alert (null).
CNodeVector* make_text_level(const QORString& text, const QORString& font, const ColourValue& colour, double size,
                             double x, double y, int mode);
// The same set from a font file's outlines; a font that cannot be loaded is
// reported with an alert (null).
CNodeVector* make_truetype_text_level(const QORString& text, const QORString& font_file, const ColourValue& colour,
                                      double size, double x, double y, int mode);

// The menu factories of the three types.
CNode* make_eps_import_node(CNodeGraph* graph, unsigned char* result);
CNode* make_ps_text_node(CNodeGraph* graph, unsigned char* result);
CNode* make_truetype_text_node(CNodeGraph* graph, unsigned char* result);
