// The production record of a scene: texts, approvals, the camera and field
// chart settings, frame rate, length unit, A-peg offset and the trims of the
// exposure sheet. The scene is known here through its exposure sheet, which
// keeps this layer below the scene document.
#pragma once
#include <array>
#include <memory>

#include "Approval.h"
#include "QORDate.h"
#include "QORObject.h"
#include "QORString.h"

class TrimmedXSheetConverter;
class XSheet;

class CoverSheet : public QORObject {
    QOR_DECLARE_CLASS(CoverSheet)
public:
    static constexpr int kTextCount = 18;
    static constexpr int kApprovalCount = 9;

    // A new sheet with the user's defaults; sheet is the scene's exposure sheet.
    explicit CoverSheet(XSheet* sheet = nullptr);
    CoverSheet(const CoverSheet&) = delete;
    CoverSheet& operator=(const CoverSheet&) = delete;
    explicit CoverSheet(QORIStream& in);
    ~CoverSheet() override;
    void storer(QOROStream& out) const override;

    // Indices outside 0..17 are ignored by the setter; the getter gives "".
    void set_text(const QORString& text, int index);
    QORString text(int index) const;
    // Indices outside 0..8 are ignored; the getter gives false.
    void set_approval(bool approved, int index);
    bool approval(int index) const;
    const Approval* approval_record(int index) const;

    void set_length_unit(int unit) { length_unit_ = unit; }
    int length_unit() const { return length_unit_; }
    void set_frame_rate(int fps);
    int frame_rate() const { return frame_rate_; }
    // A type other than 0 takes that camera type's ratio.
    void set_camera_type(int type);
    int camera_type() const { return camera_type_; }
    // A ratio set by hand makes the type user defined (0).
    void set_camera_ratio(double ratio);
    double camera_ratio() const { return camera_ratio_; }
    void set_field_chart_type(int type);
    int field_chart_type() const { return field_chart_type_; }
    void set_field_chart_ratio(double ratio);
    double field_chart_ratio() const { return field_chart_ratio_; }
    // Converts the field size between the inch and the millimetre charts.
    void set_chart_units(int units);
    int chart_units() const { return chart_units_; }
    // Accepted only for 1 < size < 1000.
    void set_field_size(int size);
    int field_size() const { return field_size_; }
    void set_apeg_offset(double offset) { apeg_offset_ = offset; }
    double apeg_offset() const { return apeg_offset_; }
    // Nothing without a trimmed sheet.
    void set_trim_start(int frames);
    void set_trim_end(int frames);
    int trim_start() const;
    int trim_end() const;
    TrimmedXSheetConverter* trimmed_sheet() const { return trimmed_.get(); }

    // The exposure sheet's frame count, or 100 without one.
    int frame_count() const;
    void attach_scene(XSheet* sheet);
    XSheet* xsheet() const { return xsheet_; }

    void mark_modified();
    void clear_modified();
    bool is_modified() const;
    void stamp_modified();
    void apply_defaults();
    // False when the defaults file could not be written.
    bool save_as_defaults();

    void set_window(void* window) { window_ = window; }
    void* window() const { return window_; }
    void set_read_only(bool on) { read_only_ = on; }
    bool read_only() const { return read_only_; }

    const QORDateAndTime& created() const { return created_; }
    const QORString& created_by() const { return created_by_; }
    const QORDateAndTime& modified() const { return modified_; }
    const QORString& modified_by() const { return modified_by_; }

private:
    void relabel_frame_numbers();

    XSheet* xsheet_ = nullptr;
    int flags_ = 0;
    std::array<std::unique_ptr<QORString>, kTextCount> texts_;
    std::array<std::unique_ptr<Approval>, kApprovalCount> approvals_;
    int length_unit_ = 1;
    QORDateAndTime created_;
    QORString created_by_;
    QORDateAndTime modified_;
    QORString modified_by_;
    int camera_type_ = 2;
    double camera_ratio_ = 1.3333333333333333;
    int frame_rate_ = 24;
    int field_chart_type_ = 1;
    double field_chart_ratio_ = 1.3714285714285714;
    int field_size_ = 12;
    int chart_units_ = 0;
    double apeg_offset_ = 5000.0;
    void* window_ = nullptr;
    std::unique_ptr<TrimmedXSheetConverter> trimmed_;
    bool read_only_ = false;
};
