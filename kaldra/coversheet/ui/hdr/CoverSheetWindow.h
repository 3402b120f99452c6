// The cover-sheet window of a scene, platform-free: the edits its pages make
// to the scene's cover sheet, the reading and writing of times in the cover
// sheet's unit, and the refresh operations its platform part implements.
#pragma once
#include "QORString.h"
#include "QORWindow.h"

class CoverSheet;
class SceneWindowSet;
class XSheetWindow;

class CoverSheetWindow : public QORWindow {
public:
    static constexpr const char* kLayoutName = "CoverSheetWindow";
    CoverSheetWindow(CoverSheet* cover, SceneWindowSet* set);
    ~CoverSheetWindow() override;
    CoverSheetWindow(const CoverSheetWindow&) = delete;
    CoverSheetWindow& operator=(const CoverSheetWindow&) = delete;
    QORString layout_name() const override { return QORString(kLayoutName); }

    // The cover sheet records this window, then every value is refreshed.
    void attach(CoverSheet* cover);

    virtual void refresh_approval(int index) = 0;
    virtual void refresh_text(int index) = 0;
    virtual void refresh_lengths() = 0;
    virtual void refresh_time_unit() = 0;
    virtual void refresh_scene_stamp() = 0;
    virtual void refresh_cover_sheet_stamp() = 0;
    virtual void refresh_frame_rate() = 0;
    virtual void refresh_field_size() = 0;
    virtual void refresh_field_chart_ratio_preset() = 0;
    virtual void refresh_field_chart_type() = 0;
    virtual void refresh_field_chart_ratio() = 0;
    virtual void refresh_camera_ratio() = 0;
    virtual void refresh_centre_offset() = 0;

    // The pages' edits. A locked cover sheet refuses every one of them.
    void set_approval(int index, bool state);
    void set_text(const QORString& text, int index);
    void set_trim_start_text(const QORString& text);
    void set_trim_end_text(const QORString& text);
    void set_scene_length_text(const QORString& text);
    // The scene length becomes the active length plus both trims.
    void set_active_length_text(const QORString& text);
    // Negative trims, and trims longer together than the scene, are refused
    // with "coversheet/TrimScene" and the lengths shown again.
    void set_trim_start(int frames);
    void set_trim_end(int frames);
    // A length the sheet refuses (below 1, or keys after it) gets
    // "coversheet/CantShorten" and the lengths shown again.
    void set_scene_length(int frames);
    void set_time_unit(int unit);
    // Kept within 1 to 999.
    void set_frame_rate(int rate);
    void set_field_size(int size);
    void set_field_chart_ratio_preset(int preset);
    void set_field_chart_type(int type);
    void set_field_chart_ratio(double ratio);
    void set_camera_ratio_preset(int preset);
    void set_camera_ratio(double ratio);
    void set_centre_offset(double offset);
    // The scene's page of the production web service.
    void open_web_page();
    // False when the defaults could not be written.
    bool save_as_default();

    // Frames from a typed time, and a time as text, in the cover sheet's
    // unit and frame rate.
    int parse_time(const QORString& text) const;
    QORString format_time(int frames) const;

    int scene_length() const;
    int active_length() const;
    bool locked() const;
    CoverSheet* cover_sheet() const { return cover_; }
    SceneWindowSet* window_set() const { return set_; }
    // The set's exposure-sheet window; null without one.
    XSheetWindow* xsheet_window() const;

private:
    // Both trims set as one change of the sheet, or refused.
    void set_trims(int trim_start, int trim_end);
    void changed();
    void notify_field_chart();
    void notify_camera();

    CoverSheet* cover_;
    SceneWindowSet* set_;
};
