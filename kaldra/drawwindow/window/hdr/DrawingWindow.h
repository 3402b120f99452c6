// The drawing window of a scene: its MDI child "Drawing Window" with the
// canvas and the dialog bar, and the glyph toolkit that is its controller.
#pragma once
#include <QMetaObject>
#include <memory>

#include "SwatchWindow.h"

class DrawingWindowDialogBar;
class DrawingWindowMDIChild;
class DWGlyphToolkit;

class DrawingWindow : public SwatchWindow {
public:
    static constexpr const char* kTitle = "Drawing Window";

    explicit DrawingWindow(DrawingWindowFrame* frame);
    ~DrawingWindow() override;

    void show_frame_number() override;
    void show_border_choice(int index) override;
    void show_tag_choice(int index) override;
    void reset() override;
    // The toolkit acts on the new view.
    void scene_set() override;
    void set_view_node_label(const QORString& text) override;
    void sync_dialog_bar() override;

    // Shown and brought to the front of the main frame.
    void to_front();
    // The frame keeps showing the world the view last recorded.
    void frame_resized();
    // The frame was deleted under the window: its widgets are gone.
    void frame_gone();
    // The toolkit takes a command code; false when there is no toolkit.
    bool toolkit_command(int code);
    // The toolkit's tool of this code becomes current; false without a toolkit.
    bool select_toolkit_tool(int code);

    DrawingWindowMDIChild* mdi_child() const { return child_.get(); }
    DrawingWindowDialogBar* dialog_bar() const;
    DWGlyphToolkit* toolkit() const { return toolkit_.get(); }

private:
    std::unique_ptr<DWWindowCanvas> owned_canvas_;
    std::unique_ptr<DrawingWindowMDIChild> child_;
    std::unique_ptr<DWGlyphToolkit> toolkit_;
    QMetaObject::Connection activation_;
};
