/*
 * Holds one window's stored placement: a rectangle, a visible flag and an optional extended record
 * that the layout owns. The rectangle may be in pixels or in fractions of an area; no unit is
 * stored with it, so is_fractions() decides before pixels are made or a window is fitted. The
 * stream constructors read the fields in the order the storers write them, with version checks for
 * older streams.
 */
#include "QORWindowLayout.h"

#include <new>

#include "QORClass.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(ExtendedLayoutInfo, "QORObject", 158)
QOR_DEFINE_CLASS(QORWindowLayout, "QORObject", 158)

// ---- ExtendedLayoutInfo

ExtendedLayoutInfo::ExtendedLayoutInfo(const QORString& key, int group) : key_(key), group_(group) {}

ExtendedLayoutInfo::ExtendedLayoutInfo(QORIStream& in) : QORObject(in), key_(in), strings_(in) { in >> group_; }

void ExtendedLayoutInfo::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(key_);
    out.store(strings_);
    out << group_;
}

QORObject* ExtendedLayoutInfo::copy() const { return new (std::nothrow) ExtendedLayoutInfo(*this); }

QORString ExtendedLayoutInfo::string_at(int index) const {
    if (index < 0 || index >= strings_.count()) return QORString("");
    return strings_.nth(index);
}

// ---- QORWindowLayout

QORWindowLayout::QORWindowLayout(const QORRectangle& r, bool visible) : rect_(r), visible_(visible) {}

QORWindowLayout::QORWindowLayout(QORIStream& in) : QORObject(in), rect_(in) {
    if (in.error() != 0) return;
    // An older stream has no flag here, so reading one would consume whatever follows the
    // rectangle.
    if (in.version() >= kVisibleVersion) {
        int flag = 1;
        in >> flag;
        visible_ = flag != 0;
    }
    if (in.error() != 0 || in.version() < kExtendedVersion) return;
    QORObject* ob = in.read_object(ExtendedLayoutInfo::descriptor());
    // A reference back to an object read before has another owner.
    if (ob == nullptr || in.last_read_was_back_reference()) return;
    extended_ = dynamic_cast<ExtendedLayoutInfo*>(ob);
    if (extended_ == nullptr) delete ob;
}

QORWindowLayout::~QORWindowLayout() { delete extended_; }

void QORWindowLayout::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(rect_);
    out << (visible_ ? 1 : 0);
    out << static_cast<const QORObject*>(extended_);
}

// The record is copied too, so that two layouts never delete the same one.
QORObject* QORWindowLayout::copy() const {
    auto* l = new (std::nothrow) QORWindowLayout(rect_, visible_);
    if (l && extended_) l->extended_ = static_cast<ExtendedLayoutInfo*>(extended_->copy());
    return l;
}

// Takes ownership of info. Without the test for the held record, passing it again would delete it
// and keep the dead pointer.
void QORWindowLayout::set_extended_info(ExtendedLayoutInfo* info) {
    if (info == extended_) return;
    delete extended_;
    extended_ = info;
}

// A zero width or height leaves that axis unscaled instead of dividing by zero.
void QORWindowLayout::to_fractions(double width, double height) {
    const double sx = width != 0.0 ? 1.0 / width : 1.0, sy = height != 0.0 ? 1.0 / height : 1.0;
    const Vector2 p(rect_.min_x() * sx, rect_.min_y() * sy);
    rect_ = QORRectangle(p, rect_.width() * sx, rect_.height() * sy);
}

void QORWindowLayout::to_pixels(double width, double height) {
    if (!is_fractions()) return;
    const Vector2 p(rect_.min_x() * width, rect_.min_y() * height);
    rect_ = QORRectangle(p, rect_.width() * width, rect_.height() * height);
}

void QORWindowLayout::fit_to_screen(double width, double height) {
    if (is_fractions()) {
        if (rect_.min_x() > 1.0) rect_.translate(Vector2(0.95 - rect_.min_x(), 0.0));
        if (rect_.min_y() > 1.0) rect_.translate(Vector2(0.0, 0.95 - rect_.min_y()));
        return;
    }
    // On a 1280 x 1024 screen a left edge at 1300 moves back to 1216, and a bottom edge at -100
    // moves down to 51.2.
    if (rect_.min_x() > 0.95 * width) rect_.translate(Vector2(0.95 * width - rect_.min_x(), 0.0));
    if (rect_.max_y() < 0.05 * height) rect_.translate(Vector2(0.0, 0.05 * height - rect_.max_y()));
}
