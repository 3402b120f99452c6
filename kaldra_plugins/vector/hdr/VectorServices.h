// The vector plug-in's answer to the scene document's vector-services hook:
// a text level in the fixed face "Helvetica-Bold", left-aligned at a point,
// and a level of one PostScript or vector level file. Stateless.
#pragma once
#include "SceneVectorServices.h"

class VectorServices : public SceneVectorServices {
public:
    CNode* make_text_node(double size, double x, double y, const QORColour& colour, const QORString& text) override;
    // The level is named "PS".
    CNode* make_eps_node(const QORString& file) override;
};
