/*
 * Edits the current panel layout from a canvas, from the editor's own panel of fields and buttons,
 * and from the keyboard. An edit changes the items of current_ directly. The canvas glyphs, the
 * property fields and the panels built from the layout are then brought into line, by moving
 * controls where their resizing rules allow it and by rebuilding the panel otherwise. Glyphs and
 * items point at each other, so the glyphs have to leave the canvas before their items are
 * replaced or destroyed. A recorded edit keeps a copy of the layout from before and one from
 * after, and put_layout() puts such a copy back as a whole.
 */
#include "LayoutEditor.h"

#include <algorithm>
#include <QMdiSubWindow>
#include <iostream>

#include "ControlResizer.h"
#include "GraphicCanvas.h"
#include "GraphicKeyEvent.h"
#include "LayoutCodeWriter.h"
#include "LayoutEditorIds.h"
#include "LayoutGlyphs.h"
#include "LayoutRegistry.h"
#include "LayoutWorkAreaController.h"
#include "LayoutWorkAreaRules.h"
#include "PanelFormWindow.h"
#include "PanelHostWindow.h"
#include "PanelPeer.h"
#include "ResizeRule.h"

using namespace layout_window_ids;

namespace {

// The four arrow codes are consecutive, which lets on_key() test them as one range from kKeyLeft
// to kKeyDown.
constexpr int kKeyLeft = 20, kKeyRight = 21, kKeyUp = 22, kKeyDown = 23;
constexpr int kKeyDelete = 60, kKeyBackspace = 61, kKeyTab = 63, kKeyEnter = 11;

// Combo entries of the mode drops: left/top, fill, right/bottom.
int mode_of_entry(int entry) { return entry == 1 ? 3 : entry == 2 ? 1 : 0; }
// Inverse of mode_of_entry(): entry 1 is stored as mode 3, and mode 3 gives entry 1 back. A mode
// without an entry gives -1.
int entry_of_mode(int mode) { return mode == 0 ? 0 : mode == 3 ? 1 : mode == 1 ? 2 : -1; }

// Edit-kind buttons in order: Integer, Double, String, Multi.
int edit_kind_of_button(int index) {
    // The order must match button_of_edit_kind(), or the button shown for an item would differ
    // from the one that was pressed. An index outside 0 to 3 falls back to the string kind.
    static constexpr int kinds[] = {kEditInteger, kEditDouble, kEditString, kEditMultiLine};
    return index >= 0 && index < 4 ? kinds[index] : kEditString;
}
// A kind that is none of the first three ends at button 3, the multi-line one.
int button_of_edit_kind(int kind) { return kind == kEditInteger ? 0 : kind == kEditDouble ? 1 : kind == kEditString ? 2 : 3; }

// Returns null for a kind it does not know; create_item() then stops before it has touched the
// layout.
std::unique_ptr<LayoutItem> new_item(int kind) {
    switch (kind) {
        case kButtonKind: return std::make_unique<ButtonItem>(false);
        case kRadioButtonKind: {
            auto radio = std::make_unique<RadioButtonItem>();
            radio->group_size = 1;
            return radio;
        }
        case kTickBoxKind: return std::make_unique<TickBoxItem>();
        case kFrameKind: return std::make_unique<FrameItem>();
        case kStaticTextKind: return std::make_unique<StaticTextItem>();
        case kEditKind: return std::make_unique<EditItem>(kEditString);
        case kListKind: return std::make_unique<ListItem>(true);
        case kComboKind: return std::make_unique<ComboItem>();
        case kHScrollKind: return std::make_unique<HScrollItem>();
        case kVScrollKind: return std::make_unique<VScrollItem>();
        case kColorWellKind: return std::make_unique<ColorWellItem>();
        case kCanvasKind: return std::make_unique<CanvasItem>(true, false);
        default: return nullptr;
    }
}

// The cast is unchecked, so item->glyph may hold nothing but a LayoutItemGlyph or null.
LayoutItemGlyph* glyph_of(const LayoutItem* item) { return static_cast<LayoutItemGlyph*>(item->glyph); }

// Changes the rectangle alone: the anchor and both modes are read back from the item and passed in
// again.
void set_rect(LayoutItem& item, const QORRectangle& r) {
    item.set_geometry(item.anchor_id(), item.anchor_name(), r, item.h_mode(), item.v_mode(), true);
}

}  // namespace

// alive_ is a shared cell holding the editor's address. Recorded changes keep a weak pointer to
// the cell, so they can find out that the editor is gone.
LayoutEditor::LayoutEditor() : alive_(std::make_shared<LayoutEditor*>(this)) {}

// The cell is emptied first, so a change that still reaches it finds null instead of an editor
// that is being taken apart. The canvas and the preview window are then released, because both
// refer to objects this editor owns.
LayoutEditor::~LayoutEditor() {
    *alive_ = nullptr;
    clear_work_area();
    // The handler is removed only while it is still this editor's controller; one that somebody
    // else has set since then stays.
    if (work_area_ != nullptr && work_area_->inq_event_handler() == controller_.get())
        work_area_->set_event_handler(nullptr);
    if (preview_ != nullptr) preview_->detach_panel(preview_callbacks_.get(), true);
}

// ---- the work area ----

void LayoutEditor::attach_work_area(GraphicCanvas* canvas) {
    // The first canvas is kept for good: a second call returns here, as does a call with null.
    if (work_area_ != nullptr || canvas == nullptr) return;
    work_area_ = canvas;
    controller_ = std::make_unique<LayoutWorkAreaController>(this);
    work_area_->set_event_handler(controller_.get());
    controller_->select_tool(LayoutWorkAreaController::kSelectTool);
    work_area_->damage();
}

// Empties the canvas and cuts the items' pointers to their glyphs. Call it while current_ is still
// the layout on show, because the loop below clears the pointers of that layout's items only.
void LayoutEditor::clear_work_area() {
    if (work_area_ == nullptr) return;
    work_area_->clear_selection();
    work_area_->clear_graphics();
    // The bounds glyph was one of the graphics just cleared, so the pointer must not be kept.
    bounds_ = nullptr;
    if (current_ != nullptr)
        for (int i = 0; i < current_->item_count(); ++i) current_->item_at(i)->glyph = nullptr;
}

// Builds the view from nothing: one glyph for each item, then the bounds. With no current layout
// it leaves the canvas empty.
void LayoutEditor::show_layout() {
    clear_work_area();
    if (work_area_ == nullptr || current_ == nullptr) return;
    for (int i = 0; i < current_->item_count(); ++i)
        work_area_->add_graphic(new LayoutItemGlyph(current_->item_at(i), this));
    bounds_ = new LayoutBoundsGlyph(current_->initial_size());
    work_area_->add_graphic(bounds_);
    // The layout's top-left corner a few pixels inside the view's top-left.
    const QORRectangle device = work_area_->inq_device_rect();
    const double scale = work_area_->inq_scale();
    const double inset = kLayoutWorkAreaRules.view_inset_pixels;
    // Device pixels are divided by the scale to get canvas units. With an inset of 10, a height of
    // 600 and a scale of 2 the view starts at x -5 and y -295; it is 300 units high, so its top is
    // at 5, which is 10 pixels above the layout's top at 0.
    work_area_->set_view(-inset / scale, -(device.height() - inset) / scale, scale, false);
    work_area_->damage();
}

void LayoutEditor::refresh_glyphs() {
    if (work_area_ == nullptr || current_ == nullptr) return;
    for (int i = 0; i < current_->item_count(); ++i) {
        LayoutItem* item = current_->item_at(i);
        // An item that has no glyph yet gets one here, so callers may add items and refresh
        // without rebuilding the view.
        if (item->glyph != nullptr)
            glyph_of(item)->refresh();
        else
            work_area_->add_graphic(new LayoutItemGlyph(item, this));
    }
    if (bounds_ != nullptr) bounds_->set_size(current_->initial_size());
}

void LayoutEditor::clear_selection() {
    if (work_area_ != nullptr) work_area_->clear_selection();
    refresh_properties();
}

// Makes glyph the whole selection; null leaves nothing selected.
void LayoutEditor::select_only(LayoutItemGlyph* glyph) {
    if (work_area_ == nullptr) return;
    work_area_->clear_selection();
    if (glyph != nullptr) {
        // Two records are kept in step: the canvas's selection list, which the select tool walks,
        // and the selected flag, which selected_items() relies on. Setting one of them alone would
        // make dragging and editing disagree.
        work_area_->select(glyph);
        glyph->set_selected(true);
    }
    refresh_properties();
}

// The result follows the order of the layout, not the order of clicking. The first item in it is
// therefore the reference for matching and aligning, and the first two set the gap for spacing.
std::vector<LayoutItem*> LayoutEditor::selected_items() const {
    std::vector<LayoutItem*> out;
    if (current_ == nullptr) return out;
    for (int i = 0; i < current_->item_count(); ++i)
        if (current_->item_at(i)->selected) out.push_back(current_->item_at(i));
    return out;
}

// ---- panels built from the layout ----

void LayoutEditor::update_panels(bool only_without_rules) {
    // Rebuilds a panel by detaching its client from the window and attaching it again under the
    // same names, which creates the controls from the layout as it now is.
    if (current_ == nullptr) return;
    // Rebuilding changes the users: walk a copy, and only peers still there.
    const std::vector<PanelPeer*> users = current_->users();
    for (PanelPeer* peer : users) {
        const auto& now = current_->users();
        if (std::find(now.begin(), now.end(), peer) == now.end()) continue;
        PanelHostWindow* host = peer->host();
        PanelClient* client = peer->client();
        // The editor is itself a panel client and may be using this layout. Its own panel is left
        // alone, since the call usually comes from one of that panel's handlers.
        if (host == nullptr || client == nullptr || client == this) continue;
        // Panels with a resizer have already been moved by follow_geometry(), so this pass leaves
        // them out.
        if (only_without_rules && peer->resizer() != nullptr) continue;
        // Read before the detach, because the attach below needs the name again.
        const QORString window_name = host->layout_name();
        host->detach_panel(client, true);
        host->attach_panel(window_name, current_->name(), client);
    }
}

namespace {
// Moves a Qt panel's controls to the items' rectangles through their resizing
// rules and makes the initial size the reference; false for a panel without
// rules (it must be rebuilt instead).
bool follow_geometry(PanelPeer* peer, const PanelLayout& layout) {
    ControlResizer* resizer = peer->resizer();
    if (resizer == nullptr) return false;
    for (int i = 0; i < layout.item_count(); ++i) {
        const LayoutItem* item = layout.item_at(i);
        const QORRectangle& r = item->rect();
        ResizeRule* rule = resizer->rule_for(item->id());
        // An item without a rule is passed over, and its control stays where it is.
        if (rule != nullptr) rule->move_control(item->id(), ResizeBox{r.min_x(), r.min_y(), r.max_x(), r.max_y()});
    }
    // Done after the moves, so that the new reference size belongs to the new rectangles. The
    // casts cut off any fraction.
    resizer->measure_with_size(static_cast<int>(layout.initial_size().x), static_cast<int>(layout.initial_size().y));
    // The window may be larger than the reference: place the controls for its size.
    resizer->apply();
    peer->redraw();
    return true;
}
}  // namespace

// The cheap way to show new rectangles: controls are moved in place where rules exist. One panel
// without rules is enough to clear the flag, and update_panels(true) then rebuilds just the panels
// of that sort.
void LayoutEditor::follow_geometry_in_panels() {
    if (current_ == nullptr) return;
    const std::vector<PanelPeer*> users = current_->users();
    bool all = true;
    for (PanelPeer* peer : users)
        if (peer->client() != this && !follow_geometry(peer, *current_)) all = false;
    if (!all) update_panels(true);
}

// Sends a new label straight to the running controls, so no panel has to be rebuilt for it. Kinds
// without a case here are left as they are. The caller must have a current layout; on_text() has
// one, since it has found a selected item.
void LayoutEditor::relabel_panels(const LayoutItem& item) {
    for (PanelPeer* peer : current_->users()) {
        switch (item.kind()) {
            case kButtonKind: peer->set_button_label(item.id(), item.label()); break;
            case kRadioButtonKind: peer->set_radio_label(item.id(), item.label()); break;
            case kTickBoxKind: peer->set_tick_box_label(item.id(), item.label()); break;
            case kFrameKind: peer->set_frame_label(item.id(), item.label()); break;
            case kStaticTextKind: peer->set_static_text(item.id(), item.label()); break;
            default: break;
        }
    }
}

// ---- edits ----

void LayoutEditor::take_before_snapshot() {
    // Copies the whole layout, so it must run before the first change of an edit that is to be
    // undone.
    if (current_ != nullptr) before_ = std::make_unique<PanelLayout>(*current_);
}

// Closes the edit that take_before_snapshot() opened. The second copy is taken here, so the call
// has to come after the last change. Moving before_ away leaves it null, and a second call without
// a new snapshot does nothing.
void LayoutEditor::record_edit() {
    if (current_ == nullptr || !before_) return;
    current_->record_change(
        new LayoutEditChange(alive_, std::move(before_), std::make_unique<PanelLayout>(*current_)));
}

// Puts a saved copy back, matched by layout name. If that layout is not the one on show, only the
// registry changes and the view stays as it is.
void LayoutEditor::put_layout(const PanelLayout& snapshot) {
    const bool showing = current_ != nullptr && current_->name() == snapshot.name();
    // The glyphs point at the items the snapshot replaces: they go first.
    if (showing) clear_work_area();
    layout_registry().replace(snapshot);
    if (!showing) return;
    show_layout();
    fill_tab_list();
    refresh_properties();
    update_panels();
}

// Adds an item of the given kind, selects it and records the edit. The rectangle is in panel
// coordinates.
void LayoutEditor::create_item(int kind, const QORRectangle& panel_rect) {
    if (current_ == nullptr) return;
    std::unique_ptr<LayoutItem> item = new_item(kind);
    if (!item) return;
    take_before_snapshot();
    current_->give_unique_name(*item);
    // The label starts out as the name, so the unique name has to be given first.
    if (item->has_label()) item->set_label(item->name());
    // A new item has no anchor, marked by the id -1, and is held at the left and top.
    item->set_geometry(-1, QORString(""), panel_rect, HCT_LEFT, VCT_TOP, true);
    // Ownership passes to the layout in the next statement; this plain pointer is what the glyph
    // is built from.
    LayoutItem* added = item.get();
    current_->add_item(std::move(item));
    if (work_area_ != nullptr) {
        auto* glyph = new LayoutItemGlyph(added, this);
        work_area_->add_graphic(glyph);
        select_only(glyph);
    }
    fill_tab_list();
    refresh_properties();
    update_panels();
    record_edit();
}

// dx and dy are in panel units with y growing downwards, so the down key passes +1. An empty
// selection returns before the snapshot and leaves no entry to undo.
void LayoutEditor::move_selection(double dx, double dy, bool record) {
    if (current_ == nullptr) return;
    const std::vector<LayoutItem*> items = selected_items();
    if (items.empty()) return;
    if (record) take_before_snapshot();
    for (LayoutItem* item : items) {
        // The glyph, if there is one, works out the new rectangle; without a glyph the rectangle
        // is shifted as a whole.
        const QORRectangle r = item->glyph != nullptr ? glyph_of(item)->moved(dx, dy) : [&] {
            QORRectangle moved = item->rect();
            moved.translate(Vector2(dx, dy));
            return moved;
        }();
        set_rect(*item, r);
    }
    refresh_glyphs();
    follow_geometry_in_panels();
    if (record) record_edit();
}

void LayoutEditor::resize_bounds(double dw, double dh) {
    if (current_ == nullptr) return;
    const Vector2 s = current_->initial_size();
    // Neither side can fall below 1: a width of 100 with dw -150 gives 1, not -50.
    current_->set_initial_size(Vector2(std::max(1.0, s.x + dw), std::max(1.0, s.y + dh)));
    refresh_glyphs();
    follow_geometry_in_panels();
}

// Applies one command to every selected item as a single recorded edit. mode matters only to the
// two mode commands.
void LayoutEditor::apply_to_selection(Command command, int mode) {
    const std::vector<LayoutItem*> items = selected_items();
    if (items.empty()) return;
    take_before_snapshot();
    // A copy of the first item's rectangle, so the reference stays fixed while the items change.
    // For a left alignment with the reference at 10, an item at 35 is shifted by -25, and the
    // first item itself by 0.
    const QORRectangle ref = items.front()->rect();
    for (LayoutItem* item : items) {
        QORRectangle r = item->rect();
        switch (command) {
            case kMatchWidth: r.set_width(ref.width()); break;
            case kMatchHeight: r.set_height(ref.height()); break;
            case kAlignLeft: r.translate(Vector2(ref.min_x() - r.min_x(), 0)); break;
            case kAlignHCentre: r.translate(Vector2(ref.centre().x - r.centre().x, 0)); break;
            case kAlignRight: r.translate(Vector2(ref.max_x() - r.max_x(), 0)); break;
            case kAlignTop: r.translate(Vector2(0, ref.min_y() - r.min_y())); break;
            case kAlignVCentre: r.translate(Vector2(0, ref.centre().y - r.centre().y)); break;
            case kAlignBottom: r.translate(Vector2(0, ref.max_y() - r.max_y())); break;
            case kHorizontalMode: item->set_h_mode(mode); break;
            case kVerticalMode: item->set_v_mode(mode); break;
        }
        // The mode commands have already written to the item and leave its rectangle alone.
        if (command != kHorizontalMode && command != kVerticalMode) set_rect(*item, r);
    }
    refresh_glyphs();
    refresh_properties();
    // New modes need new rules: those panels are rebuilt.
    if (command == kHorizontalMode || command == kVerticalMode)
        update_panels();
    else
        follow_geometry_in_panels();
    record_edit();
}

// Lines the items up in layout order with equal gaps, sideways or downwards. Fewer than two items
// have no gap to copy.
void LayoutEditor::space_selection(bool across) {
    const std::vector<LayoutItem*> items = selected_items();
    if (items.size() < 2) return;
    const QORRectangle a = items[0]->rect(), b = items[1]->rect();
    // The first two items set the gap. With items at 10 to 30 and 40 to 60 it is 10, so both stay
    // and a third one, 25 wide, goes to 70 to 95. Overlapping items give a negative gap, and the
    // overlap is repeated.
    const double gap = across ? b.min_x() - a.max_x() : b.min_y() - a.max_y();
    double at = across ? a.min_x() : a.min_y();
    for (LayoutItem* item : items) {
        QORRectangle r = item->rect();
        r.translate(across ? Vector2(at - r.min_x(), 0) : Vector2(0, at - r.min_y()));
        set_rect(*item, r);
        at = (across ? r.max_x() : r.max_y()) + gap;
    }
    refresh_glyphs();
    follow_geometry_in_panels();
}

void LayoutEditor::delete_selection() {
    // The loop walks its own list of pointers, so the layout can shrink meanwhile.
    for (LayoutItem* item : selected_items()) {
        if (item->glyph != nullptr && work_area_ != nullptr) {
            LayoutItemGlyph* glyph = glyph_of(item);
            work_area_->deselect(glyph);
            // The glyph is taken off the canvas before the item goes, because it points at the
            // item.
            item->glyph = nullptr;
            work_area_->remove_graphic(glyph);
        }
        // remove_item() hands back ownership, and as the result is not kept the item is destroyed
        // here. It must not be used after this.
        current_->remove_item(item);
    }
    fill_tab_list();
    refresh_properties();
    update_panels();
}

// Splits the text at line feeds, one value for each line. "a\nb\n" gives a and b, and "a\n\nb"
// gives a, an empty value and b. The caller must have checked that the item is a combo, since the
// cast below does not.
void LayoutEditor::set_combo_values(LayoutItem& item, const QORString& text) {
    std::vector<QORString> values;
    std::string all = text.c_str();
    size_t start = 0;
    for (;;) {
        const size_t lf = all.find('\n', start);
        if (lf == std::string::npos) {
            // Text after the last line feed makes a value unless it is empty.
            if (start < all.size() || values.empty()) values.emplace_back(all.substr(start).c_str());
            break;
        }
        values.emplace_back(all.substr(start, lf - start).c_str());
        start = lf + 1;
    }
    // The loop makes one empty value out of an empty text; here that becomes no values at all.
    if (all.empty()) values.clear();
    static_cast<ComboItem&>(item).set_values(static_cast<int>(values.size()), values.data());
    // Open panels get the new entries directly, cleared first so that old ones do not remain.
    for (PanelPeer* peer : current_->users()) {
        peer->combo_clear(item.id());
        for (size_t i = 0; i < values.size(); ++i) peer->combo_add(item.id(), values[i], static_cast<int>(i));
    }
}

// ---- the editor's panel ----

void LayoutEditor::fill_tab_list() {
    // Each row number equals the item's index in the layout. The selection and the up and down
    // buttons depend on that.
    list_clear(kTabList);
    if (current_ == nullptr) return;
    for (int i = 0; i < current_->item_count(); ++i) list_add(kTabList, current_->item_at(i)->name(), i);
}

void LayoutEditor::refresh_all() {
    // The refresh button's handler sets current_ to null, so the layout is held here and put back,
    // to be found again by its name.
    PanelLayout* keep = current_;
    on_button(kRefreshButton);
    current_ = keep;
    set_radio_selection(kModeLayout, mode_);
    if (current_ != nullptr) {
        const int row = layout_registry().index_of(current_->name());
        list_select(kLayoutList, row);
        on_list_select(kLayoutList, row);
    }
}

// Refresh works without a current layout; every other button needs one.
void LayoutEditor::on_button(int id) {
    if (id == kRefreshButton) {
        list_clear(kLayoutList);
        for (int i = 0; i < layout_registry().count(); ++i) list_add(kLayoutList, layout_registry().at(i)->name(), i);
        // Must come before current_ is set to null, or the items would keep pointers to the
        // cleared glyphs.
        clear_work_area();
        current_ = nullptr;
        refresh_properties();
        return;
    }
    if (current_ == nullptr) return;
    switch (id) {
        // The three save buttons write their text to standard error, not to a file.
        case kSaveDefine: write_layout_defines(*current_, std::cerr); break;
        case kSaveCreate: write_layout_items(*current_, std::cerr); break;
        case kSaveLayout: write_layout_geometry(*current_, std::cerr); break;
        case kSameWidth: apply_to_selection(kMatchWidth); break;
        case kSameHeight: apply_to_selection(kMatchHeight); break;
        case kAlignLeftButton: apply_to_selection(kAlignLeft); break;
        case kAlignHCentreButton: apply_to_selection(kAlignHCentre); break;
        case kAlignRightButton: apply_to_selection(kAlignRight); break;
        case kAlignTopButton: apply_to_selection(kAlignTop); break;
        case kAlignVCentreButton: apply_to_selection(kAlignVCentre); break;
        case kAlignBottomButton: apply_to_selection(kAlignBottom); break;
        case kSpaceAcross: space_selection(true); break;
        case kSpaceDown: space_selection(false); break;
        case kTabUp:
        case kTabDown: {
            const int row = list_selection(kTabList, nullptr);
            const int to = id == kTabUp ? row - 1 : row + 1;
            // With no row selected, or a move past either end, the order stays as it is.
            if (row < 0 || to < 0 || to >= current_->item_count()) return;
            // Rebuild the list in the new order; the items keep their glyphs.
            std::vector<std::unique_ptr<LayoutItem>> items;
            while (current_->item_count() > 0) items.push_back(current_->remove_item(current_->item_at(0)));
            // Exchanges the two neighbours: moving row 1 up turns a, b, c into b, a, c. The vector
            // owns the items until they are added again.
            std::swap(items[static_cast<size_t>(row)], items[static_cast<size_t>(to)]);
            for (auto& item : items) current_->add_item(std::move(item));
            fill_tab_list();
            // Also selects the moved item's row in the refilled list when it is the one selected
            // item, so the button can be pressed again.
            refresh_properties();
            update_panels();
            break;
        }
        case kUndoButton:
            // Nothing is refreshed here: the change goes through LayoutEditChange::put() to
            // put_layout(), which rebuilds the view.
            current_->undo();
            break;
        case kRedoButton:
            current_->redo();
            break;
        case kViewLayout: show_preview(true); break;
        default: break;
    }
}

// Shows the current layout in a separate window. With create false it only updates a preview that
// already exists, which is how picking another layout uses it.
void LayoutEditor::show_preview(bool create) {
    if (current_ == nullptr) return;
    if (preview_ == nullptr) {
        if (!create) return;
        preview_ = make_panel_window();
    }
    // The old callbacks object must be detached before the next line destroys it, or the window
    // would be left with a dead client.
    if (preview_callbacks_) preview_->detach_panel(preview_callbacks_.get(), true);
    preview_callbacks_ = std::make_unique<PanelClient>();
    preview_->attach_panel(QORString(""), current_->name(), preview_callbacks_.get());
    preview_->fit();
    if (preview_->frame() != nullptr) preview_->frame()->show();
}

void LayoutEditor::on_list_select(int id, int row) {
    if (id == kLayoutList) {
        // The old layout's items have to lose their glyph pointers before current_ moves on to
        // another layout.
        clear_work_area();
        current_ = layout_registry().at(row);
        show_layout();
        fill_tab_list();
        refresh_properties();
        if (current_ != nullptr) show_preview(false);
        return;
    }
    if (id == kTabList && current_ != nullptr) {
        LayoutItem* item = current_->item_at(row);
        // A row without an item passes null, which clears the selection.
        select_only(item != nullptr ? glyph_of(item) : nullptr);
    }
}

// Number fields act on a single selected item. The radio fields count only for a radio button, and
// anything else returns before the refresh.
void LayoutEditor::on_integer(int id, int value) {
    const std::vector<LayoutItem*> items = selected_items();
    if (items.size() != 1) return;
    LayoutItem* item = items[0];
    auto* radio = dynamic_cast<RadioButtonItem*>(item);
    if (id == kNameId)
        item->set_id(value, item->name());
    else if (id == kRadioMasterNo && radio != nullptr)
        radio->group_size = value;
    else if (id == kRadioSlaveNo && radio != nullptr)
        radio->member = value;
    else
        return;
    fill_tab_list();
    refresh_properties();
}

void LayoutEditor::on_text(int id, const QORString& text) {
    const std::vector<LayoutItem*> items = selected_items();
    if (items.size() != 1) return;
    LayoutItem* item = items[0];
    switch (id) {
        case kCtlText:
            // An unchanged text is skipped, so the panels are not relabelled for nothing.
            if (item->has_label() && !(item->label() == text)) {
                item->set_label(text);
                relabel_panels(*item);
            }
            break;
        case kName:
            item->set_id(item->id(), text);
            fill_tab_list();
            break;
        case kRadioSlaveOwner:
            // The owner is typed as a name but stored as an id, so the link is looked up once, at
            // this moment.
            if (auto* radio = dynamic_cast<RadioButtonItem*>(item)) radio->leader_id = current_->id_of_name(text);
            refresh_properties();
            break;
        case kComboValues:
            if (item->kind() == kComboKind) set_combo_values(*item, text);
            break;
        default: break;
    }
}

void LayoutEditor::on_combo(int id, int entry) {
    // The modes go to the whole selection, unlike the other property fields, which need exactly
    // one selected item.
    if (id == kHorizDrop) apply_to_selection(kHorizontalMode, mode_of_entry(entry));
    if (id == kVertDrop) apply_to_selection(kVerticalMode, mode_of_entry(entry));
}

void LayoutEditor::on_radio(int group, int index) {
    if (group == kModeLayout) {
        mode_ = std::clamp(index, 0, 2);
        // Half-typed text is dropped on a change of mode; otherwise letters meant for a label
        // could end up in a name.
        typed_ = QORString("");
    } else if (group == kEditInt) {
        const std::vector<LayoutItem*> items = selected_items();
        if (items.size() == 1)
            if (auto* edit = dynamic_cast<EditItem*>(items[0])) edit->edit_kind = edit_kind_of_button(index);
        // The kind of an edit field takes effect when its control is created, so the panels are
        // rebuilt.
        update_panels();
    }
    refresh_properties();
}

void LayoutEditor::on_tick(int id, bool checked) {
    const std::vector<LayoutItem*> items = selected_items();
    if (items.size() != 1) return;
    LayoutItem* item = items[0];
    if (auto* radio = dynamic_cast<RadioButtonItem*>(item); radio != nullptr && id == kRadioMaster) {
        // Ticking makes the button a leader, marked by leader_id -1. Unticking sets the id to 0
        // until an owner's name is entered in kRadioSlaveOwner.
        if (checked) {
            radio->leader_id = -1;
            radio->member = 0;
        } else {
            radio->leader_id = 0;
        }
    } else if (auto* canvas = dynamic_cast<CanvasItem*>(item); canvas != nullptr && id == kCanvasIsGraphic) {
        canvas->graphic = checked;
    } else if (canvas != nullptr && id == kCanvasIsGl) {
        // canvas was declared in the condition above and is still in scope in this branch.
        canvas->opengl = checked;
    } else if (auto* list = dynamic_cast<ListItem*>(item); list != nullptr && id == kListIsSingle) {
        list->single_select = checked;
    }
    // Shows or hides the fields that depend on the tick, such as kCanvasIsGl, which appears only
    // for a graphic canvas.
    refresh_properties();
}

// Fills the property fields from the selected item and shows only those that suit its kind. With
// none or several selected, item is null and the item-specific fields are hidden.
void LayoutEditor::refresh_properties() {
    const std::vector<LayoutItem*> items = selected_items();
    const LayoutItem* item = items.size() == 1 ? items[0] : nullptr;
    auto show_all = [&](std::initializer_list<int> ids, bool on) {
        for (int id : ids) show(id, on);
    };
    show_all({kName, kNameId}, item != nullptr);
    const int kind = item != nullptr ? item->kind() : 0;
    show_all({kEditInt, kEditDbl, kEditStr, kEditMulti}, kind == kEditKind);
    show_all({kRadioMaster, kRadioMasterNo, kRadioSlaveOwner, kRadioSlaveNo}, kind == kRadioButtonKind);
    const auto* canvas = dynamic_cast<const CanvasItem*>(item);
    show(kCanvasIsGraphic, canvas != nullptr);
    show(kCanvasIsGl, canvas != nullptr && canvas->graphic);
    show(kListIsSingle, kind == kListKind);
    show(kComboValues, kind == kComboKind);
    if (item == nullptr) {
        // Row -1 takes the selection off the tab list.
        if (current_ != nullptr) list_select(kTabList, -1);
        return;
    }
    for (int i = 0; i < current_->item_count(); ++i)
        if (current_->item_at(i) == item) list_select(kTabList, i);
    set_edit_text(kName, item->name());
    set_integer_text(kNameId, item->id());
    enable(kCtlType, false);
    set_edit_text(kCtlType, item->kind_name());
    set_edit_text(kCtlText, item->label());
    enable(kCtlText, item->has_label());
    combo_select(kHorizDrop, entry_of_mode(item->h_mode()));
    combo_select(kVertDrop, entry_of_mode(item->v_mode()));
    if (const auto* edit = dynamic_cast<const EditItem*>(item))
        set_radio_selection(kEditInt, button_of_edit_kind(edit->edit_kind));
    if (const auto* radio = dynamic_cast<const RadioButtonItem*>(item)) {
        set_tick_box(kRadioMaster, radio->is_leader());
        // The group size is kept on the leader, so a follower shows its leader's number: with
        // leader_id 12 it reads group_size from item 12. If no item has that id, the fields show 0
        // and an empty owner.
        const LayoutItem* leader = radio->is_leader() ? item : current_->item_by_id(radio->leader_id);
        const auto* leader_radio = dynamic_cast<const RadioButtonItem*>(leader);
        set_integer_text(kRadioMasterNo, leader_radio != nullptr ? leader_radio->group_size : 0);
        enable(kRadioMasterNo, radio->is_leader());
        set_integer_text(kRadioSlaveNo, radio->is_leader() ? 0 : radio->member);
        enable(kRadioSlaveNo, !radio->is_leader());
        set_edit_text(kRadioSlaveOwner, leader != nullptr ? leader->name() : QORString(""));
        enable(kRadioSlaveOwner, !radio->is_leader());
    }
    if (canvas != nullptr) {
        set_tick_box(kCanvasIsGraphic, canvas->graphic);
        set_tick_box(kCanvasIsGl, canvas->opengl);
    }
    if (const auto* list = dynamic_cast<const ListItem*>(item)) set_tick_box(kListIsSingle, list->single_select);
    if (const auto* combo = dynamic_cast<const ComboItem*>(item)) {
        QORString joined("");
        for (int i = 0; i < combo->count(); ++i) {
            // The break goes between values and not after the last one, so no empty line is added.
            if (i > 0) joined += "\r\n";
            joined += combo->values()[i];
        }
        set_edit_text(kComboValues, joined);
    }
}

// ---- keys ----

void LayoutEditor::commit_typed() {
    std::cerr << "Input text is " << typed_.c_str() << "\n";
    on_text(mode_ == kLabelMode ? kCtlText : kName, typed_);
    typed_ = QORString("");
}

void LayoutEditor::select_step(bool backwards) {
    const std::vector<LayoutItem*> items = selected_items();
    if (items.size() != 1 || current_->item_count() == 0) return;
    int at = 0;
    for (int i = 0; i < current_->item_count(); ++i)
        if (current_->item_at(i) == items[0]) at = i;
    const int n = current_->item_count();
    // Wraps round at both ends. In C++ the remainder of a negative number is negative, hence the
    // added n: with 3 items, going back from 0 gives (-1 + 3) % 3 = 2.
    LayoutItem* next = current_->item_at(((backwards ? at - 1 : at + 1) % n + n) % n);
    select_only(glyph_of(next));
}

// Returns true when the key has been used and false to leave it to others. Arrows and tab work in
// every mode, the rest only while a label or name is being typed.
bool LayoutEditor::on_key(const GraphicKeyEvent& e) {
    if (current_ == nullptr) return false;
    const int code = e.key_code;
    const bool typing = mode_ != kLayoutMode;
    if (code >= kKeyLeft && code <= kKeyDown) {
        const double dx = code == kKeyLeft ? -1 : code == kKeyRight ? 1 : 0;
        const double dy = code == kKeyUp ? -1 : code == kKeyDown ? 1 : 0;
        // One panel unit for each key press, with no undo entry of its own.
        move_selection(dx, dy, false);
        return true;
    }
    if (code == kKeyTab) {
        if (selected_items().size() != 1) return true;
        // Must come before the step, because the text belongs to the item that is still selected.
        if (typing && !typed_.is_empty()) commit_typed();
        select_step((e.modifiers & 1) != 0);
        return true;
    }
    if (!typing) return false;
    const int field = mode_ == kLabelMode ? kCtlText : kName;
    if (code == kKeyDelete || code == kKeyBackspace) {
        // Delete and backspace have two meanings: with typed text they take off its last
        // character, and with none they delete the selected items.
        if (typed_.is_empty()) {
            delete_selection();
            return true;
        }
        typed_ = QORString(typed_.c_str(), typed_.length() - 1);
    } else if (code == kKeyEnter) {
        commit_typed();
        set_edit_text(field, QORString(""));
        return true;
    } else if (e.character > 0) {
        const char c[2] = {static_cast<char>(e.character), '\0'};
        typed_ += c;
    } else {
        return false;
    }
    set_edit_text(field, typed_);
    // Each key is applied at once: typing "OK" sets the label to "O" and then to "OK".
    on_text(field, typed_);
    return true;
}

// ---- undo ----

LayoutEditChange::LayoutEditChange(std::weak_ptr<LayoutEditor*> editor, std::unique_ptr<PanelLayout> before,
                                   std::unique_ptr<PanelLayout> after)
    : editor_(std::move(editor)), before_(std::move(before)), after_(std::move(after)) {}

// A recorded change can outlive the editor. If the cell is gone or holds null there is no view to
// rebuild, and only the registry gets the snapshot.
void LayoutEditChange::put(const PanelLayout& snapshot) {
    const std::shared_ptr<LayoutEditor*> editor = editor_.lock();
    if (editor && *editor != nullptr)
        (*editor)->put_layout(snapshot);
    else
        layout_registry().replace(snapshot);
}
