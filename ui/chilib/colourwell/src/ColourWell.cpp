/*
 * Paints a colour rectangle and turns mouse and drop events into drags, chooser links and change
 * notices. A left press and release without a drag brings up the installed chooser and creates one
 * link that the clicked well and the chooser's display well both point at. Colours set on the
 * display well travel through that link into the owner's receive_colour, while a colour dropped on
 * the owner goes the other way from on_drop. delete_link on either well destroys the link, whose
 * destructor clears the other well's pointer. set_colour by itself raises no colour_changed on the
 * well it is called on.
 */
#include "ColourWell.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "ColourWellChooser.h"
#include "ColourWellLink.h"
#include "DragService.h"
#include "WidgetClasses.h"

namespace {

int channel(double v) { return std::clamp(static_cast<int>(std::clamp(v, 0.0, 1.0) * 255.0), 0, 255); }

// The colour laid over a background grey (0 or 1) by its alpha.
QRgb over(const QORColour& c, double background) {
    const double a = std::clamp(static_cast<double>(c.alpha()), 0.0, 1.0);
    auto mix = [&](double v) { return channel(a * v + (1.0 - a) * background); };
    return qRgb(mix(c.red()), mix(c.green()), mix(c.blue()));
}

// Two one-pixel frames: raised (light top-left) or sunken (dark top-left).
void draw_frame(QPainter& p, const QRect& r, bool raised, const QColor& light, const QColor& dark) {
    // The top and left lines stop one pixel short, so the top-right and bottom-left corners take
    // the bottom-right colour.
    const QColor& top_left = raised ? light : dark;
    const QColor& bottom_right = raised ? dark : light;
    p.setPen(top_left);
    p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    p.setPen(bottom_right);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

}  // namespace

QRgb colour_well_rgb(const QORColour& c) { return qRgb(channel(c.red()), channel(c.green()), channel(c.blue())); }

ColourWell::ColourWell(QWidget* parent) : QWidget(parent) {
    const QORString formats[] = {QORString(kColourFormat)};
    drop_target_.set_formats(formats, 1);
    drop_target_.set_default_effect(kDropCopy);
    // on_drop is static, so the well passes itself as the user pointer. Drops from the platform
    // also need register_drop_target, which the constructor does not call.
    drop_target_.set_callbacks(&ColourWell::on_drop, this, nullptr, nullptr);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ColourWell::~ColourWell() {
    being_destroyed_ = true;
    delete_link();
}

void ColourWell::delete_link() {
    ColourWellLink* old = link_;
    // Cleared before the delete: the link's destructor calls set_link only on wells still holding
    // it, so it does not call back into this one.
    link_ = nullptr;
    delete old;
}

void ColourWell::set_colour(const QORColour& colour) {
    colour_ = colour;
    display_ = colour_well_rgb(colour);
    repaint();
    // Only a chooser well forwards. The owner takes the colour through receive_colour, which does
    // not forward, so it cannot bounce back.
    if (chooser_well_ && link_ != nullptr) link_->colour_chosen(colour);
}

void ColourWell::receive_colour(const QORColour& colour) {
    if (link_ == nullptr) return;
    colour_ = colour;
    display_ = colour_well_rgb(colour);
    repaint();
    colour_changed();
}

void ColourWell::set_link(ColourWellLink* link) {
    if (chooser_well_ && link != nullptr) {
        // Deleting the old link also clears the pointer in the well edited before. Handing in the
        // link already held must not delete it.
        if (link_ != link) delete_link();  // unlinks the well edited before
        link->set_display_well(this);
    }
    link_ = link;
    if (!being_destroyed_) update();
}

void ColourWell::colour_changed() {
    // Only the direct parent is asked; a missing parent or one that is no observer gives null and
    // nobody is told.
    if (auto* observer = dynamic_cast<ColourWellObserver*>(parentWidget())) observer->colour_well_changed(this);
}

void ColourWell::register_drop_target() { drop_target_.register_with(this); }

void ColourWell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, QColor(display_));
    if (colour_.alpha() < 1.0f) {
        // The board covers the middle half in four cells: a 40 by 40 well has cells of 10 pixels
        // from 10 to 29, and the border around them shows the colour without its alpha.
        const int dx = r.width() / 4, dy = r.height() / 4;
        const QColor on_black(over(colour_, 0.0)), on_white(over(colour_, 1.0));
        p.fillRect(dx, dy, dx, dy, on_black);
        p.fillRect(2 * dx, dy, dx, dy, on_white);
        p.fillRect(dx, 2 * dy, dx, dy, on_white);
        p.fillRect(2 * dx, 2 * dy, dx, dy, on_black);
    }
    const QColor light = palette().color(QPalette::Light), dark = palette().color(QPalette::Dark);
    // Etched: a sunken frame around a raised one; a bump is the reverse.
    const bool linked = link_ != nullptr;
    draw_frame(p, r, linked, light, dark);
    draw_frame(p, r.adjusted(1, 1, -1, -1), !linked, light, dark);
}

void ColourWell::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    pressed_ = true;
    dragged_ = false;
    drag_x_ = e->position().toPoint().x();
    drag_y_ = e->position().toPoint().y();
}

void ColourWell::mouseMoveEvent(QMouseEvent* e) {
    if (!pressed_ || !(e->buttons() & Qt::LeftButton) || drag_count_ >= 2) return;
    const QPoint p = e->position().toPoint();
    // A far move counts twice and starts the drag at once; a near one counts once, so the second
    // move starts it whatever its distance.
    if (std::abs(p.x() - drag_x_) + std::abs(p.y() - drag_y_) > kDragThreshold) ++drag_count_;
    ++drag_count_;
    if (drag_count_ >= 2) start_drag();
}

void ColourWell::start_drag() {
    data_source_.empty();
    // If the colour cannot be offered, the press stays active and a later move can try again.
    if (data_source_.offer_object(colour_)) {
        pressed_ = false;  // the drag loop takes the pointer
        dragged_ = true;
        QtDragRunner platform(this);
        data_source_.do_drag(drag_runner_ != nullptr ? *drag_runner_ : platform, kDropCopy);
    }
    drag_count_ = 0;
}

void ColourWell::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    const bool click = pressed_ && !dragged_ && drag_count_ < 2;
    pressed_ = false;
    dragged_ = false;
    if (click) clicked();
    drag_count_ = 0;
}

void ColourWell::clicked() {
    ColourWellChooser* chooser = colour_well_chooser();
    if (chooser == nullptr) return;
    chooser->show_window();
    // A click on the chooser's own well ends the editing instead of linking the well to itself.
    if (chooser_well_) {
        delete_link();
        update();
        return;
    }
    auto* link = new ColourWellLink(this);
    // The display well deletes the link it held, which also clears link_ here if this well was
    // already being edited; the new link is stored after that.
    chooser->set_target(link);
    set_link(link);
    chooser->show_colour(colour_);
}

void ColourWell::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    update();
}

void ColourWell::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (link_ != nullptr) {
        delete_link();
        update();
    }
}

bool ColourWell::on_drop(void* user, QORDropTarget& target) {
    auto* well = static_cast<ColourWell*>(user);
    std::unique_ptr<QORObject> ob = target.get_object(QORString(kColourFormat));
    if (auto* c = dynamic_cast<QORColour*>(ob.get())) {
        const QORColour colour = *c;
        // A chooser well's set_colour already passes the colour to its owner.
        well->set_colour(colour);
        // An unreadable drop leaves the cast null and the colour unchanged, yet the drop still
        // reports success.
        well->colour_changed();
        // Read after colour_changed, so a link dropped by the observer is not used.
        if (well->link_ != nullptr && !well->chooser_well_ && well->link_->display_well() != nullptr)
            well->link_->display_well()->receive_colour(colour);
    }
    return true;
}

bool register_colour_well_class() {
    static const bool registered = register_widget_class(
        QString::fromLatin1(ColourWell::kClassName), [](QWidget* parent) -> QWidget* {
            auto* well = new ColourWell(parent);
            well->register_drop_target();
            return well;
        });
    return registered;
}

bool ddx_value_control(QWidget* dialog, int id, QORColour& value, bool saving) {
    if (dialog == nullptr) return false;
    // The well has no meta-object of its own: find it by its C++ type.
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        auto* well = dynamic_cast<ColourWell*>(child);
        if (well == nullptr || well->control_id() != id) continue;
        if (saving)
            value = well->colour();
        else
            well->set_colour(value);
        return true;
    }
    return false;
}
