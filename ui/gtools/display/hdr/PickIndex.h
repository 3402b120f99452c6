// Which graphics of a display list can be hit near a point, found through a
// coarse grid of their bounds instead of asking every graphic; built lazily
// and thrown away whenever the list or any graphic's bounds may have changed.
#pragma once
#include <cstdint>
#include <vector>

#include "Vector.h"

class DisplayGraphic;

class PickIndex {
public:
    // The index must be rebuilt before its next use.
    void invalidate() { valid_ = false; }
    // The graphic may have moved: it is asked at every pick from now on, and
    // the index is rebuilt once too many have moved.
    void graphic_changed(const DisplayGraphic* g);
    // Every graphic from first along next that could answer a hit distance
    // below t at p, in list order: the graphics that keep their hits near
    // their bounds when those lie nearer than the square root of t, and all
    // the others.
    void gather(DisplayGraphic* first, const Vector2& p, double t, std::vector<DisplayGraphic*>& out);

private:
    // Plain numbers: rectangles and vectors are tracked objects, costly to copy.
    struct Entry {
        DisplayGraphic* graphic;
        double min_x, min_y, max_x, max_y;  // as the bounds hold them
        std::uint32_t stamp;
        bool trusted;
    };

    void rebuild(DisplayGraphic* first);
    void consider(std::uint32_t i, const Vector2& p, double t);

    bool valid_ = false;
    std::vector<Entry> entries_;       // list order
    std::vector<std::uint32_t> loose_; // always asked: bounds not trusted
    std::vector<std::uint32_t> large_; // trusted, but too large for the grid
    std::vector<std::uint32_t> cell_start_, cell_items_;
    std::vector<std::uint32_t> found_;
    struct Span {
        int c0, c1, r0, r1;
    };
    std::vector<Span> spans_;           // kept between builds, as is fill_
    std::vector<std::uint32_t> fill_;
    double grid_x_ = 0.0, grid_y_ = 0.0, inv_w_ = 1.0, inv_h_ = 1.0;  // inverses: cells per world unit
    int cols_ = 0, rows_ = 0;
    std::uint32_t stamp_ = 0;
    std::size_t moved_ = 0;  // graphics turned loose since the build
};
