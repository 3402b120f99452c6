// The scene's camera frame: a view onto the cover sheet's camera settings in
// scene units (60 per inch, a frame 12 inches wide), with the watchers that
// follow changes of the camera.
#pragma once
#include <vector>

#include "QORObject.h"
#include "Rectangle.h"

class CoverSheet;
class QORCamera;

constexpr double kSceneUnitsPerInch = 60.0;
constexpr double kCameraFieldInches = 12.0;
constexpr double kWideScreenRatio = 16.0 / 9.0;

// Width of the camera frame in scene units (720).
double camera_field_width();

// Told when the cover sheet's camera type or ratio changed. Registers itself
// with its camera on construction and leaves it on destruction.
class CameraWatcher : public QORObject {
    QOR_DECLARE_CLASS(CameraWatcher)
public:
    explicit CameraWatcher(QORCamera* camera);
    CameraWatcher(const CameraWatcher&) = delete;
    CameraWatcher& operator=(const CameraWatcher&) = delete;
    ~CameraWatcher() override;
    virtual void camera_changed() {}
    // Null once the camera has gone.
    QORCamera* camera() const { return camera_; }

private:
    friend class QORCamera;
    QORCamera* camera_ = nullptr;
};

class QORCamera : public QORObject {
    QOR_DECLARE_CLASS(QORCamera)
public:
    // sheet: the cover sheet of the scene, not owned.
    explicit QORCamera(const CoverSheet* sheet = nullptr) : cover_sheet_(sheet) {}
    QORCamera(const QORCamera&) = delete;
    QORCamera& operator=(const QORCamera&) = delete;
    // Holds nothing of its own: the scene builds it afresh after loading.
    explicit QORCamera(QORIStream& in) : QORObject(in) {}
    ~QORCamera() override;

    void set_cover_sheet(const CoverSheet* sheet) { cover_sheet_ = sheet; }
    const CoverSheet* cover_sheet() const { return cover_sheet_; }
    // Width over height; 1.0 without a cover sheet.
    double aspect_ratio() const;
    // The frame, camera_field_width wide, centred on the scene origin.
    QORRectangle frame() const;

    void add_watcher(CameraWatcher* w);
    void remove_watcher(CameraWatcher* w);
    // camera_changed on every watcher in registration order.
    void notify_watchers();
    int watcher_count() const { return static_cast<int>(watchers_.size()); }

private:
    const CoverSheet* cover_sheet_ = nullptr;
    std::vector<CameraWatcher*> watchers_;
};
