/*
 * Shows and changes the number format of the inspected frame number tracks. On refresh the tracks'
 * formats are reduced to one choice, which the page shows as a checked radio button. A click goes
 * the other way: the page passes the format to its owner, which adds one change per track that
 * differs and commits them together. Buttons count from 0 and formats from 1, so both directions
 * shift by one.
 */
#include "FrameNumberColumnInspector.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ControlResizer.h"
#include "FrameFormatChange.h"
#include "FrameNumberSubColumn.h"
#include "InspectedSubColumns.h"
#include "PageMinimumSize.h"
#include "QORMessage.h"
#include "SubColumnView.h"
#include "XSheet.h"

MFCFrameNumberColumnInspector::MFCFrameNumberColumnInspector(FrameNumberColumnInspector& owner)
    : radios_(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    for (int id : {kReference, kSecondReference}) {
        auto* reference = new QLabel(QStringLiteral("Static"), this);
        reference->setObjectName(QString::number(id));
        reference->setEnabled(false);
        reference->hide();
    }
    auto* group = new QGroupBox(QStringLiteral("Frame format"));
    group->setObjectName(QString::number(kGroup));
    auto* inner = new QVBoxLayout(group);
    static const char* const kTexts[] = {"Frames", "Feet-Frames", "Feet'Frames", "Frames 1- 16", "Min:Sec:Frame",
                                         "Mins' Secs\""};
    for (int i = 0; i < 6; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(kTexts[i]));
        radio->setObjectName(QString::number(kFirstRadio + i));
        radios_->addButton(radio, i);
        inner->addWidget(radio);
    }
    layout->addWidget(group);
    layout->addStretch(1);
    // idClicked comes from clicks and not from setChecked(), so filling the page in update_data()
    // does not come back here as a new choice.
    connect(radios_, &QButtonGroup::idClicked, this, [this, &owner](int index) {
        format_choice = index;
        owner.format_chosen(index + 1);
    });
}

void MFCFrameNumberColumnInspector::update_data(bool save) {
    if (save) {
        format_choice = radios_->checkedId();
        return;
    }
    // An exclusive group keeps one button checked: let go of it for no choice.
    radios_->setExclusive(false);
    for (QAbstractButton* b : radios_->buttons()) b->setChecked(radios_->id(b) == format_choice);
    radios_->setExclusive(true);
}

FrameNumberColumnInspector& FrameNumberColumnInspector::instance() {
    static auto* one = new FrameNumberColumnInspector;  // kept for the process
    return *one;
}

// The page must exist before it can be measured, so page_ has to stay declared ahead of resizer_.
FrameNumberColumnInspector::FrameNumberColumnInspector()
    : page_(std::make_unique<MFCFrameNumberColumnInspector>(*this)), resizer_(page_minimum_size(*page_)) {}

FrameNumberColumnInspector::~FrameNumberColumnInspector() = default;

namespace {

std::vector<FrameNumberSubColumn*> frame_tracks(const SubColumnInspector* inspector,
                                                const std::vector<SubColumn*>& items) {
    std::vector<FrameNumberSubColumn*> out;
    for (SubColumn* s : subcolumns_of(inspector, items))
        if (auto* frames = dynamic_cast<FrameNumberSubColumn*>(s)) out.push_back(frames);
    return out;
}

}  // namespace

std::vector<FrameNumberSubColumn*> FrameNumberColumnInspector::inspected() const {
    return frame_tracks(this, inspected_subcolumns());
}

void FrameNumberColumnInspector::refresh_page(const std::vector<SubColumn*>& items) {
    int format = 0;  // 0 none yet, -1 mixed
    for (FrameNumberSubColumn* track : frame_tracks(this, items)) {
        const int f = track->number_format();
        // Formats 2, 2, 3 give 2, 2, -1. Once mixed, the value stays -1, because no positive
        // format equals it.
        format = format == 0 || format == f ? f : -1;
    }
    // Format 3 checks button 2. Mixed or no tracks give -1, which is no button's id, so
    // update_data() leaves them all unchecked.
    page_->format_choice = format > 0 ? format - 1 : -1;
    page_->update_data(false);
}

void FrameNumberColumnInspector::format_chosen(int code) {
    XSheet* sheet = nullptr;
    for (FrameNumberSubColumn* track : inspected()) {
        SubColumnView* view = SubColumnView::view_of(track);
        XSheet* s = view != nullptr ? view->inq_xsheet() : nullptr;
        // Tracks that have the format already, or that are on no sheet, add no change. If that
        // skips all of them, sheet stays null and nothing is committed.
        if (track->number_format() == code || s == nullptr) continue;
        sheet = s;
        // The change applies the format as it is constructed, so the track has it before the
        // commit.
        sheet->add_change(new FrameFormatChange(track, code));
    }
    if (sheet != nullptr) sheet->commit_changes(QORMessage("xsheet/UndoFormatChange"));
}
