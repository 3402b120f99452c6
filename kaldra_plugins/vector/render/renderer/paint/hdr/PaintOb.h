// The base of fills, strokes and attached fills: the flags word with its
// changed and inherited masks, the label within the paint set, dependants, the
// bound delegate and the change stamp; and PaintObDelegate, its one-to-one
// companion through which per-frame paint stands in for it.
#pragma once
#include "QORObject.h"
#include "Rectangle.h"

// Defines the interface a paint set drives its members through, with defaults that let a simple
// paint override little: the copies for frame, list and undo all fall back to clone(), and the
// selection calls work on one bit of the flags word. Concrete paints supply paint_type(), bounds()
// and clone(), and replace the hooks for computing, invalidating and resolving curves when they
// hold derived data. A paint and its delegate point at each other through raw pointers, so both
// sides have to be kept in step when either is bound, taken or destroyed.
class Imager;
class PaintOb;
class PaintObDelegate;
class QORLinkedList;
class SquidgeSet;
class SquidgeTable;
class StrokeBead;

// An object told of a paint object's changes and deleted with it.
class PaintDependant : public QORObject {
public:
    virtual void paint_changed(PaintOb*) {}
    virtual void paint_going(PaintOb*) {}
    // Stores the back pointer alone; the paint is not told, so this does not enrol the dependant
    // with it.
    void set_paint(PaintOb* p) { paint_ = p; }
    PaintOb* paint() const { return paint_; }

private:
    PaintOb* paint_ = nullptr;
};

// What a transform does to paint: flag 4 asks strokes to scale their widths.
struct TransformNotice {
    // The defaults describe a transform that asks nothing of the paint: no flag set and a scale of
    // 1.
    unsigned char flags = 0;
    double scale = 1.0;
};

namespace paint_flags {
constexpr unsigned kOn = 0x1, kModified = 0x2, kSelected = 0x4, kEditable = 0x8, kCopyCleared = 0x10;
// Bit 0x40 has two names, and which applies depends on the concrete type: a stroke reads it as
// italic, so code holding a plain PaintOb must know the type before testing it.
constexpr unsigned kWinding = 0x40, kItalic = 0x40, kClosed = 0x80, kAutoScale = 0x100, kForward = 0x200;
// Each shift starts a two-bit field, so the three fill bits 10 to 15 without overlapping. For
// example, flags of 0x3000 shifted right by 12 and masked with 3 give 3, a stroke's miter corner.
constexpr unsigned kStartCapShift = 10, kCornerShift = 12, kEndCapShift = 14, kFieldMask = 0x3;
}  // namespace paint_flags

class PaintOb : public QORObject {
    QOR_DECLARE_CLASS(PaintOb)
public:
    PaintOb();
    PaintOb(const PaintOb& o);
    // Memberwise assignment would copy the raw owner, dependant and delegate pointers and leave
    // two paints claiming the same companions.
    PaintOb& operator=(const PaintOb&) = delete;
    explicit PaintOb(QORIStream& in);
    ~PaintOb() override;
    void storer(QOROStream& out) const override;

    virtual int paint_type() const = 0;
    virtual void image(Imager&) {}
    // Not const, because an implementation may have to recompute its derived extent before
    // answering.
    virtual QORRectangle bounds() = 0;
    virtual void clear_modified() { clear_flag(paint_flags::kModified); }
    virtual PaintOb* clone() const = 0;
    virtual PaintOb* copy_for_frame() const { return clone(); }
    virtual PaintOb* copy_for_list() const { return clone(); }
    virtual PaintOb* copy_for_undo() const { return clone(); }
    virtual void select() { set_flag(paint_flags::kSelected, true); }
    virtual void deselect() { clear_flag(paint_flags::kSelected); }
    virtual bool is_selected() const { return (flags_ & paint_flags::kSelected) != 0; }
    virtual bool is_valid() { return true; }
    virtual void transform_notice(const TransformNotice&) {}
    virtual void key_first_bead() {}
    virtual void clear_label() { label_ = 0; }
    virtual void clear_changed() { changed_ = 0; }
    virtual void clear_inherited() { inherited_ = 0; }
    virtual void interpolate(const PaintOb* other, double t, bool take_flags, bool hsv);
    virtual void add(const PaintOb* other, bool take_inherited);
    virtual void subtract(const PaintOb*) {}
    virtual bool resolve(SquidgeSet*, SquidgeTable*) { return true; }
    virtual void compute() {}
    virtual void invalidate() {}
    virtual void drop_curves() {}
    virtual bool release() { return false; }
    virtual void set_value(int v);
    // Writes the value and does nothing else, whatever set_value() is overridden to do.
    virtual void set_value_quiet(int v) { value_ = v; }
    virtual int latest_stamp() const { return stamp_; }

    unsigned set_flag(unsigned bits, bool on);
    void clear_flag(unsigned bits);
    // A two-bit field (caps and corner) at shift, marked changed.
    void set_field(unsigned shift, unsigned value);
    // Gives a value from 0 to 3; a shift other than the three constants would read across
    // unrelated flag bits.
    unsigned field(unsigned shift) const { return (flags_ >> shift) & paint_flags::kFieldMask; }
    void notify_changed();

    void set_delegate(PaintObDelegate* d);
    PaintObDelegate* take_delegate();
    PaintObDelegate* delegate() const { return delegate_; }
    static void select_paint(PaintOb* p);
    static void deselect_paint(PaintOb* p);
    static bool paint_is_selected(const PaintOb* p);
    void add_dependant(PaintDependant* d);
    bool remove_dependant(PaintDependant* d);
    // Replaces a single pointer held apart from the dependants_ list; the dependant held before is
    // neither deleted nor notified here.
    void set_dependant(PaintDependant* d) { dependant_ = d; }

    unsigned flags() const { return flags_; }
    unsigned changed() const { return changed_; }
    unsigned inherited() const { return inherited_; }
    void set_changed_mask(unsigned m) { changed_ = m; }
    int label() const { return label_; }
    void set_label(int l) { label_ = l; }
    // The paint set holding the object (a BasePaintSet), not owned.
    QORObject* owner() const { return owner_; }
    // A plain assignment: the set itself is not changed, so its own membership has to be updated
    // separately.
    void set_owner(QORObject* o) { owner_ = o; }
    int value() const { return value_; }
    int stamp() const { return stamp_; }
    void* display_paint() const { return display_paint_; }
    void set_display_paint(void* d) { display_paint_ = d; }

protected:
    unsigned flags_ = 0;
    unsigned changed_ = 0;
    unsigned inherited_ = 0;

private:
    QORObject* owner_ = nullptr;
    int label_ = 0;
    QORLinkedList* dependants_ = nullptr;
    PaintDependant* dependant_ = nullptr;
    int value_ = 0;
    void* display_paint_ = nullptr;
    PaintObDelegate* delegate_ = nullptr;
    int stamp_ = 0;
};

class PaintObDelegate : public QORObject {
    QOR_DECLARE_CLASS(PaintObDelegate)
public:
    explicit PaintObDelegate(PaintOb* p = nullptr);
    PaintObDelegate(const PaintObDelegate&) = delete;
    PaintObDelegate& operator=(const PaintObDelegate&) = delete;
    explicit PaintObDelegate(QORIStream& in);
    ~PaintObDelegate() override;
    void storer(QOROStream& out) const override;

    virtual PaintObDelegate* clone() const = 0;
    // Answers null when no paint is bound, so the caller must check before using the copy.
    virtual PaintOb* copy_paint() const { return paint_ != nullptr ? paint_->clone() : nullptr; }
    virtual void select() {
        if (paint_) paint_->select();
    }
    virtual void deselect() {
        if (paint_) paint_->deselect();
    }
    virtual bool is_selected() const { return paint_ != nullptr && paint_->is_selected(); }
    virtual void bead_removed(StrokeBead*) {}
    virtual void bead_added(StrokeBead*) {}
    virtual StrokeBead* matching_bead(const StrokeBead*) const { return nullptr; }
    virtual StrokeBead* copy_bead(const StrokeBead*) const { return nullptr; }
    virtual bool answers_true() const { return true; }
    // Virtual, so a delegate may answer with another paint; stored_paint() gives the raw member
    // regardless.
    virtual PaintOb* get_paint() const { return paint_; }

    void set_paint(PaintOb* p);
    PaintOb* take_paint();
    PaintObDelegate* copy_with_paint() const;
    // The paint named by a stream, before its paint object has named this delegate.
    PaintOb* stored_paint() const { return paint_; }
    // Clears this side of the link only. The paint's own delegate pointer keeps its value, so this
    // suits a paint that is going away or has already let go.
    void forget_paint() { paint_ = nullptr; }

private:
    PaintOb* paint_ = nullptr;
};
