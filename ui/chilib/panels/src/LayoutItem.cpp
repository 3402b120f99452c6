/*
 * Holds what every layout item has in common (identity, label, rectangle, anchor and resizing
 * modes) and turns each kind of item into its control. PanelLayout calls realise through the base
 * class, and the override picks the matching make_ call on the realiser, adding the arguments
 * peculiar to its kind. Realising is const, so one layout can be realised repeatedly.
 */
#include "LayoutItem.h"

#include "LayoutRealiser.h"

LayoutItem::LayoutItem() : rect_(Vector2(0, 0), Vector2(10, 10)), anchor_name_("-1") {}

// Copies field by field, which is what layout snapshots rely on. A field added to the base class
// must be added to this list too, or copies will silently carry its default.
LayoutItem::LayoutItem(const LayoutItem& other)
    : QORObject(other),
      id_(other.id_),
      name_(other.name_),
      label_(other.label_),
      rect_(other.rect_),
      anchor_id_(other.anchor_id_),
      anchor_name_(other.anchor_name_),
      h_mode_(other.h_mode_),
      v_mode_(other.v_mode_) {}

LayoutItem::~LayoutItem() = default;

void LayoutItem::set_id(int id, const QORString& name) {
    id_ = id;
    name_ = name;
}

void LayoutItem::set_geometry(int anchor_id, const QORString& anchor_name, const QORRectangle& rect, int h_mode,
                              int v_mode, bool apply_fixed_height) {
    anchor_id_ = anchor_id;
    anchor_name_ = anchor_name;
    rect_ = rect;
    const int fixed = fixed_height();
    // A fixed height of zero or less means the kind has none. With rect height 50 and
    // fixed_height() 20, the item ends up 20 high when the flag is set and stays 50 when it is
    // not.
    if (apply_fixed_height && fixed > 0) rect_.set_height(fixed);
    h_mode_ = h_mode;
    v_mode_ = v_mode;
}

void LayoutItem::move_x(double dx) { rect_.translate(Vector2(dx, 0)); }
void LayoutItem::move_y(double dy) { rect_.translate(Vector2(0, dy)); }
void LayoutItem::change_width(double dw) { rect_.set_width(rect_.width() + dw); }
// Relative to the current height and without consulting fixed_height(): 20 changed by 5 asks for
// 25 even for a fixed-height kind.
void LayoutItem::change_height(double dh) { rect_.set_height(rect_.height() + dh); }

void ButtonItem::realise(LayoutRealiser& r) const {
    r.make_button(id(), label(), rect(), anchor_id(), h_mode(), v_mode(), bitmap);
}

void RadioButtonItem::realise(LayoutRealiser& r) const {
    // A leader reports its own id as the group id, so leader 1001 and its members all arrive at
    // the realiser with 1001.
    r.make_radiobutton(id(), label(), rect(), anchor_id(), h_mode(), v_mode(), is_leader() ? id() : leader_id,
                       group_size, member);
}

void TickBoxItem::realise(LayoutRealiser& r) const {
    r.make_tickbox(id(), label(), rect(), anchor_id(), h_mode(), v_mode());
}

void FrameItem::realise(LayoutRealiser& r) const {
    r.make_frame(id(), label(), rect(), anchor_id(), h_mode(), v_mode());
}

void StaticTextItem::realise(LayoutRealiser& r) const {
    r.make_static_text(id(), label(), rect(), anchor_id(), h_mode(), v_mode());
}

void EditItem::realise(LayoutRealiser& r) const {
    r.make_edit_text(id(), label(), rect(), anchor_id(), h_mode(), v_mode(), edit_kind);
}

void ListItem::realise(LayoutRealiser& r) const {
    r.make_list(id(), label(), rect(), anchor_id(), h_mode(), v_mode(), single_select);
}

ComboItem::ComboItem(int count, const QORString* values) { set_values(count, values); }

// Replaces the list with copies of the strings; a count of zero or less, or null values, leaves it
// empty. The values must not point into this item's own list, which is cleared before the copying.
void ComboItem::set_values(int count, const QORString* values) {
    values_.clear();
    if (count > 0 && values != nullptr) values_.assign(values, values + count);
}

void ComboItem::realise(LayoutRealiser& r) const {
    r.make_combo(id(), label(), rect(), anchor_id(), h_mode(), v_mode(), count(), values());
}

void HScrollItem::realise(LayoutRealiser& r) const {
    r.make_h_slider(id(), label(), rect(), anchor_id(), h_mode(), v_mode());
}

void VScrollItem::realise(LayoutRealiser& r) const {
    r.make_v_slider(id(), label(), rect(), anchor_id(), h_mode(), v_mode());
}

void ColorWellItem::realise(LayoutRealiser& r) const {
    r.make_color_well(id(), label(), rect(), anchor_id(), h_mode(), v_mode());
}

void CanvasItem::realise(LayoutRealiser& r) const {
    r.make_canvas(id(), label(), rect(), anchor_id(), h_mode(), v_mode(), graphic, opengl);
}
