// The bar "Drawing Window controls" along the bottom of a drawing window's
// frame: camera overlay switches, display modes, fit and view-node buttons,
// the frame field with its arrows and the Quality, Display, Borders and Tags
// choices. Controls are named "ctl_<id>" after their template ids.
#pragma once
#include <QWidget>
#include <memory>

#include "QORString.h"

class ControlResizer;
class FrameNumberEdit;
class QtControlGeometry;
class SwatchWindow;

class DrawingWindowDialogBar : public QWidget {
public:
    // Template ids.
    enum : int {
        kShowCamera = 3115, kActionSafe = 3112, kTitleSafe = 3113, kCrosshair = 3114,
        kViewSelected = 3084, kViewUnselected = 3086,
        kSingle = 3110, kLightBox = 3111, kTiled = 3116, kFieldChart = 3088, kFitCurrent = 3117, kFitWorld = 3095,
        kSetView = 3093, kPegBar = 3096, kCamera = 3097, kNextNode = 3098, kViewNodeLabel = 3099,
        kFrameNumber = 3089, kPreviousFrame = 3106, kNextFrame = 3107,
        kQuality = 3081, kDisplay = 3080, kBorders = 3082, kTags = 3083,
        kQualityGroup = 3085, kDisplayGroup = 3087, kBordersGroup = 3091, kTagsGroup = 3092,
        kViewNodeGroup = 3100, kFrameGroup = 3101, kReference = 1023,
    };
    static constexpr const char* kTitle = "Drawing Window controls";

    // The exchanged values, with the values they start from.
    struct Values {
        int border_choice = 0, display_choice = 0, tag_choice = 0, quality_choice = 0;
        bool view_selected = false, view_unselected = false;
        bool action_safe = false, title_safe = false, crosshair = true, show_camera = true;
        int frame_number = 0;
        QORString view_node_label;
    };

    explicit DrawingWindowDialogBar(SwatchWindow* window, QWidget* parent = nullptr);
    ~DrawingWindowDialogBar() override;

    // True: the controls into the values; false: the values into the controls.
    void update_data(bool save);
    Values& values() { return values_; }
    const Values& values() const { return values_; }
    // The control of a template id, or null.
    QWidget* control(int id) const;
    FrameNumberEdit* frame_edit() const { return frame_edit_; }
    ControlResizer& resizer() { return *resizer_; }
    // The three overlay switches follow "Show Camera".
    void enable_camera_overlays();
    // The display-mode buttons show the mode pushed.
    void show_display_mode(int mode);
    // The frame cannot shrink below this size.
    QSize minimumSizeHint() const override;

    // The handlers of the controls (each reads the controls first).
    void control_clicked(int id);
    void choice_changed(int id);
    void frame_entry_done();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void build();
    void camera_switch(int id);

    SwatchWindow* window_;
    Values values_;
    std::unique_ptr<QtControlGeometry> geometry_;
    std::unique_ptr<ControlResizer> resizer_;
    FrameNumberEdit* frame_edit_ = nullptr;
    bool exchanging_ = false;
};

// The picture of one of the bar's bitmaps ("IDB_..."), drawn at 16 by 16.
QPixmap drawing_window_bitmap(const char* name);
