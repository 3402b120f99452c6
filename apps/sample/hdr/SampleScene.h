// The sample scene the README renders: three raster levels (a background and
// two characters, as TIFF files beside the scene) under a move and a
// rotation, and a painted level (a ball of six drawings on fours, with its
// colour model, written by the drawing code), under a vector level (a filled
// shape in-betweened between two keys), seen through a moving camera over 24
// frames, in the text codec. The vector plug-in is started for the scene.
#pragma once
#include <string>

constexpr int kSampleFrames = 24;

// The painted level's place in the scene: the bottom-left corner of its
// 200 x 250 drawings, at one scene unit a drawing pixel.
constexpr double kSampleBallX = -320, kSampleBallY = -250;

// Writes the levels into folder + ".levels" and the scene into folder; false
// with the reason in error when something cannot be written.
bool write_sample_scene(const std::string& folder, std::string& error);
