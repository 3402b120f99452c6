// Describes one panel in code: a routine makes a builder with the panel's name,
// adds one item per control, gives each its geometry, sets the initial size and
// releases the layout into the registry.
#pragma once
#include <functional>
#include <memory>

#include "PanelLayout.h"

class LayoutBuilder {
public:
    // Until the layout editor has been opened once, every builder reads the
    // "LayoutEditting" setting and, when it is true, opens the editor.
    explicit LayoutBuilder(const QORString& name);
    ~LayoutBuilder();
    LayoutBuilder(const LayoutBuilder&) = delete;
    LayoutBuilder& operator=(const LayoutBuilder&) = delete;

    void add_button(int id, const QORString& name, const QORString& label);
    void add_bitmap_button(int id, const QORString& name, const QORString& bitmap_name);
    void add_frame(int id, const QORString& name, const QORString& label);
    void add_tickbox(int id, const QORString& name, const QORString& label);
    void add_static_text(int id, const QORString& name, const QORString& text);
    // A group leader; group_size counts the leader too.
    void add_radiobutton(int id, const QORString& name, const QORString& label, int group_size);
    // A member: the leader's id and its number in the group, from 1.
    void add_radiobutton(int id, const QORString& name, const QORString& label, int leader_id, int member);
    void add_edit_text(int id, const QORString& name, int edit_kind);
    void add_list(int id, const QORString& name, bool single_select);
    void add_combo(int id, const QORString& name, int count, const QORString* values);
    void add_color_well(int id, const QORString& name);
    void add_graphic_canvas(int id, const QORString& name, bool opengl);
    void add_glyph_canvas(int id, const QORString& name);
    void add_h_slider(int id, const QORString& name);
    void add_v_slider(int id, const QORString& name);

    // Geometry of the item with that id (nothing for an unknown id). Unless
    // keep_height, a kind with a fixed height takes it.
    void add_resizing(int id, int x, int y, int width, int height, int anchor_id, int h_mode, int v_mode,
                      bool keep_height = false);
    void define_initial_size(int width, int height);
    // Registers the layout; the builder forgets it.
    void release_layout();

    // The layout being built (null after release).
    PanelLayout* layout() const { return layout_.get(); }

    // Opens the layout editor; set by the editor. Tests reset the once-only flag.
    static void set_editor_opener(std::function<void()> opener);
    static void reset_editor_opened();

private:
    void add(std::unique_ptr<LayoutItem> item, int id, const QORString& name, const QORString& label);
    std::unique_ptr<PanelLayout> layout_;
};
