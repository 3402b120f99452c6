// The curve of a squidge set: an id shared across copies of the set, cargo,
// its place in the set's groups, dormant knots, attachments of its knots to
// beads of other curves, change batching and comparison by element ids.
#pragma once
#include "Squidge.h"

class AttachTransform;
class GroupOb;
class QORLinkedList;
class SetKnot;
class SquidgeCargo;
class SquidgeSet;
class SquidgeTable;

class SetSquidge : public Squidge {
    QOR_DECLARE_CLASS(SetSquidge)
public:
    enum Comparison { kOtherHasMore = 0, kThisHasMore = 1, kSame = 2, kIncompatible = 3 };

    SetSquidge() = default;
    explicit SetSquidge(QORIStream& in);
    ~SetSquidge() override;
    void storer(QOROStream& out) const override;
    // Same ids and paint flag; no cargo.
    SetSquidge* copy() const override;

    // Values are taken as world values.
    Knot* make_knot(const Vector2& p, const Vector2& in, const Vector2& out) override;
    Knot* make_knot(const Vector2& p) override;
    Knot* make_knot() override;
    Squidge* clone() const override;
    QORRectangle bounding_box() const override;
    void move_bead(Bead* b, Knot* k, double t) override;
    bool inq_query_a() const override { return editable_in_set(); }
    bool inq_query_b() const override { return editable_in_set(); }
    bool inq_query_c() const override { return editable_in_set(); }
    bool inq_query_d() const override { return editable_in_set(); }
    ViewTransform* transform() const override;
    virtual SetSquidge* new_empty() const { return new SetSquidge; }
    virtual void add_cargo(SquidgeCargo* c);
    virtual bool remove_cargo(SquidgeCargo* c);
    virtual void delete_bead_cargo();
    virtual void delete_all_cargo();
    virtual Bead* make_inactive_knot(double t, Knot* k);
    virtual Knot* activate(Bead* inactive) { return bead_to_knot(inactive); }
    virtual Bead* deactivate(Knot* k);
    virtual long get_id() const { return id_; }
    virtual void set_id(long id) { id_ = id; }
    virtual void register_ids(SquidgeTable& table, long set_id);
    virtual void unregister_ids(SquidgeTable& table, long set_id, bool keep);
    virtual void changed();
    virtual void reshaped();
    virtual void cargo_event_a();
    virtual void cargo_event_b();
    virtual bool extra_query() const { return false; }
    virtual bool get_display_flag() const { return display_flag_; }
    virtual void set_display_flag(bool on) { display_flag_ = on; }
    // Kinds of Comparison, this curve's extras against other's.
    virtual int compare_structure(const SquidgeTable& table, const SetSquidge* other, bool strict) const;
    virtual bool is_grouped() const { return group_ != nullptr; }
    // Appends every curve of the outermost group holding this one.
    virtual void collect_group(QORLinkedList& out) const;
    virtual bool group_selected() const;

    SetSquidge* clone_without_cargo() const;
    void begin_changes();
    void end_changes();
    // Attaches fill_knot (of another curve) to a new bead at t on stroke_knot's
    // segment; refused when that would close a cycle of attachments.
    bool attach_knot(SetKnot* stroke_knot, double t, SetKnot* fill_knot);
    void detach_knot(SetKnot* k);
    // Whether x leads to y through attachments; bounded on cyclic data.
    static bool is_attached_to(const SetSquidge* x, const SetSquidge* y);
    void apply_attachments();
    // Fills every knot's world cache, so that re-placed attachments move
    // nothing until apply_attachments.
    void cache_world() const;
    void adopt_attachment_transforms();
    AttachTransform* attachment_transform_for(const SetKnot* k) const;
    bool any_cargo_query() const;
    bool hand_over_cargo(SetSquidge* other);

    SquidgeSet* set() const { return set_; }
    void set_set(SquidgeSet* s) { set_ = s; }
    GroupOb* group() const { return group_; }
    void set_group(GroupOb* g) { group_ = g; }
    bool paint_flag() const { return paint_flag_; }
    void set_paint_flag(bool on) { paint_flag_ = on; }
    QORLinkedList* cargo_list() const { return cargo_list_; }
    SquidgeCargo* cargo() const { return cargo_; }
    void set_cargo(SquidgeCargo* c) { cargo_ = c; }
    bool batching() const { return batching_; }

private:
    bool editable_in_set() const;
    Knot* adopt_new_knot(SetKnot* k);

    long id_ = 0;
    QORLinkedList* cargo_list_ = nullptr;  // of SquidgeCargo, each owned
    SquidgeSet* set_ = nullptr;
    int spare_a_ = 0;
    int spare_b_ = 0;
    bool display_flag_ = true;
    bool paint_flag_ = true;
    GroupOb* group_ = nullptr;
    SquidgeCargo* cargo_ = nullptr;  // owned
    bool batching_ = false;
    bool change_pending_ = false;
};
