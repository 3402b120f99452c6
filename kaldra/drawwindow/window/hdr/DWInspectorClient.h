// The inspector back-end base of pages that show the current drawing window's
// glyph selection (the vector plug-in's fill and stroke inspectors), and the
// accessors of that window's toolkit and selection, null-safe along the whole
// chain from the current scene.
#pragma once
#include <memory>

class GlyphInstancePtrEDList;
class GlyphToolkit;
class InspectorWindow;

// The toolkit of the current scene's drawing window; null when any link of
// the chain (scene, drawing window, view, canvas, toolkit) is missing.
GlyphToolkit* current_dw_glyph_toolkit();
// The selection of that toolkit's canvas; null without a toolkit.
GlyphInstancePtrEDList* current_dw_selection();

class DWInspectorClient {
public:
    explicit DWInspectorClient(InspectorWindow* window = nullptr);
    virtual ~DWInspectorClient();
    DWInspectorClient(const DWInspectorClient&) = delete;
    DWInspectorClient& operator=(const DWInspectorClient&) = delete;

    // apply_selection with the current selection (an empty one without).
    virtual void refresh();
    // The current scene's inspector manager is marked dirty; answers the window.
    virtual InspectorWindow* mark_changed();
    virtual const char* category() const { return "DW"; }
    // Never given null.
    virtual void apply_selection(GlyphInstancePtrEDList& selection);

    InspectorWindow* window() const { return window_; }
    void set_window(InspectorWindow* window) { window_ = window; }

private:
    InspectorWindow* window_;
    std::unique_ptr<GlyphInstancePtrEDList> empty_;
};
