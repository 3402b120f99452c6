// The trims of a scene: frames cut at the head and tail stay in the sheet but
// leave the shown numbering; converts frames between the full and trimmed range.
#pragma once
#include "QORObject.h"

class XSheet;

class TrimmedXSheetConverter : public QORObject {
    QOR_DECLARE_CLASS(TrimmedXSheetConverter)
public:
    explicit TrimmedXSheetConverter(XSheet* xsheet = nullptr) : xsheet_(xsheet) {}
    TrimmedXSheetConverter(const TrimmedXSheetConverter&) = delete;
    TrimmedXSheetConverter& operator=(const TrimmedXSheetConverter&) = delete;
    // Older streams carry the sheet itself after the trims.
    explicit TrimmedXSheetConverter(QORIStream& in);
    // A sheet read from an older stream and not released goes with the converter.
    ~TrimmedXSheetConverter() override;
    void storer(QOROStream& out) const override;

    int frame_count() const;
    int to_trimmed(int f) const { return f - trim_start_; }
    int to_full(int f) const { return f + trim_start_; }
    bool is_kept(int f) const;

    int trim_start() const { return trim_start_; }
    int trim_end() const { return trim_end_; }
    void set_trim_start(int n) { trim_start_ = n; }
    void set_trim_end(int n) { trim_end_ = n; }
    XSheet* xsheet() const { return xsheet_; }
    void set_xsheet(XSheet* sheet) { xsheet_ = sheet; }
    // The sheet read with the converter, handed to the caller.
    XSheet* release_read_xsheet();

private:
    int trim_start_ = 0;
    int trim_end_ = 0;
    XSheet* xsheet_ = nullptr;
    XSheet* read_sheet_ = nullptr;
};
