// Exact comparison and printing of points for the canvas tests.
#pragma once
#include <ostream>

#include "Vector.h"

static inline bool operator==(const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }
static inline bool operator!=(const Vector2& a, const Vector2& b) { return !(a == b); }
inline void PrintTo(const Vector2& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
