// The program's render of a scene's frames: each frame through the scene
// renderer, written to the file the pattern names, on this thread, with the
// progress monitor asked during and between frames so that Stop ends it.
#pragma once
#include <string>

class ProgressMonitor;
class QORScene;

struct SceneFrameRender {
    // What a finished run did: frames written; stopped by the monitor; the
    // frame that failed and, when it was the write, the file.
    struct Outcome {
        int written = 0;
        bool stopped = false;
        int failed_frame = 0;
        bool write_failed = false;
        std::string file;
    };
    // Frames first to last at the given width (the height from the camera).
    static Outcome run(QORScene& scene, const std::string& pattern, int first, int last, int width,
                       ProgressMonitor* progress);
    // The frame-file pattern of a chosen name: a run of '#' before the
    // extension unless it has one; ".tif" unless the name ends in ".tga".
    static std::string pattern_for(const std::string& chosen);
};
