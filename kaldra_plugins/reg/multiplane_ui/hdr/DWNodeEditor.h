// The drawing window's side of an on-canvas node editor, as the editors here
// need it: the frame edited, the bracket of one edit, the redraw restricted to
// the edited node, and the commit that names the undo step of filed writes;
// and the registry of editor factories by node class name that the drawing
// window makes its editors through.
#pragma once
#include <memory>

class CNode;
class QORRectangle;

class DWEditorHost {
public:
    virtual ~DWEditorHost() = default;
    virtual int frame() const = 0;
    // Redraws only the node of this serial number until the update ends.
    virtual void begin_drawing_update(int node_serial) = 0;
    virtual void end_drawing_update() = 0;
    // The filed writes since the last commit become one undo step of this name.
    virtual void commit(const char* message_key) = 0;
};

class DWNodeEditor {
public:
    explicit DWNodeEditor(DWEditorHost& host) : host_(host) {}
    virtual ~DWNodeEditor() = default;
    DWNodeEditor(const DWNodeEditor&) = delete;
    DWNodeEditor& operator=(const DWNodeEditor&) = delete;

    // False, and nothing begun, inside an edit already: a write's own column
    // change must not start another.
    bool begin_edit() {
        if (editing_) return false;
        editing_ = true;
        return true;
    }
    void end_edit() { editing_ = false; }
    bool in_edit() const { return editing_; }
    int frame() const { return host_.frame(); }
    DWEditorHost& host() const { return host_; }

private:
    DWEditorHost& host_;
    bool editing_ = false;
};

// A new editor of the node for the window; null when the node is not of the
// factory's class. The reference is the image rectangle the node transforms.
using DWNodeEditorFactory = std::unique_ptr<DWNodeEditor> (*)(DWEditorHost& host, CNode& node,
                                                               const QORRectangle& reference);
// Registers (or replaces) the factory of a node class; false for a null name.
bool register_dw_node_editor(const char* node_class, DWNodeEditorFactory factory);
// The editor from the factory registered under the node's class name; null for none.
std::unique_ptr<DWNodeEditor> make_dw_node_editor(DWEditorHost& host, CNode& node, const QORRectangle& reference);
