// Beads: points riding on the segment that starts at a knot, at a parameter in
// [0, 1], with cached world position and tangent; the knot's list of them in
// order of parameter; and the empty placeholder older files hold.
#pragma once
#include "Knot.h"

class Bead : public BaseBeadKnot {
    QOR_DECLARE_CLASS(Bead)
public:
    enum PositionState { kNoPosition = 0, kFastPosition = 1, kExactPosition = 2 };

    Bead(double t, Knot* k) : t_(t), knot_(k) {}
    Bead(const Bead&) = delete;
    Bead& operator=(const Bead&) = delete;
    // A parameter outside [0, 1] is reported and clamped.
    explicit Bead(QORIStream& in);
    ~Bead() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return clone(); }

    int kind() const override { return 1; }
    BaseBeadKnot* next_along() const override;
    BaseBeadKnot* prev_along() const override;
    bool has_parameter() const override { return true; }
    virtual ViewTransform* effective_transform() const { return transform_; }
    virtual void set_transform(ViewTransform* tr) { transform_ = tr; }
    virtual const QORColour& colour() const { return shared_element_colour(); }
    virtual SetRecord* inq_set_record() const { return nullptr; }
    virtual void set_parameter(double t);
    virtual void set_knot(Knot* k);
    virtual void before_evaluate() const {}
    virtual void after_refresh() {}
    virtual void refresh();
    virtual Bead* clone() const;
    virtual bool inq_extra_query() const { return false; }

    double t() const { return t_; }
    Knot* knot() const { return knot_; }
    Bead* prev() const { return prev_; }
    Bead* next() const { return next_; }
    void set_links(Bead* prev, Bead* next) {
        prev_ = prev;
        next_ = next;
    }

    Vector2 position() const;
    Vector2 position_fast() const;
    Vector2 compute_position() const;
    Vector2 compute_position_fast() const;
    Vector2 tangent() const;
    Vector2 normal() const;
    int position_state() const { return position_state_; }

private:
    friend class BeadList;
    double t_ = 0.0;
    Knot* knot_ = nullptr;  // not owned
    Bead* prev_ = nullptr;
    Bead* next_ = nullptr;
    mutable int position_state_ = kNoPosition;
    mutable bool tangent_valid_ = false;
    mutable Vector2 position_cache_;
    mutable Vector2 tangent_cache_;
};

class BeadList : public QORObject {
    QOR_DECLARE_CLASS(BeadList)
public:
    BeadList() = default;
    BeadList(const BeadList&) = delete;
    BeadList& operator=(const BeadList&) = delete;
    explicit BeadList(QORIStream& in);
    ~BeadList() override;
    void storer(QOROStream& out) const override;

    // Refuses (and reports) a parameter outside [0, 1]; equal parameters keep
    // their insertion order.
    virtual void insert(Bead* b);
    virtual void remove(Bead* b);
    virtual void reposition(Bead* b, double t);
    virtual BeadList* clone(Knot* new_knot) const;

    void refresh_all();
    // Every bead's knot becomes k when given; t becomes (t + offset) / divisor
    // when divisor is not 0.
    void rescale(Knot* k, double divisor, double offset);
    void merge_after_refit(BeadList* other, Knot* k, double a);
    // Moves the beads of other after this list's, other left empty.
    void append_list(BeadList* other);

    Bead* head() const { return head_; }
    Bead* tail() const { return tail_; }
    bool is_empty() const { return head_ == nullptr; }
    int count() const;
    // Unlinks the chain from b on into a new list (b null: an empty one).
    BeadList* cut_before(Bead* b);
    // Forgets its beads without touching or deleting them.
    void release() { head_ = tail_ = nullptr; }
    // Read inside a set: deletes nothing until the set has settled it.
    void settle_read() { read_pending_ = false; }

private:
    void append_unchecked(Bead* b);
    Bead* head_ = nullptr;
    Bead* tail_ = nullptr;
    bool read_pending_ = false;
};

class BeadData : public QORObject {
    QOR_DECLARE_CLASS(BeadData)
public:
    BeadData() = default;
    explicit BeadData(QORIStream& in);
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new BeadData; }
};
