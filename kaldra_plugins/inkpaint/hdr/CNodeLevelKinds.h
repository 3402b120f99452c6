// The two further kinds of level node in the node menu: "Unscanned Level"
// (CNodeNewLevel) and "Undoped Level" (CNodeUnDopedLevel). They keep every
// behaviour, channel and stored form of the ink-and-paint level and differ in
// their class, which scenes keep, and in how the menu makes one.
#pragma once
#include "CNodeInkPaint.h"

class CNodeNewLevel : public CNodeInkPaint {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeNewLevel)
public:
    CNodeNewLevel() = default;
    CNodeNewLevel(QORFileReference* folder, BaseSceneAsset* asset) : CNodeInkPaint(folder, asset, false) {}
    CNodeNewLevel(const CNodeNewLevel& other) = default;
    explicit CNodeNewLevel(QORIStream& in) : CNodeInkPaint(in) {}
    ~CNodeNewLevel() override;
    QORObject* copy() const override { return new (std::nothrow) CNodeNewLevel(*this); }

    // A level made through the hooks' new-level choice (mode 1); null
    // without hooks or a choice.
    static CNode* make_from_dialog(CNodeGraph* graph, unsigned char* more);
};

class CNodeUnDopedLevel : public CNodeInkPaint {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeUnDopedLevel)
public:
    CNodeUnDopedLevel() = default;
    // Its drawing track starts without keys: the level's drawings are not
    // exposed until cells name them.
    CNodeUnDopedLevel(QORFileReference* folder, BaseSceneAsset* asset) : CNodeInkPaint(folder, asset, false, false) {}
    CNodeUnDopedLevel(const CNodeUnDopedLevel& other) = default;
    explicit CNodeUnDopedLevel(QORIStream& in) : CNodeInkPaint(in) {}
    ~CNodeUnDopedLevel() override;
    QORObject* copy() const override { return new (std::nothrow) CNodeUnDopedLevel(*this); }

    // As the ink-and-paint level's factory (a level chosen in mode 0).
    static CNode* make_from_dialog(CNodeGraph* graph, unsigned char* more);
};
