/*
 * Keeps the state shared by paint objects: a word of flags with a mask of the bits that were
 * touched, a change stamp, a label, and links to dependants and a delegate. The setters mark bits
 * in changed_, and add() uses that mask to merge just those settings into another object.
 * notify_changed() stamps the object and then tells the dependants. Paint and delegate point at
 * each other and either one frees the other, so set_delegate(), set_paint() and the two take
 * methods always cut or tie both sides.
 */
#include "PaintOb.h"

#include "QORClass.h"
#include "QORLinkedList.h"
#include "StreamRefs.h"
#include "ViewTransform.h"

QOR_DEFINE_ABSTRACT_CLASS(PaintOb, "QORObject", -1)
QOR_DEFINE_ABSTRACT_CLASS(PaintObDelegate, "QORObject", -1)

using namespace paint_flags;

namespace {
// Reads the shared counter without advancing it.
int clock_value() { return curve_stamp().value; }
}  // namespace

PaintOb::PaintOb() { set_flag(kOn | kEditable, true); }

// A copy starts unselected, unmodified and editable, and takes no delegate, owner or dependants
// along.
PaintOb::PaintOb(const PaintOb& o)
    : QORObject(o), flags_(o.flags_), changed_(o.changed_), inherited_(o.inherited_), label_(o.label_) {
    clear_flag(kModified | kSelected | kCopyCleared);
    set_flag(kEditable, true);
}

PaintOb::PaintOb(QORIStream& in) : QORObject(in) {
    int format = 0, flags = 0, changed = 0;
    long label = 0;
    in >> format >> label >> flags >> changed;
    if (in.error() != 0) return;
    label_ = static_cast<int>(label);
    flags_ = static_cast<unsigned>(flags);
    changed_ = static_cast<unsigned>(changed);
    // A delegate is written inside its paint object and names it back, or it
    // is the delegate being read around this object, still without paint,
    // which binds the object itself; anything else has another owner or none,
    // and is refused.
    QORObject* d = in.read_object(QORObject::descriptor());
    if (d != nullptr) {
        // Asked at once, because a further read from the stream would change the answer.
        const bool shared = in.last_read_was_back_reference();
        auto* del = dynamic_cast<PaintObDelegate*>(d);
        if (!shared && del != nullptr && del->stored_paint() == this) {
            delegate_ = del;
        } else if (shared && del != nullptr && del->stored_paint() == nullptr) {
            // Bound by the delegate once this object is read.
        } else {
            if (!shared) {
                // The delegate's destructor deletes the paint it holds, so it must let go of it
                // first. A back reference is not deleted at all, as something else already holds
                // that object.
                if (del != nullptr) del->forget_paint();
                delete d;
            }
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            return;
        }
    }
    if (in.error() != 0) return;
    // The owner is the set being read: a reference back to it.
    QORObject* o = in.read_object(QORObject::descriptor());
    if (o != nullptr) {
        if (!in.last_read_was_back_reference() || !o->is_a("BasePaintSet")) {
            if (!in.last_read_was_back_reference()) delete o;
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            return;
        }
        owner_ = o;
    }
}

// Dependants are told while the object still exists and are then deleted. take_delegate() cuts
// both links before the delete, or the delegate's destructor would delete this object a second
// time.
PaintOb::~PaintOb() {
    if (display_paint_ != nullptr)
        program_error_stream("kaldra_plugins/vector/render/renderer/src/PaintOb", __LINE__)
            << "destroying paint when displaypaint is still present";
    if (dependants_ != nullptr) {
        for (QORLinkOb* l = dependants_->head(); l != nullptr; l = l->next()) {
            auto* d = static_cast<PaintDependant*>(l->object());
            d->paint_going(this);
            delete d;
        }
        dependants_->clear();
        delete dependants_;
    }
    if (dependant_ != nullptr) {
        dependant_->paint_going(this);
        delete dependant_;
    }
    delete take_delegate();
}

// Selection and modification belong to the session and are masked out of the stored flags.
void PaintOb::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << 6;
    out << label_;
    out << static_cast<int>(flags_ & ~(kModified | kSelected));
    out << static_cast<int>(changed_);
    out << static_cast<const QORObject*>(delegate_);
    out << owner_;
}

// Marks the bits as touched even when their value stays the same, since add() passes on what was
// set and not what differs.
unsigned PaintOb::set_flag(unsigned bits, bool on) {
    if (on)
        flags_ |= bits;
    else
        flags_ &= ~bits;
    changed_ |= bits;
    return bits;
}

void PaintOb::clear_flag(unsigned bits) {
    flags_ &= ~bits;
    changed_ |= bits;
}

// The value is masked, so an oversized one cannot spill into the neighbouring fields.
void PaintOb::set_field(unsigned shift, unsigned value) {
    flags_ = (flags_ & ~(kFieldMask << shift)) | ((value & kFieldMask) << shift);
    changed_ |= kFieldMask << shift;
}

// The stamp is renewed before the dependants are called, so they already see the new one.
void PaintOb::notify_changed() {
    set_flag(kModified, true);
    stamp_ = clock_value();
    if (dependants_ != nullptr)
        for (QORLinkOb* l = dependants_->head(); l != nullptr; l = l->next())
            static_cast<PaintDependant*>(l->object())->paint_changed(this);
    if (dependant_ != nullptr) dependant_->paint_changed(this);
}

// Flags cannot be blended: the other's word is taken whole, and a null other clears all of them,
// kOn included.
void PaintOb::interpolate(const PaintOb* other, double, bool take_flags, bool) {
    if (!take_flags) return;
    flags_ = other != nullptr ? other->flags_ : 0;
    changed_ = other != nullptr ? other->changed_ : 0;
}

void PaintOb::add(const PaintOb* other, bool take_inherited) {
    if (other != nullptr) {
        // Copies the bits the other touched, except those in inherited_: touched 110 with
        // inherited 010 leaves 100, so a single bit is taken over.
        const unsigned m = other->changed_ & ~inherited_;
        flags_ = (flags_ & ~m) | (other->flags_ & m);
        changed_ |= m;
        if (take_inherited) inherited_ = other->changed_;
    } else if (take_inherited) {
        inherited_ = 0;
    }
}

void PaintOb::set_value(int v) {
    value_ = v;
    stamp_ = clock_value();
}

// delegate_ is set before the call to set_paint(), which calls back here; the second call then
// finds nothing to do and the recursion ends.
void PaintOb::set_delegate(PaintObDelegate* d) {
    if (d == delegate_) return;
    delete take_delegate();
    delegate_ = d;
    if (d != nullptr) d->set_paint(this);
}

// Clearing the pointer first keeps take_paint() from calling back. The caller owns the result.
PaintObDelegate* PaintOb::take_delegate() {
    PaintObDelegate* old = delegate_;
    delegate_ = nullptr;
    if (old != nullptr) old->take_paint();
    return old;
}

// With a delegate, the selection lives there and the paint's own flag is not used;
// deselect_paint() and paint_is_selected() follow the same rule.
void PaintOb::select_paint(PaintOb* p) {
    if (p == nullptr) return;
    if (p->delegate_ != nullptr)
        p->delegate_->select();
    else
        p->select();
}

void PaintOb::deselect_paint(PaintOb* p) {
    if (p == nullptr) return;
    if (p->delegate_ != nullptr)
        p->delegate_->deselect();
    else
        p->deselect();
}

bool PaintOb::paint_is_selected(const PaintOb* p) {
    if (p == nullptr) return false;
    return p->delegate_ != nullptr ? p->delegate_->is_selected() : p->is_selected();
}

// The list is made on first use and owns its dependants: the destructor deletes them.
void PaintOb::add_dependant(PaintDependant* d) {
    if (dependants_ == nullptr) dependants_ = new QORLinkedList;
    dependants_->append(d);
    d->set_paint(this);
}

// Does not delete d, which goes back to the caller. True says that a list exists, not that d was
// in it.
bool PaintOb::remove_dependant(PaintDependant* d) {
    if (dependants_ == nullptr) return false;
    dependants_->remove(d);
    return true;
}

// ---- delegate ----

PaintObDelegate::PaintObDelegate(PaintOb* p) { set_paint(p); }

PaintObDelegate::PaintObDelegate(QORIStream& in) : QORObject(in) {
    // Only a reference back to the paint object being read: that object binds
    // the delegate itself.
    if (in.version() > 8) paint_ = read_borrowed<PaintOb>(in);
}

// Takes the paint down too; the links are cut first so that neither is deleted twice.
PaintObDelegate::~PaintObDelegate() { delete take_paint(); }

void PaintObDelegate::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(paint_);
}

// A paint held before is deleted, not handed back; take_paint() is the way to keep it.
void PaintObDelegate::set_paint(PaintOb* p) {
    if (p == paint_) return;
    delete take_paint();
    paint_ = p;
    if (p != nullptr) p->set_delegate(this);
}

PaintOb* PaintObDelegate::take_paint() {
    PaintOb* old = paint_;
    paint_ = nullptr;
    if (old != nullptr && old->delegate() == this) old->take_delegate();
    return old;
}

// If clone() gives null, no paint is copied, so nothing is left without an owner.
PaintObDelegate* PaintObDelegate::copy_with_paint() const {
    PaintObDelegate* d = clone();
    if (d != nullptr) d->set_paint(copy_paint());
    return d;
}
