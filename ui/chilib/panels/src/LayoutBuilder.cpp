/*
 * Builds a panel layout in code, one item at a time, and hands the finished result to the layout
 * registry. The add_ methods create an item of the right kind and pass it through add, which names
 * it and appends it, so call order becomes item order. Geometry comes separately: add_resizing
 * looks the item up by id and therefore must follow the call that added it. After release_layout
 * the builder holds no layout, and further calls change nothing; a builder destroyed before that
 * takes its layout with it.
 */
#include "LayoutBuilder.h"

#include "LayoutRegistry.h"
#include "Settings.h"

namespace {
// Shared by all builders, so the opener runs at most once until reset_editor_opened clears the
// flag.
struct EditorState {
    bool opened = false;
    std::function<void()> opener;
};
EditorState& editor_state() {
    // Being local to the function, the state is constructed on first use, so a builder or opener
    // set up during static initialisation finds it ready.
    static EditorState state;
    return state;
}
}  // namespace

void LayoutBuilder::set_editor_opener(std::function<void()> opener) { editor_state().opener = std::move(opener); }
void LayoutBuilder::reset_editor_opened() { editor_state().opened = false; }

LayoutBuilder::LayoutBuilder(const QORString& name) : layout_(std::make_unique<PanelLayout>(name)) {
    EditorState& editor = editor_state();
    if (!editor.opened && defaults_bool(QORString("LayoutEditting"), false)) {
        // Set before the opener runs: a builder constructed inside the opener would otherwise call
        // it again without end. The flag is set even when no opener is installed.
        editor.opened = true;
        if (editor.opener) editor.opener();
    }
}

LayoutBuilder::~LayoutBuilder() = default;

void LayoutBuilder::add(std::unique_ptr<LayoutItem> item, int id, const QORString& name, const QORString& label) {
    // Once the layout is released, the item is simply destroyed here with its unique_ptr.
    if (!layout_) return;
    item->set_id(id, name);
    item->set_label(label);
    layout_->add_item(std::move(item));
}

void LayoutBuilder::add_button(int id, const QORString& name, const QORString& label) {
    add(std::make_unique<ButtonItem>(false), id, name, label);
}
void LayoutBuilder::add_bitmap_button(int id, const QORString& name, const QORString& bitmap_name) {
    add(std::make_unique<ButtonItem>(true), id, name, bitmap_name);
}
void LayoutBuilder::add_frame(int id, const QORString& name, const QORString& label) {
    add(std::make_unique<FrameItem>(), id, name, label);
}
void LayoutBuilder::add_tickbox(int id, const QORString& name, const QORString& label) {
    add(std::make_unique<TickBoxItem>(), id, name, label);
}
void LayoutBuilder::add_static_text(int id, const QORString& name, const QORString& text) {
    add(std::make_unique<StaticTextItem>(), id, name, text);
}

// Adds a group's leader. A group of three could be a leader 1001 with group_size 3, then members
// 1002 and 1003 added through the other overload with leader_id 1001 and member 1 and 2.
void LayoutBuilder::add_radiobutton(int id, const QORString& name, const QORString& label, int group_size) {
    auto item = std::make_unique<RadioButtonItem>();
    item->group_size = group_size;
    add(std::move(item), id, name, label);
}

void LayoutBuilder::add_radiobutton(int id, const QORString& name, const QORString& label, int leader_id,
                                    int member) {
    auto item = std::make_unique<RadioButtonItem>();
    item->leader_id = leader_id;
    item->member = member;
    item->group_size = -1;
    add(std::move(item), id, name, label);
}

void LayoutBuilder::add_edit_text(int id, const QORString& name, int edit_kind) {
    add(std::make_unique<EditItem>(edit_kind), id, name, QORString(""));
}
void LayoutBuilder::add_list(int id, const QORString& name, bool single_select) {
    add(std::make_unique<ListItem>(single_select), id, name, QORString(""));
}
void LayoutBuilder::add_combo(int id, const QORString& name, int count, const QORString* values) {
    add(std::make_unique<ComboItem>(count, values), id, name, QORString(""));
}
void LayoutBuilder::add_color_well(int id, const QORString& name) {
    add(std::make_unique<ColorWellItem>(), id, name, QORString(""));
}
void LayoutBuilder::add_graphic_canvas(int id, const QORString& name, bool opengl) {
    add(std::make_unique<CanvasItem>(true, opengl), id, name, QORString(""));
}
void LayoutBuilder::add_glyph_canvas(int id, const QORString& name) {
    add(std::make_unique<CanvasItem>(false, false), id, name, QORString(""));
}
void LayoutBuilder::add_h_slider(int id, const QORString& name) {
    add(std::make_unique<HScrollItem>(), id, name, QORString(""));
}
void LayoutBuilder::add_v_slider(int id, const QORString& name) {
    add(std::make_unique<VScrollItem>(), id, name, QORString(""));
}

void LayoutBuilder::add_resizing(int id, int x, int y, int width, int height, int anchor_id, int h_mode,
                                 int v_mode, bool keep_height) {
    if (!layout_) return;
    LayoutItem* item = layout_->item_by_id(id);
    if (item == nullptr) return;
    const LayoutItem* anchor = layout_->item_by_id(anchor_id);
    // An anchor id that matches no item added so far keeps its number but gets the name "-1", so
    // add the anchor first if its name matters.
    const QORString anchor_name = anchor != nullptr ? anchor->name() : QORString("-1");
    // The flag is inverted: keep_height true keeps the given height, while false lets a kind with
    // a fixed height override it.
    item->set_geometry(anchor_id, anchor_name, QORRectangle(Vector2(x, y), width, height), h_mode, v_mode,
                       !keep_height);
}

void LayoutBuilder::define_initial_size(int width, int height) {
    if (layout_) layout_->set_initial_size(Vector2(width, height));
}

void LayoutBuilder::release_layout() {
    if (layout_) layout_registry().add(std::move(layout_));
}
