// The bar "IDD_PARAMGRAPH_DIALOGBAR" along the bottom of the parameter graph
// window: the display options, the sample settings and the zoom buttons of
// both axes. Controls are named "ctl_<id>" after their template ids.
#pragma once
#include <QWidget>

class ParameterGraphPanel;

class ParameterGraphDialogBar : public QWidget {
public:
    enum : int {
        kDisplayGroup = 3245, kMarks = 3218, kText = 3221, kLines = 3224, kPoints = 3227,
        kSamplesGroup = 3243, kSamplesUnit = 3240, kSamplesValue = 3241,
        kXZoomGroup = 3242, kShowAllX = 3204, kZoomInX = 3208, kZoomOutX = 3206,
        kYZoomGroup = 3244, kShowAllY = 3210, kZoomInY = 3215, kZoomOutY = 3213,
        kBarId = 141,
    };
    static constexpr const char* kResource = "IDD_PARAMGRAPH_DIALOGBAR";

    explicit ParameterGraphDialogBar(ParameterGraphPanel* panel, QWidget* parent = nullptr);
    ~ParameterGraphDialogBar() override;

    // True: the controls into the members; false: the members into the controls.
    void update_data(bool save);
    QWidget* control(int id) const;
    // The handlers (each reads the controls first).
    void option_clicked(int id);
    void samples_changed();
    void zoom_clicked(int id);
    // The sample value that a list position stands for.
    static int samples_value_for(int index) { return index < 12 ? index + 1 : index + 989; }

    int samples_value = 0;
    int samples_unit = 0;
    int lines = 0, marks = 1, points = 0, text = 1;

private:
    // With seconds chosen the four frame-rate entries are greyed; a choice of
    // one already made keeps its arithmetic.
    void grey_frame_rate_entries();
    ParameterGraphPanel* panel_;
    bool exchanging_ = false;
};
