// What the scene document may ask of the vector plug-in: vector levels of a
// line of text and of a PostScript file. The plug-in installs one at start-up
// (QORScene::set_vector_services); the scene layer knows no vector class.
#pragma once
#include "QORString.h"

class CNode;
class QORColour;

class SceneVectorServices {
public:
    virtual ~SceneVectorServices() = default;
    // A level of the text set in a fixed face at the size and colour, its left
    // end at (x, y); null when no level could be made.
    virtual CNode* make_text_node(double size, double x, double y, const QORColour& colour, const QORString& text) = 0;
    // A level of the one file; null when no level could be made.
    virtual CNode* make_eps_node(const QORString& file) = 0;
};
