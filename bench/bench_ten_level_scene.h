// The ten-level scene the scene benchmarks render: at 1920x1080, a background
// and nine characters with transparent surroundings (raster levels, each under
// a move or a rotation and a move, keyed on every frame) seen through a
// camera at one scene unit per output pixel, saved as a scene folder.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "QORPixmap.h"
#include "QORScene.h"
#include "TempFolder.h"

constexpr int kTenLevelWidth = 1920, kTenLevelHeight = 1080, kTenLevels = 10;

struct TenLevel {
    int w, h;
    bool turns;
};
// The background first, then the characters, bottom to top.
extern const TenLevel kTenLevelSizes[kTenLevels];

// Where level i is at frame f (1..frames): its move in scene units and its
// turn in degrees. The background pans by whole pixels, or by fractions of a pixel.
void ten_level_motion(bool fractional, int frames, int i, int f, double& x, double& y, double& degrees);

// The scene, saved with its level files in folder and loaded again as the
// render command does.
struct TenLevelScene {
    TempFolder dir;
    std::string folder;
    std::vector<std::unique_ptr<QORPixmap>> pictures;  // the levels' pictures as read back
    std::unique_ptr<QORScene> scene;
    bool ok = false;

    explicit TenLevelScene(bool fractional, int frames = 24);
};
