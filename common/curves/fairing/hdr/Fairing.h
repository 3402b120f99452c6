// The timing curve of a key cell: cubic Bezier segments between control points
// in the unit square (x normalised time over the key's in-between frames,
// y progress towards the next key), with presets, ease curves, splitting and
// reversal for the timing editors.
#pragma once
#include <memory>
#include <vector>

#include "FairingCP.h"
#include "FairingWatcher.h"

class Fairing : public QORObject {
    QOR_DECLARE_CLASS(Fairing)
public:
    enum Preset {
        kLinear = 1,
        kSlowIn = 2,
        kSlowOut = 3,
        kSlowOutSlowIn = 4,
        kSlowOutToLinear = 5,
        kLinearToSlowIn = 6,
        kSlowOutFlatSlowIn = 7,
        kWobble = 8,
        kSquareZigzag = 9,
        kSmoothZigzag = 10,
        kRisingSquareZigzag = 11,
        kRisingSmoothZigzag = 12,
    };

    struct Location {
        int segment = 0;
        double t = 0.0;
    };
    struct EaseFrames {
        int ease_in = 0;
        int linear = 0;
        int ease_out = 0;
        int total = 0;
    };
    struct Pick {
        int index = -1;
        int kind = 0;  // for handles: 1 incoming, 2 outgoing
        double distance_squared = 0.0;
    };

    explicit Fairing(int length = 0);
    Fairing(const Fairing& other);
    Fairing& operator=(const Fairing& other);
    // Reads the layout of the stream's version; a stored curve of fewer than two
    // points reads as the linear curve and a negative length as 0.
    explicit Fairing(QORIStream& in);
    ~Fairing() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new Fairing(*this); }

    // Progress at a frame offset after the key, in [0, 1].
    double inq_value(int offset) const;
    // Height of the curve at normalised time x.
    double inq_y(double x) const;
    Location locate(double x) const;
    int inq_segment(double x) const;

    int length() const { return length_; }
    int step() const { return step_; }
    bool multiple_keys() const { return multiple_keys_; }
    int count() const { return static_cast<int>(points_.size()); }
    void set_length(int length);
    // Steps below 1 are taken as 1.
    void set_step(int step);
    void set_multiple_keys(bool multiple);
    FairingWatcher* watcher() const { return watcher_; }
    void set_watcher(FairingWatcher* w) { watcher_ = w; }

    // Null for an index out of range.
    FairingCP* point(int index);
    const FairingCP* point(int index) const;
    void set_point(int index, const Vector2& p, const Vector2& in, const Vector2& out);
    void reset(int n);

    void make_linear();
    void set_handles(const Vector2& out0, const Vector2& in1);
    void set_preset(int code);
    void make_oscillation(int n, double odd_height, double even_height, bool odd_sharp, bool even_sharp,
                          bool odd_add_x, bool even_from_x);
    void make_ease(int ease_in, int linear, int ease_out);
    EaseFrames inq_ease_frames() const;

    FairingCP* insert_point(int segment, double t);
    bool delete_point(const FairingCP* p);
    // Cuts the curve at a frame offset; this keeps the first part and the new
    // curve (the caller's) holds the rest. The caller sets this curve's length.
    Fairing* split_at(int offset);
    void reverse();

    void copy_to(Fairing& other) const;
    void copy_points_to(Fairing& other) const;
    bool inq_equal(const Fairing& other) const;

    Pick pick_point(const Vector2& p, double tolerance) const;
    Pick pick_handle(const Vector2& p, double tolerance) const;

private:
    void notify_changed() const;
    void make_points(std::initializer_list<FairingCP> points);
    // The linear curve in the records already held (growing to two), so that
    // records read in place stay where the stream registered them.
    void make_linear_in_place();

    int length_ = 0;
    int step_ = 1;
    bool multiple_keys_ = false;
    FairingWatcher* watcher_ = nullptr;
    // Reserved before a read, so that points read in place keep their addresses
    // while the stream reads (a deque would cost two allocations for every curve).
    std::vector<FairingCP> points_;
    // The vectors of the older layouts, kept for the same reason.
    std::unique_ptr<Vector2[]> stored_vectors_;
};

// The Bezier parameter at which a segment's x reaches v (in [0, 1]).
double fairing_solve_x(double x0, double x1, double x2, double x3, double v);
// Maps v into the box at o of extent e, coordinates of extent 1e-5 or less left
// alone; y is clamped into [0, 1].
Vector2 fairing_normalise_into(const Vector2& v, const Vector2& o, const Vector2& e);

// The process-wide mid-frame sampling flag read by Fairing::inq_value.
void set_fairing_mid_frame(bool on);
bool fairing_mid_frame();
