// A control point of a graph curve: the point and the absolute positions of
// its incoming and outgoing Bezier handles, with the editor's flags.
#pragma once
#include "QORObject.h"
#include "Vector.h"

class GraphCP : public QORObject {
    QOR_DECLARE_CLASS(GraphCP)
public:
    enum Side { kIncoming = 1, kOutgoing = 2 };
    enum Flag { kSelected = 0x1, kBroken = 0x2 };

    GraphCP() = default;
    GraphCP(const Vector2& point, const Vector2& in_tangent, const Vector2& out_tangent, int flags = 0);
    GraphCP(const GraphCP& other);
    GraphCP& operator=(const GraphCP& other);
    explicit GraphCP(QORIStream& in);
    ~GraphCP() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    // The fields in stream order, without the object part: how a graph stores
    // its points inline.
    void write_fields(QOROStream& out) const;
    void read_fields(QORIStream& in);

    // Side 1 the incoming, 2 the outgoing handle; any other side is reported
    // and gives the point.
    const Vector2& inq_tang(int side) const;

    void select() { flags |= kSelected; }
    void deselect() { flags &= ~kSelected; }
    bool is_selected() const { return (flags & kSelected) != 0; }
    void set_broken() { flags |= kBroken; }
    void clear_broken() { flags &= ~kBroken; }
    bool is_broken() const { return (flags & kBroken) != 0; }

    Vector2 point;
    Vector2 in_tangent;
    Vector2 out_tangent;
    int flags = 0;
};
