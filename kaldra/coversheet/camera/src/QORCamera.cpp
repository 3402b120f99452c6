/*
 * Keeps a camera's list of watchers and works out its picture frame from the cover sheet's camera
 * ratio. Camera and watcher point at each other: add_watcher and remove_watcher change both ends
 * together, and whichever object goes first clears the other's link. Notification comes from a
 * caller of notify_watchers; reading the ratio or the frame triggers none.
 */
#include "QORCamera.h"

#include <algorithm>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "CoverSheet.h"
#include "ProgramError.h"

QOR_DEFINE_CLASS(QORCamera, "QORObject", -1)
QOR_DEFINE_ABSTRACT_CLASS(CameraWatcher, "QORObject", -1)

double camera_field_width() {
    static const double width = kSceneUnitsPerInch * kCameraFieldInches;
    return width;
}

CameraWatcher::CameraWatcher(QORCamera* camera) : camera_(camera) {
    if (camera_ != nullptr) camera_->add_watcher(this);
}

CameraWatcher::~CameraWatcher() {
    if (camera_ != nullptr) camera_->remove_watcher(this);
}

QORCamera::~QORCamera() {
    if (watchers_.empty()) return;
    program_error_stream("\\kaldra\\coversheet\\lib\\src\\QORCamera", 62)
        << "Deleting QORCamera with watchers still attached.\n";
    // The watchers outlive the camera; they must not reach back into it.
    for (CameraWatcher* w : watchers_) w->camera_ = nullptr;
}

double QORCamera::aspect_ratio() const { return cover_sheet_ ? cover_sheet_->camera_ratio() : 1.0; }

// A ratio of zero or below gives a square frame instead of a division by zero. With a width of 720
// and a ratio of 2 the corners are (-360, -180) and (360, 180).
QORRectangle QORCamera::frame() const {
    const double half = camera_field_width() / 2;
    const double ratio = aspect_ratio();
    const double half_height = ratio > 0 ? half / ratio : half;
    return QORRectangle(Vector2(-half, -half_height), Vector2(half, half_height));
}

void QORCamera::add_watcher(CameraWatcher* w) {
    if (w == nullptr || std::find(watchers_.begin(), watchers_.end(), w) != watchers_.end()) return;
    watchers_.push_back(w);
    w->camera_ = this;
}

void QORCamera::remove_watcher(CameraWatcher* w) {
    auto it = std::find(watchers_.begin(), watchers_.end(), w);
    if (it == watchers_.end()) return;
    watchers_.erase(it);
    w->camera_ = nullptr;
}

void QORCamera::notify_watchers() {
    // A watcher may leave while it is told.
    const std::vector<CameraWatcher*> now = watchers_;
    // The search compares pointers alone, so it works even for a watcher destroyed earlier in this
    // round; one added during the round is not told until the next.
    for (CameraWatcher* w : now)
        if (std::find(watchers_.begin(), watchers_.end(), w) != watchers_.end()) w->camera_changed();
}
