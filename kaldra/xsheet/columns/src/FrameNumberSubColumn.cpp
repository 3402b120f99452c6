/*
 * Labels the frames of a sheet. adopt_frame_count gives the track a key cell for each frame and
 * drops those past the sheet's end, and frame_number_text writes each label in the track's format.
 * A change of format relabels the cells already there. Frame trimming and the frame rate come from
 * a cover sheet, found through a lookup function that all tracks share and that is null until it
 * is set.
 */
#include "FrameNumberSubColumn.h"

#include <cstdio>
#include <new>

#include "BaseCellList.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "CoverSheet.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "TrimmedXSheetConverter.h"
#include "XSheet.h"

QOR_DEFINE_CLASS(FrameNumberSubColumn, "TextCellSubColumn", -1)
QOR_DEFINE_CLASS(FrameNumberKeyCell, "TextKeyCell", -1)
QOR_DEFINE_CLASS(FrameNumberCellData, "CellData", -1)
QOR_DEFINE_CLASS(FrameNumSubColPrefs, "SubColPrefs", -1)
QOR_DEFINE_CLASS(FrameNumberColumn, "Column", -1)

namespace {

constexpr int kDefaultFrameRate = 24;
constexpr int kFramesPerFoot = 16;

FrameNumberSubColumn::CoverSheetLookup cover_sheet_lookup = nullptr;

}  // namespace

bool frame_number_text(int f, int format, int rate, QORString& text) {
    // Also keeps the divisions by rate below from dividing by zero.
    if (rate < 1) rate = kDefaultFrameRate;
    char buffer[64];
    // Frames count from 1, but the divisions need a count from 0: frame 17 gives c = 16, which
    // starts foot 1.
    const int c = f - 1;
    switch (format) {
    case kFrameNumbers:
        std::snprintf(buffer, sizeof buffer, "%d", f);
        break;
    case kFeetAndFrames:
    case kFeetAndFramesQuote: {
        // Frame 17 gives 16 / 16 = 1 foot and 16 % 16 + 1 = 1 frame, written "1- 1"; the blank
        // pads frame counts below 10.
        const int in_foot = c % kFramesPerFoot + 1;
        std::snprintf(buffer, sizeof buffer, "%d%s%s%d", c / kFramesPerFoot, format == kFeetAndFrames ? "-" : "'",
                      in_foot < 10 ? " " : "", in_foot);
        break;
    }
    case kFrameInFoot: {
        // Taken from f itself, so the last frame of a foot leaves 0 and is shown as 16; frame 17
        // gives 1 again.
        const int in_foot = f % kFramesPerFoot;
        std::snprintf(buffer, sizeof buffer, "%d", in_foot == 0 ? kFramesPerFoot : in_foot);
        break;
    }
    case kTimeCode:
        // At rate 24, frame 1465 has c = 1464: 1 minute, 61 % 60 = 1 second and frame 0 + 1,
        // written 1:01:01.
        std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", c / (rate * 60), (c / rate) % 60, c % rate + 1);
        break;
    case kMinutesSeconds: {
        // At rate 24, frame 1477 has c = 1476: 1 whole minute and 61.5 - 60 = 1.5 seconds, written
        // 1' 1.50".
        const int minutes = c / (rate * 60);
        std::snprintf(buffer, sizeof buffer, "%d' %02.02f\"", minutes,
                      static_cast<double>(c) / rate - 60.0 * minutes);
        break;
    }
    default:
        // The text stays untouched for an unknown format, and set_frame_text then keeps the old
        // label.
        return false;
    }
    text = QORString(buffer);
    return true;
}

// ---- FrameNumberSubColumn

FrameNumberSubColumn::FrameNumberSubColumn(QORIStream& in) : TextCellSubColumn(in) {
    if (in.error() == 0) in >> number_format_;
}

FrameNumberSubColumn::~FrameNumberSubColumn() = default;

void FrameNumberSubColumn::storer(QOROStream& out) const {
    TextCellSubColumn::storer(out);
    out << number_format_;
}

void FrameNumberSubColumn::set_cover_sheet_lookup(CoverSheetLookup lookup) { cover_sheet_lookup = lookup; }

const CoverSheet* FrameNumberSubColumn::cover_sheet_of(SubColumn* track) {
    // With null from here, display_frame returns the sheet's own frame and frame_rate falls back
    // to 24.
    if (track == nullptr || cover_sheet_lookup == nullptr) return nullptr;
    auto* sheet = dynamic_cast<XSheet*>(track->xsheet());
    return sheet ? cover_sheet_lookup(*sheet) : nullptr;
}

void FrameNumberSubColumn::make_header_cells() {
    TextCellSubColumn::make_header_cells();
    // Sets the format the track already has, just to give the cells made above their text.
    set_number_format(number_format_);
}

KeyCell* FrameNumberSubColumn::new_key_cell(int id) { return new FrameNumberKeyCell(this, -1, id); }

int FrameNumberSubColumn::display_frame(int f) {
    const CoverSheet* cover = cover_sheet_of(this);
    const TrimmedXSheetConverter* trims = cover ? cover->trimmed_sheet() : nullptr;
    return trims ? trims->to_trimmed(f) : f;
}

int FrameNumberSubColumn::frame_rate() {
    const CoverSheet* cover = cover_sheet_of(this);
    return cover && cover->frame_rate() > 0 ? cover->frame_rate() : kDefaultFrameRate;
}

// The count passed in is not used; the sheet itself is asked. Frames that already have a key keep
// it and its label.
void FrameNumberSubColumn::adopt_frame_count(int) {
    SubColumn* sheet = xsheet();
    if (sheet == nullptr) return;
    const int n = sheet->frame_count();
    for (int j = 1; j <= n; ++j) {
        if (keys().at(j) != nullptr) continue;
        KeyCell* key = new_key();
        auto* data = new FrameNumberCellData(key);
        key->set_data(data);
        insert_key_cell(key, j);
        data->set_frame_text(display_frame(j), number_format_);
    }
    // Works from the end until the last key lies within the sheet: going from 14 frames to 12
    // deletes keys 14 and 13. Each cell must leave the list before it is deleted, or the loop
    // would meet it again.
    while (KeyCell* last = last_key_cell()) {
        if (last->frame() <= n) break;
        delete remove_key_cell(last);
    }
}

void FrameNumberSubColumn::relabel() {
    for (BaseCell* c = keys().head(); c; c = c->next()) {
        if (auto* data = dynamic_cast<FrameNumberCellData*>(c->stored_data()))
            data->set_frame_text(display_frame(c->frame()), number_format_);
    }
}

void FrameNumberSubColumn::set_number_format(int format) {
    number_format_ = format;
    relabel();
}

SubColPrefs* FrameNumberSubColumn::make_prefs() const { return new FrameNumSubColPrefs(*this); }

void FrameNumberSubColumn::apply_prefs(const SubColPrefs& prefs) {
    if (const auto* p = dynamic_cast<const FrameNumSubColPrefs*>(&prefs)) number_format_ = p->number_format();
}

// ---- cells and data

FrameNumberCellData::~FrameNumberCellData() = default;

void FrameNumberCellData::set_frame_text(int f, int format) {
    // The rate of the scene that holds the cell's track.
    BaseCell* cell = owner();
    // A cell that lies in no track of this family is labelled at the default rate.
    auto* track = dynamic_cast<FrameNumberSubColumn*>(cell ? cell->owning_subcolumn() : nullptr);
    QORString text;
    if (frame_number_text(f, format, track ? track->frame_rate() : kDefaultFrameRate, text)) set_label(text);
}

FrameNumberKeyCell::~FrameNumberKeyCell() = default;

// Keeps the label in step when the key moves. A key without such a track or such data just moves.
void FrameNumberKeyCell::set_frame(int f) {
    TextKeyCell::set_frame(f);
    auto* track = dynamic_cast<FrameNumberSubColumn*>(subcolumn());
    auto* data = dynamic_cast<FrameNumberCellData*>(stored_data());
    if (track && data) data->set_frame_text(f, track->number_format());
}

// ---- preferences and column

FrameNumSubColPrefs::FrameNumSubColPrefs(QORIStream& in) : SubColPrefs(in), number_format_(kFrameNumbers) {
    in >> number_format_;
}

FrameNumSubColPrefs::~FrameNumSubColPrefs() = default;

void FrameNumSubColPrefs::storer(QOROStream& out) const {
    SubColPrefs::storer(out);
    out << number_format_;
}

FrameNumberColumn::~FrameNumberColumn() = default;

void FrameNumberColumn::make_header_cells() {
    Column::make_header_cells();
    auto* ruler = new FrameNumberSubColumn();
    ruler->make_header_cells();
    add_sub_column(ruler, nullptr);
}
