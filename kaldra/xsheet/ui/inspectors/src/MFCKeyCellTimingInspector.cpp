/*
 * Builds the key timing page from a table of controls and carries its clicks to the timing
 * back-end and the graph. Values pass through the fields inbetween_choice, samples_choice and
 * preset_index, which update_data() moves from or to the controls. The radios call the back-end,
 * which refreshes this page in return; the preset list and the buttons below the graph go to the
 * canvas, which reports an edit through its own callback. showing_ is up while controls are being
 * written, so that showing a state is not taken for a choice.
 */
#include "MFCKeyCellTimingInspector.h"

#include <QAbstractButton>
#include <QComboBox>

#include "ControlResizer.h"
#include "KeyCellTimingInspector_WIN32.h"
#include "TimingGraphCanvas.h"

namespace {

using P = MFCKeyCellTimingInspector;
using K = PageControl;

// The library's items with the preset code each sends; the title sends nothing.
struct PresetItem {
    const char* text;
    int code;
};
// A row's position is its index in the drop list, and the codes do not follow that order: row 2,
// Slowout, sends 3 and row 3, Slowin, sends 2. Rows can be added or moved here without touching
// preset_code().
constexpr PresetItem kPresetItems[] = {
    {"Timing Library", 0},     {"Linear", 1},           {"Slowout", 3},
    {"Slowin", 2},             {"Slowout  Slowin", 4},  {"Slowout to Linear", 5},
    {"Linear to Slowin", 6},   {"Slowout flat Slowin", 7}, {"Oscillate Panel ...", 13},
    {"Ease Panel ...", 14},
};
constexpr int kPresetCount = sizeof(kPresetItems) / sizeof(kPresetItems[0]);

// The position in these arrays is the choice number: 0 Blank, 1 Hold, 2 Inbetween, and for the
// samples the sampling less one. Reordering them changes what the fields mean and what the click
// handlers send.
constexpr int kInbetweenIds[] = {P::kBlank, P::kHold, P::kInbetween};
constexpr int kSampleIds[] = {P::kOnes, P::kTwos, P::kThrees, P::kFours};

// Controls are placed relative to the hidden kReference static; that static itself is the one
// control tied to the owner.
void add_rule(ControlResizer& r, int control, int horizontal, int vertical, int anchor = P::kReference) {
    r.add_rule(new EdgeResizeRule(anchor, control, horizontal, vertical));
}

}  // namespace

// Each row gives a control's id, kind and text, then its left, top, width and height in page
// units. The graph, for one, starts at 76 and is 125 wide, so it ends at 201 and leaves a margin
// of 7 on the page's 208.
MFCKeyCellTimingInspector::MFCKeyCellTimingInspector(KeyCellTimingInspector_WIN32& backend)
    : InspectorClientPage(backend, 208, 162,
                          {{kReference, K::kHiddenStatic, "Static", 0, 0, 208, 162},
                           {kInbetweenGroup, K::kGroup, "InBetweens", 7, 4, 62, 50},
                           {kBlank, K::kRadioGroupStart, "Blank", 14, 15, 50, 10},
                           {kHold, K::kRadio, "Hold", 14, 27, 50, 10},
                           {kInbetween, K::kRadio, "Inbetween", 14, 39, 50, 10},
                           {kSamplesGroup, K::kGroup, "Samples", 7, 58, 62, 62},
                           {kOnes, K::kRadioGroupStart, "1's", 14, 69, 40, 10},
                           {kTwos, K::kRadio, "2's", 14, 81, 40, 10},
                           {kThrees, K::kRadio, "3's", 14, 93, 40, 10},
                           {kFours, K::kRadio, "4's", 14, 105, 40, 10},
                           {kPresets, K::kDropList, "", 76, 4, 125, 14},
                           {kGraph, K::kCanvas, "", 76, 22, 125, 114},
                           {kEase, K::kButton, "Ease", 7, 142, 45, 14},
                           {kFlip, K::kButton, "Flip", 57, 142, 45, 14},
                           {kCopy, K::kButton, "Copy", 107, 142, 45, 14},
                           {kPaste, K::kButton, "Paste", 157, 142, 45, 14}}) {
    auto* list = control_as<QComboBox>(kPresets);
    // Filled before the signal is connected below: a combo box moves from index -1 to 0 when it
    // gets its first item and signals that change.
    for (const PresetItem& item : kPresetItems) list->addItem(QString::fromUtf8(item.text));
    // page_widget() is the context object of these connections, so Qt drops them once that widget
    // is destroyed.
    for (int i = 0; i < 3; ++i)
        QObject::connect(control_as<QAbstractButton>(kInbetweenIds[i]), &QAbstractButton::clicked, page_widget(),
                         [this, i] {
                             // Blank sends kind 3, Hold 2, Inbetween 1.
                             if (!showing_ && backend_ != nullptr) backend_->set_inbetween_kind(3 - i);
                         });
    for (int i = 0; i < 4; ++i)
        QObject::connect(control_as<QAbstractButton>(kSampleIds[i]), &QAbstractButton::clicked, page_widget(),
                         [this, i] {
                             if (!showing_ && backend_ != nullptr) backend_->set_samples(i + 1);
                         });
    for (int id : {kEase, kFlip, kCopy, kPaste})
        QObject::connect(control_as<QAbstractButton>(id), &QAbstractButton::clicked, page_widget(),
                         [this, id] { canvas_operation(id); });
    QObject::connect(list, &QComboBox::currentIndexChanged, page_widget(), [this] {
        if (!showing_) preset_chosen();
    });

    ControlResizer& r = *resizer();
    add_rule(r, kReference, EdgeResizeRule::kFill, EdgeResizeRule::kFill, ResizeRule::kOwner);
    // The groups and radios keep their place at the top left. The list grows in width alone, the
    // graph in both directions, and the button row moves with the bottom edge.
    for (int id : {kInbetweenGroup, kSamplesGroup, kBlank, kHold, kInbetween, kOnes, kTwos, kThrees, kFours})
        add_rule(r, id, EdgeResizeRule::kLeadingEdge, EdgeResizeRule::kLeadingEdge);
    add_rule(r, kPresets, EdgeResizeRule::kFill, EdgeResizeRule::kLeadingEdge);
    add_rule(r, kGraph, EdgeResizeRule::kFill, EdgeResizeRule::kFill);
    for (int id : {kEase, kFlip, kCopy, kPaste}) add_rule(r, id, EdgeResizeRule::kLeadingEdge, EdgeResizeRule::kTrailingEdge);
    on_set_active();
}

// Covers -1, which a combo box gives when nothing is current, and indexes past the last row. 255
// is no item's code.
int MFCKeyCellTimingInspector::preset_code(int index) {
    return index >= 0 && index < kPresetCount ? kPresetItems[index].code : 255;
}

void MFCKeyCellTimingInspector::update_data(bool from_controls) {
    // Gives the position of the first checked button in the array, or -1 if none is checked.
    auto checked = [this](const int* ids, int n) {
        for (int i = 0; i < n; ++i)
            if (control_as<QAbstractButton>(ids[i])->isChecked()) return i;
        return -1;
    };
    auto* list = control_as<QComboBox>(kPresets);
    if (from_controls) {
        inbetween_choice = checked(kInbetweenIds, 3);
        samples_choice = checked(kSampleIds, 4);
        preset_index = list->currentIndex();
        return;
    }
    // setCurrentIndex() signals a change made from code just as it does a user's. Without this
    // flag preset_chosen() would run in the middle of the update.
    showing_ = true;
    for (int i = 0; i < 3; ++i) control_as<QAbstractButton>(kInbetweenIds[i])->setChecked(i == inbetween_choice);
    for (int i = 0; i < 4; ++i) control_as<QAbstractButton>(kSampleIds[i])->setChecked(i == samples_choice);
    list->setCurrentIndex(preset_index);
    showing_ = false;
}

// Reads the controls first, since preset_index still holds the title from last time. Choosing row
// 2 sends code 3 and then puts the list back to row 0, so the same preset can be picked again; a
// combo box signals only when its index changes. The refresh set off by canvas->preset() still
// shows the chosen row, and the title returns with the last update.
void MFCKeyCellTimingInspector::preset_chosen() {
    update_data(true);
    TimingGraphCanvas* canvas = backend_ != nullptr ? backend_->graph_canvas() : nullptr;
    if (canvas == nullptr || preset_index == 0) return;
    canvas->preset(preset_code(preset_index));
    preset_index = 0;
    update_data(false);
}

// Nothing is refreshed here: flip() and paste() report their edit through the canvas's callback,
// and copy() leaves the curve as it is.
void MFCKeyCellTimingInspector::canvas_operation(int id) {
    TimingGraphCanvas* canvas = backend_ != nullptr ? backend_->graph_canvas() : nullptr;
    if (canvas == nullptr) return;
    switch (id) {
    case kEase: canvas->open_ease_panel(); break;
    case kFlip: canvas->flip(); break;
    case kCopy: canvas->copy(); break;
    case kPaste: canvas->paste(); break;
    default: break;
    }
}

// client() is the object given to the constructor, which accepts nothing but a
// KeyCellTimingInspector_WIN32, so the cast holds. Without a graph the in-between radio stays
// visible but disabled, while the samples and graph controls are hidden. With one, the canvas
// moves into the kGraph control and takes its size.
void MFCKeyCellTimingInspector::on_set_active() {
    auto& backend = static_cast<KeyCellTimingInspector_WIN32&>(client());
    if (backend.without_canvas()) {
        control(kInbetween)->setEnabled(false);
        for (int id : {kOnes, kTwos, kThrees, kFours, kEase, kFlip, kCopy, kPaste, kGraph, kPresets, kSamplesGroup})
            control(id)->hide();
    } else if (TimingGraphCanvas* canvas = backend.graph_canvas()) {
        canvas->set_window(control(kGraph));
        canvas->layout();
    }
    activated(kReference);
}
