// The "Timing" page: blank, hold or in-between, ones to fours, the curve
// graph with Ease, Flip, Copy and Paste, and the preset library. Every
// control forwards to the timing back-end or to its graph.
#pragma once
#include "InspectorClientPage.h"

class KeyCellTimingInspector_WIN32;

class MFCKeyCellTimingInspector : public InspectorClientPage {
public:
    enum Id {
        kBlank = 3130, kHold = 3131, kInbetween = 3132, kInbetweenGroup = 1041,
        kOnes = 3133, kTwos = 3134, kThrees = 3135, kFours = 3136, kSamplesGroup = 1042,
        kEase = 3137, kFlip = 3138, kCopy = 3139, kPaste = 3140,
        kPresets = 3153, kReference = 1040, kGraph = 3151
    };

    explicit MFCKeyCellTimingInspector(KeyCellTimingInspector_WIN32& backend);

    void set_inspector(KeyCellTimingInspector_WIN32* backend) { backend_ = backend; }
    KeyCellTimingInspector_WIN32* inspector() const { return backend_; }

    // Data exchange: true reads the controls into the values, false shows the values.
    void update_data(bool from_controls);
    // The preset code each item of the library sends; 255 outside the list.
    static int preset_code(int index);

    int inbetween_choice = -1;  // 0 blank, 1 hold, 2 in-between, -1 none
    int samples_choice = -1;    // sampling - 1, -1 none
    int preset_index = 0;

private:
    void on_set_active() override;
    void preset_chosen();
    void canvas_operation(int id);

    KeyCellTimingInspector_WIN32* backend_ = nullptr;
    bool showing_ = false;  // the page shows values: its control signals are not the user's
};
