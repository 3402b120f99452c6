// The exposure-sheet window of a scene, platform-free: a graphic window whose
// canvas shows the root view of the scene's XSheet, the target of the sheet
// commands, and the place that keeps the length text, the current frame in
// the cover sheet's trimmed numbering and the frames the drawing window shows.
#pragma once
#include <memory>

#include "GraphicWindow.h"
#include "QORString.h"
#include "SceneWindowSet.h"
#include "SlotList.h"
#include "XSheetViewHost.h"
#include "XSheetWindowSeam.h"

class Column;
class ColumnView;
class QORScene;
class SubColumn;
class SubColumnView;
class XSheet;
class XSheetCanvas;

class XSheetWindow : public GraphicWindow, public XSheetViewHost, public XSheetWindowSeam, public XSheetGrid {
public:
    static constexpr const char* kLayoutName = "XSheetWindow";

    // The canvas is the platform part's; the window does not own it.
    XSheetWindow(SceneWindowSet* set, QORScene* scene);
    // Stores the window's placement under its layout name.
    ~XSheetWindow() override;
    // The placement as the stored layout of the name; nothing without a platform window.
    void save_layout();

    // QORWindow, GraphicWindow.
    void update() override;
    QORString layout_name() const override { return QORString(kLayoutName); }
    GraphicCanvas* canvas() const override;

    virtual void attach_sheet(XSheet* sheet);
    virtual void detach_sheet();
    // The window set becomes the application's current one.
    void window_activated();
    void window_deactivated() {}

    // What the platform part shows.
    virtual void show_length_text(const QORString& text) = 0;
    void show_frame_number(int frame) override = 0;
    void sheet_resized() override = 0;
    // The header area shown or hidden (its form is the platform part's).
    virtual void show_header_area(bool) {}

    // Commands (codes of the scene controller).
    void add_column();
    void add_notes_column();
    void add_frame_number_column();
    void add_sub_column(SubColumn* subcolumn, ColumnView* column_view);
    void collapse_selected(bool contract);
    void collapse_unselected(bool contract);
    void expand_all();
    void expand_selected();
    void show_length();
    void go_to_frame(int frame);
    void set_display_mode(int mode);
    void set_insert_mode(bool on);
    void set_centre_offset(double offset);
    void scroll_key(int code);

    SubColumnView* first_selected_view() const;
    SubColumnView* current_sub_column_view() const;
    SubColumn* selected_kind2_subcolumn() const;

    XSheet* xsheet() const { return xsheet_; }
    XSheetView* root_view() const { return root_view_.get(); }
    XSheetCanvas* xsheet_canvas() const { return canvas_; }
    SceneWindowSet* window_set() const { return set_; }
    QORScene* scene() const { return scene_; }
    const SlotList& display_frames() const { return display_frames_; }
    int display_mode() const { return display_mode_; }
    bool order_pending = false;

    // XSheetViewHost.
    CoverSheet* inq_cover_sheet() const override;
    CNodeGraph* inq_graph() const override;
    QORString inq_scene_path() const override;
    void make_frame_current(int frame) override;
    void selection_changed() override;
    bool set_scene_length(int frames) override { return set_length(frames); }
    bool lengthen_in_step(int frames) override;
    // The first sub-column of the pinned column.
    const SubColumnView* row_filter_view() const override;
    void refilter_rows() override;
    bool shows_row(int frame) override;

    // The scene's length, and with it the trims, each one undo step; false
    // (after "xsheet/CantShorten") when it is below 1 or keys start past it,
    // or (after "xsheet/NegativeTrim") when a trim is below 0.
    bool set_length(int frames);
    bool set_length_and_trim(int frames, int trim_start, int trim_end);

    // XSheetWindowSeam.
    XSheetView* view() const override { return root_view_.get(); }
    QORWindow* layout_window() const override { return const_cast<XSheetWindow*>(this); }
    // The root view's selected keys with their views, for the inspectors.
    std::vector<KeyItem> select_key_headers() override;
    bool command_enabled(int code) const override;
    void do_command(int code) override;
    void show_current_frame(int frame) override;
    XSheetGrid* grid() override { return this; }

    // XSheetGrid: the timing commands.
    SubColumnView* selection_sub_column_view() override { return first_selected_view(); }
    bool has_selected_cells(SubColumnView* view) override;
    void apply_to_column(SubColumnView* view, const TimingAction& action) override;
    void apply_to_selection(const TimingAction& action) override;

protected:
    void set_canvas(XSheetCanvas* canvas) { canvas_ = canvas; }
    void clear_set() { set_ = nullptr; }

private:
    // The length record made and applied, not committed: 1, or 0 when nothing
    // would change, -1 when refused.
    int file_length_change(int frames, int trim_start, int trim_end, bool& trims_change);
    // The column made for a command, put in as one undo step.
    Column* put_new_column();
    void relayout_root();
    SubColumnView* filter_view() const;
    // The frames the display mode shows of those selected in the filter view.
    void compute_display_frames(SubColumnView& filter);

    SceneWindowSet* set_;
    QORScene* scene_;
    XSheet* xsheet_ = nullptr;
    XSheetCanvas* canvas_ = nullptr;
    std::unique_ptr<XSheetView> root_view_;
    SlotList display_frames_;
    int display_mode_ = 1;
};

// The length text in the cover sheet's unit: unit 1 seconds ("5.00s", at 24
// frames per second when the rate is not positive), unit 2 feet and frames at
// 16 frames per foot ("7' 8"), any other unit frames ("120").
QORString length_text(int frames, int unit, int frames_per_second);
