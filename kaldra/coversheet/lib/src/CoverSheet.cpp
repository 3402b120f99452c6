/*
 * Holds a scene's production record and keeps dependent values in step as they are set: a camera
 * type brings its ratio, a ratio by hand resets the type, and a new chart unit converts the field
 * size. New sheets copy their start values from the shared CoverSheetDefaults object, while loaded
 * ones read them from the stream in the order storer writes them. The exposure sheet is a plain
 * pointer that is not stored, so a loaded cover sheet has none until attach_scene. Changes of
 * frame rate or trims are passed on to the exposure sheet's frame-number tracks.
 */
#include "CoverSheet.h"
#include "StreamRefs.h"

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "CoverSheetDefaults.h"
#include "MeasureUnits.h"
#include "ProcessEnv.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "TrimmedXSheetConverter.h"
#include "XSheet.h"
#include "XSheetStoreController.h"

QOR_DEFINE_CLASS(CoverSheet, "QORObject", 142)

namespace {

// Frame-number tracks answer this type code.
constexpr int kFrameNumberTrackType = 7;


}  // namespace

// The text and approval objects must exist before apply_defaults, which writes through the text
// pointers unchecked. The defaults can also change the frame count of the given exposure sheet.
CoverSheet::CoverSheet(XSheet* sheet) : xsheet_(sheet) {
    for (auto& t : texts_) t = std::make_unique<QORString>();
    for (auto& a : approvals_) a = std::make_unique<Approval>();
    if (sheet != nullptr) trimmed_ = std::make_unique<TrimmedXSheetConverter>(sheet);
    apply_defaults();
    MeasureUnits::instance().set_aspect(field_chart_ratio_);
    mark_modified();
    read_only_ = false;
}

// The embedded dates and names are read in place, in their declared order, so
// that back references find them.
CoverSheet::CoverSheet(QORIStream& in)
    : QORObject(in), created_(in), created_by_(in), modified_(in), modified_by_(in) {
    // Slots are filled before reading, so that a return on a stream error leaves no null pointers
    // behind for text() to follow.
    for (auto& t : texts_) t = std::make_unique<QORString>();
    for (auto& a : approvals_) a = std::make_unique<Approval>();
    for (auto& t : texts_) {
        if (in.error() != 0) return;
        if (auto read = read_owned_unique<QORString>(in, false)) t = std::move(read);
    }
    for (auto& a : approvals_) {
        if (in.error() != 0) return;
        if (auto read = read_owned_unique<Approval>(in, false)) a = std::move(read);
    }
    if (in.error() != 0) return;
    in >> camera_type_ >> frame_rate_ >> field_size_ >> camera_ratio_ >> length_unit_ >> field_chart_type_ >>
        field_chart_ratio_ >> chart_units_;
    // Streams up to version 130 hold no offset, which then keeps its initial 5000; up to 141 they
    // hold no trims either.
    if (in.version() > 130) in >> apeg_offset_;
    if (in.error() != 0) return;
    if (in.version() > 141) trimmed_ = read_owned_unique<TrimmedXSheetConverter>(in, true);
    if (in.error() != 0) return;
    MeasureUnits::instance().set_aspect(field_chart_ratio_);
}

CoverSheet::~CoverSheet() = default;

void CoverSheet::storer(QOROStream& out) const {
    QORObject::storer(out);
    // Names 142, the first version for which the reading constructor expects the trims.
    out.note_version(142);
    out.store(created_);
    out.store(created_by_);
    out.store(modified_);
    out.store(modified_by_);
    for (const auto& t : texts_) out << static_cast<const QORObject*>(t.get());
    for (const auto& a : approvals_) out << static_cast<const QORObject*>(a.get());
    out << camera_type_ << frame_rate_ << field_size_ << camera_ratio_ << length_unit_ << field_chart_type_
        << field_chart_ratio_ << chart_units_ << apeg_offset_;
    out << static_cast<const QORObject*>(trimmed_.get());
    // Storing counts as saving: the modified flag is cleared even though the method is const.
    const_cast<CoverSheet*>(this)->clear_modified();
}

void CoverSheet::set_text(const QORString& text, int index) {
    if (index < 0 || index >= kTextCount) return;
    *texts_[index] = text;
}

QORString CoverSheet::text(int index) const {
    if (index < 0 || index >= kTextCount) return QORString("");
    return *texts_[index];
}

void CoverSheet::set_approval(bool approved, int index) {
    if (index < 0 || index >= kApprovalCount) return;
    Approval& a = *approvals_[index];
    a.approved = approved;
    if (!approved) return;
    a.user = user_name();
    a.date.set_today();
}

bool CoverSheet::approval(int index) const {
    const Approval* a = approval_record(index);
    return a != nullptr && a->approved;
}

const Approval* CoverSheet::approval_record(int index) const {
    if (index < 0 || index >= kApprovalCount) return nullptr;
    return approvals_[index].get();
}

void CoverSheet::set_frame_rate(int fps) {
    frame_rate_ = fps;
    relabel_frame_numbers();
}

void CoverSheet::set_camera_type(int type) {
    camera_type_ = type;
    // Type 0 is user defined and has no ratio of its own, so the present one stays.
    if (type != 0) camera_ratio_ = inq_ratio_for_camera(type);
}

void CoverSheet::set_camera_ratio(double ratio) {
    camera_ratio_ = ratio;
    camera_type_ = 0;
}

void CoverSheet::set_field_chart_type(int type) {
    field_chart_type_ = type;
    if (type != 0) field_chart_ratio_ = inq_ratio_for_camera(type);
}

void CoverSheet::set_field_chart_ratio(double ratio) {
    field_chart_ratio_ = ratio;
    field_chart_type_ = 0;
    MeasureUnits::instance().set_aspect(ratio);
}

// Field sizes convert only when the millimetre chart (2) is entered or left; between 0 and 1 the
// number stays. Entering with 12 gives (304.8 - 90) * 2 / 3 + 10 = 153.2, cut to 153 and then down
// to a multiple of 20, 140. Leaving with 140 gives (210 + 90) / 25.4 + 0.5 = 12.3, cut to 12.
void CoverSheet::set_chart_units(int units) {
    if (units == chart_units_) return;
    if (chart_units_ == 2) {
        field_size_ = static_cast<int>((field_size_ * 1.5 + 90) / 25.4 + 0.5);
    } else if (units == 2) {
        const int m = static_cast<int>((field_size_ * 25.4 - 90) * 2.0 / 3.0 + 10);
        field_size_ = m / 20 * 20;
    }
    chart_units_ = units;
}

void CoverSheet::set_field_size(int size) {
    if (size <= 1 || size >= 1000 || size == field_size_) return;
    field_size_ = size;
}

void CoverSheet::set_trim_start(int frames) {
    if (!trimmed_) return;
    trimmed_->set_trim_start(frames);
    relabel_frame_numbers();
}

void CoverSheet::set_trim_end(int frames) {
    if (!trimmed_) return;
    trimmed_->set_trim_end(frames);
    relabel_frame_numbers();
}

int CoverSheet::trim_start() const { return trimmed_ ? trimmed_->trim_start() : 0; }

int CoverSheet::trim_end() const { return trimmed_ ? trimmed_->trim_end() : 0; }

int CoverSheet::frame_count() const { return xsheet_ ? xsheet_->frame_count() : 100; }

// An existing trim converter takes the new sheet only if it has none yet; a converter that already
// has a sheet keeps it.
void CoverSheet::attach_scene(XSheet* sheet) {
    xsheet_ = sheet;
    if (trimmed_) {
        if (trimmed_->xsheet() == nullptr) trimmed_->set_xsheet(sheet);
    } else if (sheet != nullptr) {
        trimmed_ = std::make_unique<TrimmedXSheetConverter>(sheet);
    }
}

void CoverSheet::relabel_frame_numbers() {
    if (xsheet_ == nullptr) return;
    for (SubColumn* s : xsheet_->tracks_of_type(kFrameNumberTrackType)) s->relabel();
}

void CoverSheet::mark_modified() {
    flags_ = 1;
    if (xsheet_ != nullptr) xsheet_->refresh();
    stamp_modified();
}

// The store controller decides what the flag values mean, so clearing and testing both go through
// it.
void CoverSheet::clear_modified() { flags_ = XSheetStoreController::instance().cleared_modified(flags_); }

bool CoverSheet::is_modified() const { return XSheetStoreController::instance().is_modified(flags_); }

void CoverSheet::stamp_modified() {
    modified_.set_now();
    modified_by_ = user_name();
}

void CoverSheet::apply_defaults() {
    const CoverSheetDefaults& d = CoverSheetDefaults::instance();
    for (int i = 0; i < CoverSheetDefaults::kTextCount; ++i)
        *texts_[CoverSheetDefaults::kTextIndices[i]] = d.texts[i];
    // The default length is adopted only when it lies past the sheet's last key, so that no keyed
    // frames are cut off.
    if (xsheet_ != nullptr && xsheet_->frame_count() != d.frame_count && xsheet_->is_past_last_key(d.frame_count))
        xsheet_->adopt_frame_count(d.frame_count);
    length_unit_ = d.length_unit;
    frame_rate_ = d.frame_rate;
    camera_type_ = d.camera_type;
    camera_ratio_ = d.camera_ratio;
    field_chart_type_ = d.field_chart_type;
    // Units and size are assigned directly: set_chart_units would convert a size that is already
    // given in the default units.
    chart_units_ = d.chart_units;
    field_chart_ratio_ = d.field_chart_ratio;
    field_size_ = d.field_size;
    apeg_offset_ = d.apeg_offset;
    MeasureUnits::instance().set_aspect(field_chart_ratio_);
}

bool CoverSheet::save_as_defaults() {
    CoverSheetDefaults& d = CoverSheetDefaults::instance();
    // The defaults hold 12 of the 18 texts, packed: text 15 goes to slot 11, and apply_defaults
    // undoes this with the same table.
    for (int i = 0; i < CoverSheetDefaults::kTextCount; ++i)
        d.texts[i] = *texts_[CoverSheetDefaults::kTextIndices[i]];
    d.frame_count = frame_count();
    d.length_unit = length_unit_;
    d.frame_rate = frame_rate_;
    d.camera_type = camera_type_;
    d.camera_ratio = camera_ratio_;
    d.field_chart_type = field_chart_type_;
    d.chart_units = chart_units_;
    d.field_chart_ratio = field_chart_ratio_;
    d.field_size = field_size_;
    d.apeg_offset = apeg_offset_;
    return d.save();
}
