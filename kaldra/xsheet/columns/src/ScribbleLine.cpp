/*
 * Stores a drawn line as a colour and a list of points. The line owns the list and the points in
 * it: add_point and the copy constructor make new points, and the destructor deletes them all. The
 * list is never null once a constructor has finished, and the other methods use it unchecked.
 */
#include "ScribbleLine.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "ColumnStreams.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(ScribbleLine, "QORObject", -1)

namespace {

bool is_point(const QORObject* ob) { return dynamic_cast<const Vector2*>(ob) != nullptr; }

// The points go first, since deleting the list is not relied on to delete them.
void delete_points(QORLinkedList* points) {
    if (points == nullptr) return;
    ListWalker w(*points);
    while (w.next() != nullptr) delete w.current();
    delete points;
}

}  // namespace

ScribbleLine::ScribbleLine(const QORColour& colour) : points_(new QORLinkedList(false)), colour_(colour) {
    colour_.set_alpha(1.0);
    // A colour this close to white turns black: 0.9999998 in all three channels is within the
    // limit, 0.999 in one of them is not.
    constexpr double kNear = 5e-7;
    if (std::fabs(colour_.red() - 1.0) <= kNear && std::fabs(colour_.green() - 1.0) <= kNear &&
        std::fabs(colour_.blue() - 1.0) <= kNear)
        colour_.set_rgb(0.0, 0.0, 0.0);
}

ScribbleLine::ScribbleLine(const ScribbleLine& other)
    : QORObject(other), points_(new QORLinkedList(false)), colour_(other.colour_) {
    ListWalker w(*other.points_);
    while (w.next() != nullptr) add_point(*static_cast<const Vector2*>(w.current()));
}

ScribbleLine::ScribbleLine(QORIStream& in) : QORObject(in), points_(nullptr) {
    columns::read_in_place(in, colour_);
    if (in.error() != 0) {
        // Even after a failed read there must be a list, because storer hands it on and bounds
        // walks it.
        points_ = new QORLinkedList(false);
        return;
    }
    points_ = columns::read_fresh_list(in, is_point);
}

ScribbleLine::~ScribbleLine() { delete_points(points_); }

void ScribbleLine::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(colour_);
    out << static_cast<const QORObject*>(points_);
}

void ScribbleLine::add_point(const Vector2& p) { points_->append(new Vector2(p)); }

QORRectangle ScribbleLine::bounds() const {
    ListWalker w(*points_);
    // Without points there is no first corner to start from, so the default rectangle is returned.
    if (w.next() == nullptr) return QORRectangle();
    Vector2 lo = *static_cast<const Vector2*>(w.current());
    Vector2 hi = lo;
    while (w.next() != nullptr) {
        const auto* p = static_cast<const Vector2*>(w.current());
        lo.x = std::min(lo.x, p->x);
        lo.y = std::min(lo.y, p->y);
        hi.x = std::max(hi.x, p->x);
        hi.y = std::max(hi.y, p->y);
    }
    return QORRectangle(lo, hi);
}
