// The drawing window's editor of a "Wave Ripple" or "Grid Ripple" node: its
// glyph shows the ripple's centre, spacing, angle and intensity, and each
// finished drag becomes one undo step of keys at the window's frame.
#pragma once
#include "DWEditor.h"

class CNodeRipple;
class DWEditorHost;

class RippleEditor : public DWNodeEditor {
public:
    // one_dimensional: 1 for a wave ripple, 0 for a grid ripple.
    RippleEditor(DWEditorHost* host, CNodeRipple* node, int one_dimensional);
    ~RippleEditor() override;

    bool has_glyph() override { return true; }
    // A new RippleGlyph of the node in the host's glyph scene.
    DWGlyph* glyph() override;

    CNodeRipple* node() const { return node_; }
    int one_dimensional() const { return one_dimensional_; }

    // Scene units and degrees, keyed at the editor's frame; each call is one
    // undo step (none when nothing changes or a value is not finite, and
    // nothing at all while another edit is being applied).
    void move_centre(double x, double y);
    void set_angle(double angle);
    void set_spacing(double spacing);
    void set_spacing_and_angle(double angle, double spacing);
    void set_intensity(double intensity);

private:
    struct Write {
        int track;
        double value;
    };
    void write(const Write* writes, int count, const char* message_key);

    CNodeRipple* node_;
    int one_dimensional_;
};

// The two editors the registrar makes, one per node type.
class RippleEditor1D : public RippleEditor {
public:
    RippleEditor1D(DWEditorHost* host, CNodeRipple* node) : RippleEditor(host, node, 1) {}
    ~RippleEditor1D() override;
};

class RippleEditor2D : public RippleEditor {
public:
    RippleEditor2D(DWEditorHost* host, CNodeRipple* node) : RippleEditor(host, node, 0) {}
    ~RippleEditor2D() override;
};

// Registers the editors under "CNodeRipple1D" and "CNodeRipple2D", once per run.
void ripple_register_node_editors();
