// The node panel window and the macro library it offers, as the application
// shell reaches them: installed by the library that has them (none yet).
#pragma once

class QORWindow;

class NodePanelSeam {
public:
    virtual ~NodePanelSeam() = default;
    // The macro library is marked for a rebuild; building it clears the mark.
    virtual bool library_needs_build() const = 0;
    virtual void build_library() = 0;
    virtual QORWindow* window() = 0;
    // Shown and brought to the front of the main frame.
    virtual void to_front() = 0;
};

// Null uninstalls.
void install_node_panel(NodePanelSeam* panel);
NodePanelSeam* installed_node_panel();
