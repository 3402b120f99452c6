// A path record of the graphics state: its elements in device space (kept by
// index in the record's own store, shared by copy), the current point, and
// the two flags that tell the device whether the path changed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum PSPathTag : uint8_t { PS_PATH_END = 0, PS_PATH_MOVETO = 2, PS_PATH_CLOSE = 3, PS_PATH_CURVETO = 4, PS_PATH_LINETO = 5 };

struct PSPathElement {
    uint8_t tag;
    float p[6];
};

struct PSPath {
    std::vector<PSPathElement> elements;
    bool has_current_point = false;
    double cx = 0, cy = 0;  // current point, device space
    double sx = 0, sy = 0;  // subpath start
    bool changed_since_save = true;
    bool changed_since_restore = true;
    int last = 0;  // tag of the last element written

    void reset();
    void mark() { changed_since_save = false; }
    void end_marker();
    // The elements before the end marker (or all).
    size_t drawn_count() const;
};

// The most elements one path holds: more is a limitcheck.
constexpr size_t kPSMaxPathElements = 2000000;
// The most elements all graphics-state records may hold when one more is saved.
constexpr size_t kPSMaxSavedPathElements = 4000000;

struct PSPathIterator {
    const PSPath* path = nullptr;
    size_t next = 0;
    double points[6] = {};
    int tag = 0;
};
// Path construction in user space for the font programs; false after the error.
bool ps_path_moveto(double x, double y);
bool ps_path_rmoveto(double dx, double dy);
bool ps_path_rlineto(double dx, double dy);
// Three points, each relative to the current point.
bool ps_path_rcurveto(const double d[6]);
bool ps_path_curveto(const double u[6]);
void ps_path_closepath();
bool ps_path_current_point(double& x, double& y);
// Makes the point current without writing an element or changing a flag.
void ps_path_set_current_point(double x, double y);
// Appends the elements to the current path (in device space) and takes the
// current point from the last one.
void ps_path_append(const std::vector<PSPathElement>& elements);

void ps_path_iterator_init(PSPathIterator& it, const PSPath& path);
// The next element's tag, 0 at the end or at an end marker; its points in it.points.
int ps_path_iterator_next(PSPathIterator& it);
