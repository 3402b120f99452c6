// The window of the parameter graph: one per run, made on first demand and
// afterwards shown, hidden and pointed at another numeric track. Edits on its
// canvas are written back to the track's keys, one undo step per drag.
#pragma once
#include <memory>

#include "GraphicWindow.h"

class Fairing;
class NumericSubColumn;
class ParameterGraphCanvas;
class ParameterGraphFrame;

class ParameterGraphPanel : public GraphicWindow {
public:
    static constexpr const char* kWindowName = "ParameterGraphPanel";

    ParameterGraphPanel();
    ~ParameterGraphPanel() override;

    GraphicCanvas* canvas() const override;
    ParameterGraphCanvas* graph_canvas() const { return canvas_.get(); }
    ParameterGraphFrame* frame() const { return frame_.get(); }

    // Shows the track's graph (null clears it).
    void set_sub_column(NumericSubColumn* track);
    NumericSubColumn* sub_column() const { return sub_; }
    bool is_visible() const override;
    void show();
    void hide();
    // From the canvas: the shown track went away.
    void track_gone() { sub_ = nullptr; }
    // From the canvas's layout: the bars follow the scroll.
    void scroll_bars_changed();
    // The canvas's edit, written back at the end of a drag through the
    // track's view in the exposure sheet, which commits it as one step.
    void curve_edited(const Fairing& curve, bool finished);


    // The run's panel, made when asked for; null when there is none yet.
    static ParameterGraphPanel* instance(bool make);
    // Deletes the run's panel (the program's end).
    static void discard_instance();

private:
    NumericSubColumn* sub_ = nullptr;
    std::unique_ptr<ParameterGraphCanvas> canvas_;
    std::unique_ptr<ParameterGraphFrame> frame_;
};

// The graph of the track in the run's panel, made on first use, shown.
ParameterGraphPanel* open_parameter_graph(NumericSubColumn* track);
