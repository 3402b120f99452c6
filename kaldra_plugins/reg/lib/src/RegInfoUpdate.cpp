/*
 * Compares a private copy of newly computed registration data with what the drawing registered
 * under the file's local path holds. A negative id means that no drawing is registered, and the
 * check for presence is then false.
 */
#include "RegInfoUpdate.h"

#include <string>

#include "Drawing.h"
#include "DrawingObjectProvider.h"
#include "LockedDrawing.h"

RegInfoUpdate::RegInfoUpdate(QORFileReference* file, const RegInfoArray& computed, int drawing_index)
    : file_(file), computed_(std::make_unique<RegInfoArray>(computed)), drawing_index_(drawing_index) {
    drawing_id_ = drawing_id_if_registered(file_->local_path());
    if (drawing_id_ >= 0) {
        LockedDrawingAs<Drawing> d(drawing_id_);
        if (d) current_ = d->inq_reg_array();
    }
}

RegInfoUpdate::~RegInfoUpdate() = default;

QORString RegInfoUpdate::variant_path(const QORString& path, int v) {
    if (v <= 0) return path;
    std::string p = path.c_str() != nullptr ? path.c_str() : "";
    // A dot counts only after the last slash: variant 2 of "a.b/pic.tif" is "a.b/pic+2.tif", and
    // "a.b/pic" becomes "a.b/pic+2".
    const size_t slash = p.find_last_of('/');
    const size_t dot = p.find_last_of('.');
    const size_t at = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : p.size();
    p.insert(at, "+" + std::to_string(v));
    return QORString(p.c_str());
}

bool RegInfoUpdate::differs() const { return !reg_info_equal(computed_.get(), current_); }

bool RegInfoUpdate::differs_and_present() const {
    if (drawing_id_ < 0) return false;
    LockedDrawingAs<Drawing> d(drawing_id_);
    return differs() && d && d->inq_fill_exists();
}

bool RegInfoUpdate::matches(const RegInfoArray& array) const { return reg_info_equal(&array, computed_.get()); }
