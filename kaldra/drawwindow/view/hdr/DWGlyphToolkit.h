// The drawing window's glyph toolkit (its window controller) and its select
// tool, whose held keys choose the kind of node glyph a click picks.
#pragma once
#include "GlyphSelectionTool.h"
#include "GlyphToolkit.h"

class DWView;

class DWGlyphToolkit : public GlyphToolkit {
public:
    enum Command { kOpenToolkit = 700, kStandardToolkit = 701, kPopToolkits = 702 };
    // The nine entries of code, toolbar button and tool flag.
    struct Entry {
        int code;
        int button;
        bool tool;
    };
    static const Entry kTable[9];

    explicit DWGlyphToolkit(GlyphCanvasRoot* host);
    ~DWGlyphToolkit() override;

    // The view acted on; null without a scene.
    void set_view(DWView* view) { view_ = view; }
    DWView* view() const { return view_; }

    bool do_glyph_action(int id) override;
    bool command_enabled(int id);
    GlyphTool* make_tool(int id) override;
    bool handle_key(GraphicKeyEvent& e) override;

private:
    DWView* view_ = nullptr;
};

class DWSelectTool : public GlyphSelectionTool {
public:
    explicit DWSelectTool(GlyphToolkit* toolkit) : GlyphSelectionTool(toolkit) {}
    // B 103, C 105, F 102, I 104, M 101, T 100 held on a press; anything else clears.
    bool set_pick_mode_by_key(const GraphicKeyEvent* e, bool down) override;
    void show_modifier_hint(int modifiers) override;
    int kind_filter() const { return filter_; }
    // The hint key of a kind filter; null for none.
    static const char* hint_for(int filter);

private:
    int filter_ = 0;
};
