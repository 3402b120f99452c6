/*
 * Holds one point of a curve as a position, two tangent handles and integer flags, and gives it
 * copying and stream storage. Storing writes the QORObject part first and then the seven field
 * values, and the stream constructor reads them back in that same sequence, so the write and read
 * functions must change together.
 */
#include "GraphCP.h"

#include <new>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "ProgramError.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(GraphCP, "QORObject", -1)

GraphCP::GraphCP(const Vector2& p, const Vector2& in, const Vector2& out, int f)
    : point(p), in_tangent(in), out_tangent(out), flags(f) {}

GraphCP::GraphCP(const GraphCP& other)
    : QORObject(other), point(other.point), in_tangent(other.in_tangent), out_tangent(other.out_tangent),
      flags(other.flags) {}

GraphCP& GraphCP::operator=(const GraphCP& other) {
    point = other.point;
    in_tangent = other.in_tangent;
    out_tangent = other.out_tangent;
    flags = other.flags;
    return *this;
}

GraphCP::GraphCP(QORIStream& in) : QORObject(in) { read_fields(in); }

GraphCP::~GraphCP() = default;

void GraphCP::storer(QOROStream& out) const {
    QORObject::storer(out);
    write_fields(out);
}

QORObject* GraphCP::copy() const { return new (std::nothrow) GraphCP(*this); }

void GraphCP::write_fields(QOROStream& out) const {
    out << flags << point.x << point.y << in_tangent.x << in_tangent.y << out_tangent.x << out_tangent.y;
}

void GraphCP::read_fields(QORIStream& in) {
    in >> flags >> point.x >> point.y >> in_tangent.x >> in_tangent.y >> out_tangent.x >> out_tangent.y;
}

const Vector2& GraphCP::inq_tang(int side) const {
    if (side == kIncoming) return in_tangent;
    if (side == kOutgoing) return out_tangent;
    // A side that is neither constant is reported and yields the position, so the caller still
    // gets a reference into this object.
    program_error_stream("GraphCP", 149) << "Invalid index in GraphCP::inq_tang\n";
    return point;
}
