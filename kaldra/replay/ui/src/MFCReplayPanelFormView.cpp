/*
 * Builds the panel's controls and carries values both ways between them and the replay window.
 * Values come in through update_panel(), which copies the window's settings into the public
 * fields, and show() then writes those fields to the controls. An edit arrives in one of the
 * handlers, goes to a setter of the replay window and, for the range, samples and preset size, is
 * read back before show(). The generating_ flag ties generate() to update_panel() and
 * enable_size_edits(), so a refresh in mid-run does not unlock the size edits or switch Stop off.
 * Without a replay window the handlers do nothing.
 */
#include "MFCReplayPanelFormView.h"

#include <string>

#include "LayoutBuilder.h"
#include "LayoutItem.h"
#include "ReplayMovie.h"

namespace {

// The controls Generate disables while it runs.
constexpr int kLocked[] = {1001, 1003, 1004, 1006, 1007, 1008, 1009, 1010, 1011, 1012,
                           1017, 1018, 1039, 1040, 1022, 1023, 1036, 1037, 1038};

// The order matters: combo index i stands for the replay window's size preset i + 1, so "Custom
// Size" at index 12 is preset 13. Inserting a name shifts the presets after it, and the count 13
// is repeated in register_layout().
const char* const kPresetNames[] = {
    "Square PAL 768x576",         "Square half-PAL 384x288",        "Square quar-PAL 192x144",
    "Square NTSC 640x480",        "Square half-NTSC 320x240",       "Square quar-NTSC 160x120",
    "625-digital PAL 720x576",    "625-digital half-PAL 368x288",   "625-digital quar-PAL 176x144",
    "525-digital NTSC 720x480",   "525-digital half-NTSC 368x240",  "525-digital quar-NTSC 176x120",
    "Custom Size",
};

QORString number_text(int v) { return QORString(std::to_string(v).c_str()); }

}  // namespace

// Each later call returns at the static flag, so every new panel frame can call this without
// building the layout again.
void MFCReplayPanelFormView::register_layout() {
    static bool done = false;
    if (done) return;
    done = true;
    LayoutBuilder b(kLayoutName);
    b.add_frame(kRangeBox, "FRAME_RANGE", "Frame Range");
    b.add_static_text(kStartLabel, "START_LABEL", "Start:");
    b.add_edit_text(kStart, "START", kEditInteger);
    b.add_static_text(kFinishLabel, "FINISH_LABEL", "Finish:");
    b.add_edit_text(kFinish, "FINISH", kEditInteger);
    b.add_button(kAll, "ALL", "All");
    b.add_button(kKeys, "KEYS", "Keys");
    b.add_frame(kSizeBox, "FRAME_SIZE", "Frame Size");
    // The array, the loop and the combo's count must all match kPresetNames; a larger number here
    // would read past the end of the names.
    QORString presets[13];
    for (int i = 0; i < 13; ++i) presets[i] = QORString(kPresetNames[i]);
    b.add_combo(kPreset, "PRESET", 13, presets);
    b.add_static_text(kWidthLabel, "WIDTH_LABEL", "Width");
    b.add_edit_text(kWidth, "WIDTH", kEditInteger);
    b.add_static_text(kHeightLabel, "HEIGHT_LABEL", "Height");
    b.add_edit_text(kHeight, "HEIGHT", kEditInteger);
    b.add_frame(kSetupBox, "FRAME_SETUP", "Frame Setup");
    b.add_static_text(kSamplesLabel, "SAMPLES_LABEL", "Samples:");
    b.add_edit_text(kSamples, "SAMPLES", kEditInteger);
    b.add_static_text(kViewLabel, "VIEW_LABEL", "View");
    // The first button of a group gives the group's size, and the next one names the first by id.
    // That is why radio_selected() sees kCamera for both buttons, with index 0 for Camera and 1
    // for Current.
    b.add_radiobutton(kCamera, "CAMERA", "Camera", 2);
    b.add_radiobutton(kCurrent, "CURRENT", "Current", kCamera, 2);
    b.add_static_text(kQualityLabel, "QUALITY_LABEL", "Quality");
    b.add_radiobutton(kAntiAlias, "ANTI_ALIAS", "Anti-Alias", 2);
    b.add_radiobutton(kFast, "FAST", "Fast", kAntiAlias, 2);
    b.add_static_text(kRenderLabel, "RENDER_LABEL", "Render");
    b.add_radiobutton(kNormal, "NORMAL", "Normal", 2);
    b.add_radiobutton(kRestrict, "RESTRICT", "Restrict", kNormal, 2);
    b.add_static_text(kSoundLabel, "SOUND_LABEL", "Sound");
    b.add_tickbox(kSound, "SOUND", "");
    b.add_frame(kActionsBox, "ACTIONS", "Actions");
    b.add_button(kGenerate, "GENERATE", "Generate Replay");
    b.add_button(kStop, "STOP", "Stop Replay");
    b.add_frame(kProgressBox, "PROGRESS", "Progress");
    b.add_static_text(kFrameLabel, "FRAME_LABEL", "Frame");
    b.add_static_text(kFrame, "FRAME", "1");
    b.add_static_text(kProgress, "PROGRESS_BAR", "0%");
    b.add_frame(kThumbnailBox, "THUMBNAIL", "Thumbnail @ View Ratio");
    b.add_graphic_canvas(kCanvas, "CANVAS", false);

    // Pixels; the boxes stretch across, the thumbnail both ways.
    const int L = HCT_LEFT, R = HCT_RIGHT, W = HCT_FILL, T = VCT_TOP, H = VCT_FILL;
    b.add_resizing(kRangeBox, 8, 4, 304, 76, -1, W, T);
    b.add_resizing(kStartLabel, 16, 24, 44, 20, kRangeBox, L, T);
    b.add_resizing(kStart, 62, 22, 70, 23, kRangeBox, W, T);
    b.add_resizing(kFinishLabel, 160, 24, 44, 20, kRangeBox, L, T);
    b.add_resizing(kFinish, 206, 22, 70, 23, kRangeBox, W, T);
    b.add_resizing(kAll, 160, 50, 60, 24, -1, R, T, true);
    b.add_resizing(kKeys, 226, 50, 60, 24, -1, R, T, true);
    b.add_resizing(kSizeBox, 8, 84, 304, 80, -1, W, T);
    b.add_resizing(kPreset, 16, 104, 288, 24, -1, W, T);
    b.add_resizing(kWidthLabel, 16, 136, 40, 20, -1, L, T);
    b.add_resizing(kWidth, 58, 134, 80, 23, -1, L, T);
    b.add_resizing(kHeightLabel, 160, 136, 44, 20, -1, L, T);
    b.add_resizing(kHeight, 206, 134, 80, 23, -1, L, T);
    b.add_resizing(kSetupBox, 8, 168, 304, 124, -1, W, T);
    b.add_resizing(kSamplesLabel, 16, 188, 60, 20, -1, L, T);
    b.add_resizing(kSamples, 80, 186, 60, 23, -1, L, T);
    b.add_resizing(kViewLabel, 16, 214, 60, 20, -1, L, T);
    b.add_resizing(kCamera, 80, 214, 90, 20, -1, L, T);
    b.add_resizing(kCurrent, 180, 214, 90, 20, -1, L, T);
    b.add_resizing(kQualityLabel, 16, 238, 60, 20, -1, L, T);
    b.add_resizing(kAntiAlias, 80, 238, 90, 20, -1, L, T);
    b.add_resizing(kFast, 180, 238, 90, 20, -1, L, T);
    b.add_resizing(kRenderLabel, 16, 262, 60, 20, -1, L, T);
    b.add_resizing(kNormal, 80, 262, 90, 20, -1, L, T);
    b.add_resizing(kRestrict, 180, 262, 90, 20, -1, L, T);
    b.add_resizing(kSoundLabel, 180, 188, 50, 20, -1, L, T);
    b.add_resizing(kSound, 236, 186, 24, 23, -1, L, T);
    b.add_resizing(kActionsBox, 8, 296, 304, 52, -1, W, T);
    b.add_resizing(kGenerate, 16, 316, 136, 24, -1, L, T, true);
    b.add_resizing(kStop, 168, 316, 136, 24, -1, L, T, true);
    b.add_resizing(kProgressBox, 8, 352, 304, 52, -1, W, T);
    b.add_resizing(kFrameLabel, 16, 374, 40, 20, -1, L, T);
    b.add_resizing(kFrame, 60, 374, 60, 20, -1, L, T);
    b.add_resizing(kProgress, 130, 374, 170, 20, -1, W, T);
    b.add_resizing(kThumbnailBox, 8, 408, 304, 180, -1, W, H);
    b.add_resizing(kCanvas, 16, 428, 288, 152, -1, W, H);
    // The size follows from the boxes: 8 + 304 + 8 = 320 across, and the thumbnail box ends at 408
    // + 180 = 588, which with 8 below gives 596. A box made taller needs the ones below it moved
    // and this height raised.
    b.define_initial_size(320, 596);
    b.release_layout();
}

// Keeps a plain pointer, so the caller must pass null before the replay goes. The controls are not
// refreshed here; call update_panel() afterwards.
void MFCReplayPanelFormView::set_replay_window(ReplayMovie* replay, std::function<void()> generate) {
    replay_ = replay;
    generate_ = std::move(generate);
}

// Width and height are open for typing just while the custom size is chosen and no generation
// runs; with another preset they merely display its size.
void MFCReplayPanelFormView::enable_size_edits() {
    const bool custom = replay_ != nullptr && replay_->custom_size();
    enable(kWidth, custom && !generating_);
    enable(kHeight, custom && !generating_);
}

// Writes the fields as they are and asks the replay window nothing, so a caller must first refresh
// the field it changed or the control keeps a stale value.
void MFCReplayPanelFormView::show() {
    combo_select(kPreset, preset_index);
    set_integer_text(kHeight, height);
    set_integer_text(kWidth, width);
    set_radio_selection(kAntiAlias, quality);
    set_radio_selection(kCamera, view);
    set_radio_selection(kNormal, render);
    set_integer_text(kSamples, samples);
    set_integer_text(kStart, start);
    set_integer_text(kFinish, finish);
    set_tick_box(kSound, sound != 0);
}

void MFCReplayPanelFormView::update_panel() {
    if (replay_ == nullptr) return;
    preset_index = replay_->preset_index();
    height = replay_->height();
    width = replay_->width();
    // The radio fields are button positions, not flags: 0 is the left button (Anti-Alias, Camera,
    // Normal) and 1 the right one. Hence the camera view maps to 0, while fast and restricted map
    // to 1.
    quality = replay_->fast() ? 1 : 0;
    view = replay_->camera_view() ? 0 : 1;
    render = replay_->restricted() ? 1 : 0;
    samples = replay_->samples();
    start = replay_->start();
    finish = replay_->finish();
    sound = replay_->sound_off() ? 0 : 1;
    enable_size_edits();
    enable(kStop, generating_);
    show();
}

// Runs for each frame shown during a generation and once more at its end. It touches the two
// progress texts alone, so it cannot disturb the settings; a position of 40 reads "40%".
void MFCReplayPanelFormView::show_progress() {
    if (replay_ == nullptr) return;
    set_static_text(kFrame, number_text(replay_->progress_frame()));
    set_static_text(kProgress, QORString((std::to_string(replay_->progress_position()) + "%").c_str()));
}

// The whole run happens inside this call: controls are locked before it and released after it
// returns. The generating_ test turns away a second request that arrives while the first is still
// running.
void MFCReplayPanelFormView::generate() {
    if (replay_ == nullptr || generating_) return;
    generating_ = true;
    for (int id : kLocked) enable(id, false);
    enable(kStop, true);
    enable(kGenerate, false);
    if (generate_)
        generate_();
    else
        replay_->generate();
    // Must be cleared before enable_size_edits() below, which would otherwise keep width and
    // height locked even for the custom size.
    generating_ = false;
    // The last word on the range: 100% once it ran to its end.
    show_progress();
    enable(kGenerate, true);
    enable(kStop, false);
    // This loop also opens width and height, whatever the preset, so enable_size_edits() has to
    // follow it and close them again unless the size is custom.
    for (int id : kLocked) enable(id, true);
    enable_size_edits();
}

void MFCReplayPanelFormView::button_pressed(int id) {
    if (replay_ == nullptr) return;
    switch (id) {
    case kGenerate: generate(); break;
    // Nothing is unlocked here; generate() restores the buttons itself once the run has returned.
    case kStop: replay_->stop(); break;
    case kAll:
    case kKeys:
        if (id == kAll)
            replay_->range_all();
        else
            replay_->range_from_keys();
        // The replay window works out the new range, so both ends are read back before they are
        // shown.
        start = replay_->start();
        finish = replay_->finish();
        show();
        break;
    default: break;
    }
}

// The group is known by its first button's id. For quality and render index 1 switches the option
// on, but for the view index 0 means Camera, so that test is the other way round.
void MFCReplayPanelFormView::radio_selected(int first_id, int index) {
    if (replay_ == nullptr) return;
    switch (first_id) {
    case kAntiAlias: quality = index; replay_->set_fast(index == 1); break;
    case kCamera: view = index; replay_->set_camera_view(index == 0); break;
    case kNormal: render = index; replay_->set_restrict(index == 1); break;
    default: break;
    }
}

void MFCReplayPanelFormView::combo_selection_changed(int id, int index, int) {
    if (replay_ == nullptr || id != kPreset) return;
    preset_index = index;
    // The setter counts presets from 1 and the combo from 0: picking "Square NTSC 640x480", index
    // 3, sets preset 4. The preset_index() read in update_panel() goes to the combo unshifted.
    replay_->set_size_preset(index + 1);
    width = replay_->width();
    height = replay_->height();
    // Moving to or from "Custom Size" changes whether the size can be typed.
    enable_size_edits();
    show();
}

void MFCReplayPanelFormView::integer_entered(int id, int value) {
    if (replay_ == nullptr) return;
    switch (id) {
    case kFinish:
        replay_->set_finish(value);
        finish = replay_->finish();
        show();
        break;
    case kStart:
        replay_->set_start(value);
        start = replay_->start();
        show();
        break;
    case kSamples:
        replay_->set_samples(value);
        samples = replay_->samples();
        show();
        break;
    case kHeight:
    case kWidth: {
        // One branch serves both edits; the reference picks the member that matches the control.
        int& field = id == kHeight ? height : width;
        field = value;
        // The smallest size passed on is 16. With a width of 768, typing 15 never reaches the
        // replay window and the edit goes back to 768.
        if (value > 15) {
            // The edit keeps the typed text.
            if (id == kHeight)
                replay_->set_height(value);
            else
                replay_->set_width(value);
        } else {
            field = id == kHeight ? replay_->height() : replay_->width();
            show();
        }
        break;
    }
    default: break;
    }
}

void MFCReplayPanelFormView::tick_box_changed(int id, bool checked) {
    if (replay_ == nullptr || id != kSound) return;
    sound = checked ? 1 : 0;
    // The box says sound on, the replay window stores sound off, so the value is inverted here as
    // it is in update_panel().
    replay_->set_sound_off(!checked);
}
