/*
 * Stores how many frames to cut from each end of a sheet and answers which frames remain. Streams
 * older than version 147 also carry the sheet, which this object owns until release_read_xsheet
 * hands it over; xsheet_ still points to it afterwards.
 */
#include "TrimmedXSheetConverter.h"

#include <new>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "XSheet.h"

QOR_DEFINE_CLASS(TrimmedXSheetConverter, "QORObject", 147)

TrimmedXSheetConverter::TrimmedXSheetConverter(QORIStream& in) : QORObject(in) {
    in >> trim_start_ >> trim_end_;
    if (in.error() != 0 || in.version() >= 147) return;
    QORObject* ob = in.read_object(XSheet::descriptor());
    if (ob == nullptr) return;
    const bool shared = in.last_read_was_back_reference();
    auto* sheet = dynamic_cast<XSheet*>(ob);
    // A back reference names an object the stream has already delivered, so it is refused but not
    // deleted here; only a freshly read one is.
    if (sheet == nullptr || shared) {
        if (!shared) delete ob;
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    xsheet_ = read_sheet_ = sheet;
}

TrimmedXSheetConverter::~TrimmedXSheetConverter() { delete read_sheet_; }

void TrimmedXSheetConverter::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << trim_start_ << trim_end_;
}

XSheet* TrimmedXSheetConverter::release_read_xsheet() {
    XSheet* s = read_sheet_;
    read_sheet_ = nullptr;
    return s;
}

int TrimmedXSheetConverter::frame_count() const {
    return (xsheet_ ? xsheet_->frame_count() : 0) - trim_end_ - trim_start_;
}

// With 100 frames, a start trim of 10 and an end trim of 5, frames 11 to 95 are kept, matching a
// frame_count of 85.
bool TrimmedXSheetConverter::is_kept(int f) const {
    return xsheet_ != nullptr && trim_start_ < f && f <= xsheet_->frame_count() - trim_end_;
}
