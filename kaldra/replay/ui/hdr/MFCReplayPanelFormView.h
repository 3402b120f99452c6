// The replay panel's form: the replay settings, the Generate and Stop
// buttons, the progress of a generation and the thumbnail canvas, on the
// "ReplayPanel" layout. Every edit goes to the replay window, which may
// refuse it; the form then shows the window's value again.
#pragma once
#include <functional>

#include "PanelClient.h"

class ReplayMovie;

class MFCReplayPanelFormView : public PanelClient {
public:
    enum : int {
        kPreset = 1001, kWidth = 1003, kHeight = 1004, kSamples = 1006, kCamera = 1007, kCurrent = 1008,
        kAntiAlias = 1009, kFast = 1010, kNormal = 1011, kRestrict = 1012, kGenerate = 1013, kStop = 1014,
        kProgress = 1015, kRangeBox = 1016, kStartLabel = 1017, kFinishLabel = 1018, kSizeBox = 1021,
        kWidthLabel = 1022, kHeightLabel = 1023, kSetupBox = 1024, kSamplesLabel = 1025, kViewLabel = 1026,
        kQualityLabel = 1027, kRenderLabel = 1029, kActionsBox = 1030, kProgressBox = 1031, kFrameLabel = 1032,
        kFrame = 1033, kThumbnailBox = 1034, kCanvas = 1035, kStart = 1036, kFinish = 1037, kSound = 1038,
        kAll = 1039, kKeys = 1040, kSoundLabel = 1041,
    };
    static constexpr const char* kLayoutName = "ReplayPanel";

    // Registers the panel's layout once.
    static void register_layout();

    MFCReplayPanelFormView() = default;
    // The replay window the form belongs to; generate runs its generation
    // (the replay's own by default).
    void set_replay_window(ReplayMovie* replay, std::function<void()> generate = nullptr);
    ReplayMovie* replay_window() const { return replay_; }

    // Fills the form from the replay window and shows it.
    void update_panel();
    // The frame being generated and the share of the range done.
    void show_progress();
    bool generating() const { return generating_; }

    int preset_index = -1;
    int height = 0;
    int width = 0;
    int quality = -1;
    int view = -1;
    int render = -1;
    int samples = 0;
    int finish = 0;
    int start = 0;
    int sound = 1;

    void button_pressed(int id) override;
    void radio_selected(int first_id, int index) override;
    void combo_selection_changed(int id, int index, int data) override;
    void integer_entered(int id, int value) override;
    void tick_box_changed(int id, bool checked) override;
    void panel_attached() override { update_panel(); }

private:
    void show();
    void generate();
    void enable_size_edits();
    ReplayMovie* replay_ = nullptr;
    std::function<void()> generate_;
    bool generating_ = false;
};
