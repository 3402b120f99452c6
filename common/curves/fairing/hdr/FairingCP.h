// One control point of a fairing timing curve: the point with absolute
// incoming and outgoing Bezier handles, editor flags and the key it stands for.
#pragma once
#include "QORObject.h"
#include "Vector.h"

class KeyCell;

class FairingCP : public QORObject {
    QOR_DECLARE_CLASS(FairingCP)
public:
    enum Flags { kSelected = 1, kHandlesUnlinked = 2 };

    FairingCP() = default;
    FairingCP(const Vector2& p, const Vector2& in, const Vector2& out) : point(p), in_handle(in), out_handle(out) {}
    FairingCP(const FairingCP&) = default;
    FairingCP& operator=(const FairingCP&) = default;
    explicit FairingCP(QORIStream& in);
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new FairingCP(*this); }

    // 1: the incoming handle, 2: the outgoing one; anything else is reported
    // and gives the point.
    Vector2 inq_tang(int which) const;

    void select() { flags |= kSelected; }
    void deselect() { flags &= ~kSelected; }
    bool is_selected() const { return (flags & kSelected) != 0; }
    void unlink_handles() { flags |= kHandlesUnlinked; }
    void link_handles() { flags &= ~kHandlesUnlinked; }
    bool handles_unlinked() const { return (flags & kHandlesUnlinked) != 0; }

    Vector2 point;
    Vector2 in_handle;
    Vector2 out_handle;
    int flags = 0;
    KeyCell* key = nullptr;  // not owned, never stored
};
