// What a recorded change touched, so that a client can redraw only the area
// that changed since a remembered position. A union with `all` set stands for
// everything; uniting with it gives everything.
#pragma once
#include "IntRect.h"
#include "Rectangle.h"

class ChangeUnion {
public:
    ChangeUnion() = default;
    ChangeUnion(const ChangeUnion&) = default;
    ChangeUnion& operator=(const ChangeUnion&) = default;
    // Grows this union by other. The base reports on the program-error stream:
    // it is reached only for unions of kinds that cannot be united.
    virtual void do_set_union(const ChangeUnion& other);
    virtual ~ChangeUnion();

    // When either union has `all`, this one gets it and nothing else changes;
    // otherwise do_set_union.
    void set_union(const ChangeUnion& other);
    bool all() const { return all_; }
    void set_all(bool all) { all_ = all; }

private:
    bool all_ = false;
};

// A pixel rectangle; unites with other IntRectChangeUnions only.
class IntRectChangeUnion : public ChangeUnion {
public:
    IntRectChangeUnion() = default;  // all corners zero
    explicit IntRectChangeUnion(const IntRect& r) : rect_(r) {}
    void do_set_union(const ChangeUnion& other) override;
    const IntRect& rect() const { return rect_; }

private:
    IntRect rect_;
};

// A real-valued bound; unites with other RectChangeUnions only.
class RectChangeUnion : public ChangeUnion {
public:
    RectChangeUnion() = default;  // an empty bound
    explicit RectChangeUnion(const BoundRect& r) : bound_(r) {}
    void do_set_union(const ChangeUnion& other) override;
    virtual BoundRect bound_rect() const { return bound_; }

private:
    BoundRect bound_;
};
