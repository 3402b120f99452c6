/*
 * Makes text and EPS level nodes for callers that reach them through QORScene's services hook.
 */
#include "VectorServices.h"

#include <new>

#include "CNodeVector.h"
#include "QORColour.h"
#include "QORStringSet.h"
#include "VectorNodeTypes.h"

CNode* VectorServices::make_text_node(double size, double x, double y, const QORColour& colour,
                                      const QORString& text) {
    // Mode 1: the text starts at x.
    return make_text_level(text, QORString(kDefaultTextFont), ColourValue(colour.red(), colour.green(), colour.blue()),
                           size, x, y, 1);
}

CNode* VectorServices::make_eps_node(const QORString& file) {
    // The constructor takes a set, so one file goes in as a set of one.
    QORStringSet files;
    files.add(file.c_str());
    // Null when the node's memory can't be allocated.
    return new (std::nothrow) CNodeVector(files, QORString("PS"));
}
