// One control of a panel layout: id, symbolic name, label, rectangle, the
// anchor its resizing follows and the two resizing modes; one class per kind.
#pragma once
#include <memory>
#include <vector>

#include "QORObject.h"
#include "QORString.h"
#include "Rectangle.h"

// Models the controls of a panel as objects that can be copied, edited and turned into real
// controls. The base class holds what the kinds share, such as the id, rectangle, anchor and
// resizing modes, while each subclass adds its own data and describes its kind. Callers can work
// through LayoutItem pointers alone: clone keeps the concrete type, and realise is handed a
// LayoutRealiser, so neither needs a switch on the kind code. A kind's fixed height matters when
// geometry is set, where it can replace the height of the given rectangle.
class LayoutRealiser;

// Horizontal resizing modes; the vertical ones share the numbers.
enum { HCT_LEFT = 0, HCT_RIGHT = 1, HCT_CENTRE = 2, HCT_FILL = 3 };
enum { VCT_TOP = 0, VCT_BOTTOM = 1, VCT_CENTRE = 2, VCT_FILL = 3 };

// Kind codes; 7 and 8 are not used.
enum LayoutItemKind {
    kButtonKind = 1,
    kRadioButtonKind = 2,
    kTickBoxKind = 3,
    kFrameKind = 4,
    kStaticTextKind = 5,
    kEditKind = 6,
    kListKind = 9,
    kComboKind = 10,
    kHScrollKind = 11,
    kVScrollKind = 12,
    kColorWellKind = 13,
    kCanvasKind = 14,
};

// Edit kinds of an edit item.
enum { kEditString = 0, kEditInteger = 1, kEditDouble = 2, kEditMultiLine = 3 };

// Abstract: a concrete kind has to supply clone, realise, kind and kind_name. Assignment is
// deleted here and so in the subclasses too, which keeps an item from being overwritten through a
// base reference with the data of another kind.
class LayoutItem : public QORObject {
public:
    LayoutItem();
    // Runs for every clone, because the subclasses' implicit copy constructors call it. Members a
    // subclass adds are copied automatically, but a new field of this class has to be considered
    // here.
    LayoutItem(const LayoutItem& other);
    LayoutItem& operator=(const LayoutItem&) = delete;
    ~LayoutItem() override;

    // Gives up the clone's ownership, so the caller has to delete the returned object.
    QORObject* copy() const override { return clone().release(); }
    // A copy of the item; editor state (selection, glyph) is not copied.
    virtual std::unique_ptr<LayoutItem> clone() const = 0;
    // Const, so realising leaves the item unchanged and one layout can be realised repeatedly.
    virtual void realise(LayoutRealiser& realiser) const = 0;
    // The kind's fixed control height in pixels, -1 for none.
    virtual int fixed_height() const { return -1; }
    virtual int kind() const = 0;
    virtual QORString kind_name() const = 0;
    // Every item stores a label, and set_label accepts one whatever this answers; it only tells
    // whether the kind has a use for it.
    virtual bool has_label() const { return false; }

    int id() const { return id_; }
    const QORString& name() const { return name_; }
    const QORString& label() const { return label_; }
    const QORRectangle& rect() const { return rect_; }
    int anchor_id() const { return anchor_id_; }
    const QORString& anchor_name() const { return anchor_name_; }
    int h_mode() const { return h_mode_; }
    int v_mode() const { return v_mode_; }

    // Takes the number and the symbolic name together so that the two change as a pair.
    void set_id(int id, const QORString& name);
    void set_label(const QORString& label) { label_ = label; }
    // With apply_fixed_height, a kind with a fixed height gets it whatever the
    // rectangle says (the width stays).
    void set_geometry(int anchor_id, const QORString& anchor_name, const QORRectangle& rect, int h_mode, int v_mode,
                      bool apply_fixed_height);
    // Changes the mode alone, without touching the rectangle or anchor. The value is not checked,
    // so pass one of the HCT codes, 0 to 3.
    void set_h_mode(int mode) { h_mode_ = mode; }
    void set_v_mode(int mode) { v_mode_ = mode; }
    void move_x(double dx);
    void move_y(double dy);
    // Keep the minimum corner.
    void change_width(double dw);
    void change_height(double dh);

    // Layout editor state.
    bool selected = false;
    // Untyped, so this class knows nothing of the object behind it. Since a copy does not take it
    // over, a cloned item does not share the original's glyph.
    void* glyph = nullptr;

private:
    int id_ = 0;
    QORString name_;
    QORString label_;
    QORRectangle rect_;
    int anchor_id_ = -1;
    QORString anchor_name_;
    // Both modes start at 0, so an item whose geometry was never set has the left and top modes.
    int h_mode_ = HCT_LEFT;
    int v_mode_ = VCT_TOP;
};

class ButtonItem : public LayoutItem {
public:
    // In the initialiser the outer name is the member and the inner one the parameter, so the
    // argument overrides the member's default.
    explicit ButtonItem(bool bitmap = false) : bitmap(bitmap) {}
    // Here *this is a ButtonItem, so the copy keeps the bitmap flag as well as the base data. A
    // class derived from this one needs its own clone, or its copies would be cut down to a
    // ButtonItem.
    std::unique_ptr<LayoutItem> clone() const override { return std::make_unique<ButtonItem>(*this); }
    void realise(LayoutRealiser& realiser) const override;
    int kind() const override { return kButtonKind; }
    // Both variants return the same kind code, so code that must tell them apart needs this name
    // or the flag.
    QORString kind_name() const override { return QORString(bitmap ? "BitmapButton" : "Button"); }
    bool has_label() const override { return true; }
    // The label names the bitmap resource.
    bool bitmap = false;
};

// A group is one leader (leader id -1, member 0, group size counting every
// button of the group) and members naming the leader, numbered from 1.
class RadioButtonItem : public LayoutItem {
public:
    std::unique_ptr<LayoutItem> clone() const override { return std::make_unique<RadioButtonItem>(*this); }
    void realise(LayoutRealiser& realiser) const override;
    // With the fixed height applied, a rectangle 100 wide and 40 high becomes 100 by 16.
    int fixed_height() const override { return 16; }
    int kind() const override { return kRadioButtonKind; }
    QORString kind_name() const override { return QORString("RadioButton"); }
    bool has_label() const override { return true; }
    // For a group of three, the leader has leader_id -1, member 0 and group_size 3, and the others
    // carry the leader's id with members 1 and 2. A new item counts as a leader until leader_id is
    // set.
    bool is_leader() const { return leader_id == -1; }
    int leader_id = -1;
    int member = 0;
    // Meaningful for the leader only; -1 means it has not been set.
    int group_size = -1;
};

class TickBoxItem : public LayoutItem {
public:
    std::unique_ptr<LayoutItem> clone() const override { return std::make_unique<TickBoxItem>(*this); }
    void realise(LayoutRealiser& realiser) const override;
    int fixed_height() const override { return 23; }
    int kind() const override { return kTickBoxKind; }
    QORString kind_name() const override { return QORString("TickBox"); }
    bool has_label() const override { return true; }
};

// Has no fixed height, so the rectangle's own height stands even when fixed heights are applied.
class FrameItem : public LayoutItem {
public:
    std::unique_ptr<LayoutItem> clone() const override { return std::make_unique<FrameItem>(*this); }
    void realise(LayoutRealiser& realiser) const override;
    int kind() const override { return kFrameKind; }
    QORString kind_name() const override { return QORString("Frame"); }
    bool has_label() const override { return true; }
};

class StaticTextItem : public LayoutItem {
public:
    std::unique_ptr<LayoutItem> clone() const override { return std::make_unique<StaticTextItem>(*this); }
    void realise(LayoutRealiser& realiser) const override;
    int fixed_height() const override { return 13; }
    int kind() const override { return kStaticTextKind; }
    QORString kind_name() const override { return QORString("Statictext"); }
    bool has_label() const override { return true; }
};

class EditItem : public LayoutItem {
public:
    explicit EditItem(int edit_kind = kEditString) : edit_kind(edit_kind) {}
    std::unique_ptr<LayoutItem> clone() const override { return std::make_unique<EditItem>(*this); }
    void realise(LayoutRealiser& realiser) const override;
    // Depends on the data, not just the class: string, integer and double fields are 23 high,
    // while a multi-line field answers -1 and keeps the height it was given.
    int fixed_height() const override { return edit_kind == kEditMultiLine ? -1 : 23; }
    int kind() const override { return kEditKind; }
    QORString kind_name() const override { return QORString("Edit"); }
    int edit_kind = kEditString;
};

class ListItem : public LayoutItem {
public:
    explicit ListItem(bool single_select = true) : single_select(single_select) {}
    std::unique_ptr<LayoutItem> clone() const override { return std::make_unique<ListItem>(*this); }
    void realise(LayoutRealiser& realiser) const override;
    int kind() const override { return kListKind; }
    QORString kind_name() const override { return QORString("List"); }
    // Part of the item's data, so clone carries it over along with the geometry.
    bool single_select = true;
};

class ComboItem : public LayoutItem {
public:
    // Copies count values; none are kept when count is 0 or values is null.
    ComboItem(int count = 0, const QORString* values = nullptr);
    std::unique_ptr<LayoutItem> clone() const override { return std::make_unique<ComboItem>(*this); }
    void realise(LayoutRealiser& realiser) const override;
    int fixed_height() const override { return 21; }
    int kind() const override { return kComboKind; }
    QORString kind_name() const override { return QORString("Combo"); }
    // Always matches the array returned by values(), as both read the same vector; 0 goes with a
    // null pointer.
    int count() const { return static_cast<int>(values_.size()); }
    // Null when there are no values.
    const QORString* values() const { return values_.empty() ? nullptr : values_.data(); }
    // Replaces the values, as the constructor takes them.
    void set_values(int count, const QORString* values);

private:
    // The item owns its strings, and a clone gets its own set. A pointer from values() must not be
    // kept across set_values or the item's destruction.
    std::vector<QORString> values_;
};

// Adds no data of its own; the two scroll kinds differ in their code, their name and what they
// realise.
class HScrollItem : public LayoutItem {
public:
    std::unique_ptr<LayoutItem> clone() const override { return std::make_unique<HScrollItem>(*this); }
    void realise(LayoutRealiser& realiser) const override;
    int kind() const override { return kHScrollKind; }
    QORString kind_name() const override { return QORString("HScroll"); }
};

class VScrollItem : public LayoutItem {
public:
    std::unique_ptr<LayoutItem> clone() const override { return std::make_unique<VScrollItem>(*this); }
    void realise(LayoutRealiser& realiser) const override;
    int kind() const override { return kVScrollKind; }
    QORString kind_name() const override { return QORString("VScroll"); }
};

class ColorWellItem : public LayoutItem {
public:
    std::unique_ptr<LayoutItem> clone() const override { return std::make_unique<ColorWellItem>(*this); }
    void realise(LayoutRealiser& realiser) const override;
    int kind() const override { return kColorWellKind; }
    QORString kind_name() const override { return QORString("ColorWell"); }
};

class CanvasItem : public LayoutItem {
public:
    // Without arguments this makes a glyph canvas. Both sorts share one kind code and name, so the
    // graphic flag is what separates them.
    CanvasItem(bool graphic = false, bool opengl = false) : graphic(graphic), opengl(opengl) {}
    std::unique_ptr<LayoutItem> clone() const override { return std::make_unique<CanvasItem>(*this); }
    void realise(LayoutRealiser& realiser) const override;
    int kind() const override { return kCanvasKind; }
    QORString kind_name() const override { return QORString("Canvas"); }
    // False: a glyph canvas.
    bool graphic = false;
    // The builder takes this choice for graphic canvases only; its call for glyph canvases has no
    // such parameter.
    bool opengl = false;
};
