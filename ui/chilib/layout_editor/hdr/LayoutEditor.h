// The layout editor: the callbacks of its own panel ("Layout Window") and the
// logic behind them. It edits one registered layout at a time on its work
// area, records edits as before/after snapshots, and brings every panel built
// from the layout up to date after each change.
#pragma once
#include <memory>
#include <vector>

#include "Change.h"
#include "PanelClient.h"
#include "PanelLayout.h"

class GraphicCanvas;
class GraphicKeyEvent;
class LayoutBoundsGlyph;
class LayoutItemGlyph;
class LayoutWorkAreaController;
class PanelFormWindow;

class LayoutEditor : public PanelClient {
public:
    enum Mode { kLayoutMode = 0, kLabelMode = 1, kIdMode = 2 };
    enum Command {
        kMatchWidth, kMatchHeight, kAlignLeft, kAlignHCentre, kAlignRight,
        kAlignTop, kAlignVCentre, kAlignBottom, kHorizontalMode, kVerticalMode
    };

    LayoutEditor();
    ~LayoutEditor() override;

    // Panel callbacks.
    void button_pressed(int id) override { on_button(id); }
    void list_selection_changed(int id, int index, int) override { on_list_select(id, index); }
    void integer_entered(int id, int value) override { on_integer(id, value); }
    void text_entered(int id, const QORString& text) override { on_text(id, text); }
    void combo_selection_changed(int id, int index, int) override { on_combo(id, index); }
    void radio_selected(int first_id, int index) override { on_radio(first_id, index); }
    void tick_box_changed(int id, bool checked) override { on_tick(id, checked); }
    void canvas_attached(GraphicCanvas* canvas) override { attach_work_area(canvas); }

    void on_button(int id);
    void on_list_select(int id, int row);
    void on_integer(int id, int value);
    void on_text(int id, const QORString& text);
    void on_combo(int id, int entry);
    void on_radio(int group, int index);
    void on_tick(int id, bool checked);
    // Refills the layout list, restores the current layout and shows the mode.
    void refresh_all();
    // Keys of the work area; whether the key was used.
    bool on_key(const GraphicKeyEvent& e);

    // The first canvas handed over becomes the work area, with its controller
    // and the select tool.
    void attach_work_area(GraphicCanvas* canvas);
    GraphicCanvas* work_area() const { return work_area_; }
    LayoutWorkAreaController* controller() const { return controller_.get(); }

    PanelLayout* current_layout() const { return current_; }
    int mode() const { return mode_; }
    const QORString& typed_text() const { return typed_; }

    // Edits the tools make.
    void create_item(int kind, const QORRectangle& panel_rect);
    // Moves the grabbed edges, or the whole rectangle, of every selected item
    // by the panel delta; recorded for undo when record is set.
    void move_selection(double dx, double dy, bool record);
    // Changes the layout's initial size (not recorded).
    void resize_bounds(double dw, double dh);
    void take_before_snapshot();
    void record_edit();
    void apply_to_selection(Command command, int mode = 0);
    void space_selection(bool across);
    // Selection on the work area.
    void select_only(LayoutItemGlyph* glyph);
    void clear_selection();
    std::vector<LayoutItem*> selected_items() const;
    void refresh_properties();
    // Puts the snapshot into the registered layout and shows it again (undo, redo).
    void put_layout(const PanelLayout& snapshot);

    // Every panel built from the current layout rebuilds its controls, keeping
    // its window, title and callbacks (with only_without_rules, only the panels
    // whose controls have no resizing rules to move them by).
    void update_panels(bool only_without_rules = false);
    // After a change of rectangles or the initial size: the panels' controls
    // move through their resizing rules; panels without them are rebuilt.
    void follow_geometry_in_panels();

private:
    class Alive;
    void show_layout();
    void clear_work_area();
    void refresh_glyphs();
    void fill_tab_list();
    void relabel_panels(const LayoutItem& item);
    void set_combo_values(LayoutItem& item, const QORString& text);
    void delete_selection();
    void select_step(bool backwards);
    void commit_typed();
    void show_preview(bool create);

    PanelFormWindow* preview_ = nullptr;
    std::unique_ptr<PanelClient> preview_callbacks_;
    PanelLayout* current_ = nullptr;
    std::unique_ptr<PanelLayout> before_;
    GraphicCanvas* work_area_ = nullptr;
    QORString typed_;
    int mode_ = kLayoutMode;
    std::unique_ptr<LayoutWorkAreaController> controller_;
    LayoutBoundsGlyph* bounds_ = nullptr;
    std::shared_ptr<LayoutEditor*> alive_;
};

// An undoable edit of a layout: the snapshots before and after it.
class LayoutEditChange : public Change {
public:
    LayoutEditChange(std::weak_ptr<LayoutEditor*> editor, std::unique_ptr<PanelLayout> before,
                     std::unique_ptr<PanelLayout> after);
    void apply() override { put(*after_); }
    void revert() override { put(*before_); }

private:
    void put(const PanelLayout& snapshot);
    std::weak_ptr<LayoutEditor*> editor_;
    std::unique_ptr<PanelLayout> before_, after_;
};
