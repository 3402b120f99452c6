// The hidden camera part nodes, each doing one third of the camera node's work:
// Camera Move translates by its position, Camera Rotate turns against its angle
// and Camera Size scales the standard camera width onto its width. They are
// made by class name, from streams or by code, never from the node menus.
#pragma once
#include "CNodeAffineNodes.h"
#include "CNodeLibraryClass.h"

// Track 1 "E/W - N/S" is an x, y pair; when bound it is a translate node, whose
// Move track (2) takes it over.
class CNodeCameraTranslate : public CNodeTranslate {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeCameraTranslate)
public:
    CNodeCameraTranslate();
    CNodeCameraTranslate(const CNodeCameraTranslate& other) = default;
    explicit CNodeCameraTranslate(QORIStream& in) : CNodeTranslate(in) {}
    ~CNodeCameraTranslate() override;
    QORObject* copy() const override { return new (std::nothrow) CNodeCameraTranslate(*this); }
};

// Track 1 is an unnamed angle in degrees; the matrix turns by minus that angle.
class CNodeCameraRotate : public CNodeAffineTransform {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeCameraRotate)
public:
    CNodeCameraRotate();
    CNodeCameraRotate(const CNodeCameraRotate& other) = default;
    // Streams older than version 95 carry one more int, which is dropped.
    explicit CNodeCameraRotate(QORIStream& in);
    ~CNodeCameraRotate() override;
    QORObject* copy() const override { return new (std::nothrow) CNodeCameraRotate(*this); }
    Matrix44 transform_at(int frame) override;
};

// Track 1 is an unnamed width shown in fields; the matrix scales uniformly by
// the standard camera width over that width.
class CNodeCameraSize : public CNodeAffineTransform {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeCameraSize)
public:
    CNodeCameraSize();
    CNodeCameraSize(const CNodeCameraSize& other) = default;
    // Streams older than version 95 carry one more int, which is dropped.
    explicit CNodeCameraSize(QORIStream& in);
    ~CNodeCameraSize() override;
    QORObject* copy() const override { return new (std::nothrow) CNodeCameraSize(*this); }
    // The identity when there is no usable width (a node that lost its track).
    Matrix44 transform_at(int frame) override;
};
