/*
 * Implements a sheet on top of Column: it streams its row and frame counts after the base fields,
 * passes a new length on to the base, and hands changes to a recorder when it has one.
 */
#include "XSheet.h"
#include "KeyCell.h"

#include <new>

#include "Change.h"
#include "ChangeRecorder.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "EvaluationLock.h"
#include "QORIStream.h"
#include "QORMessage.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(XSheet, "Column", -1)

XSheet::XSheet(QORObject* scene) : scene_(scene) {}

XSheet::XSheet(QORIStream& in) : Column(in) {
    if (in.error() != 0) return;
    in >> extra_rows_ >> header_rows_ >> frame_count_;
    if (in.error() != 0) return;
    // Row counts bound every frame loop of the sheet.
    if (extra_rows_ < 0 || extra_rows_ > 100000 || header_rows_ < 0 || header_rows_ > 100000 || frame_count_ < 0 ||
        frame_count_ > kMaxSheetFrames)
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
}

XSheet::~XSheet() = default;

void XSheet::storer(QOROStream& out) const {
    Column::storer(out);
    out << extra_rows_ << header_rows_ << frame_count_;
}

void XSheet::adopt_frame_count(int n) {
    frame_count_ = n;
    Column::adopt_frame_count(n);
}

// Starts from the inverted range frame_count_ to 0, so a base call that widens nothing leaves last
// at 0; that case is answered as frame 1 to 1.
void XSheet::widen_key_range(int& first, int& last) const {
    first = frame_count_;
    last = 0;
    Column::widen_key_range(first, last);
    if (last == 0) first = last = 1;
}

Column* XSheet::remove_column(Column* column) {
    return static_cast<Column*>(remove_sub_column(column));
}

bool XSheet::attach(QORObject* scene) {
    scene_ = scene;
    return has_modified_cells();
}

// Takes over the change: without a recorder it is deleted here, so the caller must not touch it
// afterwards.
void XSheet::add_change(Change* change) {
    EvaluationLockHold hold;
    if (recorder_)
        recorder_->add_change(change);
    else
        delete change;
}

bool XSheet::commit_changes(const QORMessage& message) {
    EvaluationLockHold hold;
    return recorder_ ? recorder_->commit(message) : false;
}
