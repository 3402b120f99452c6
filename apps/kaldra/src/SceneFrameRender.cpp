/*
 * Turns a chosen file name into a numbered pattern and renders a scene's frame range to files, one
 * frame after another. run() needs a pattern with a '#' run, as pattern_for() returns, because
 * frame_file_name() puts the number there. It ends at the first cancel or failure, and files
 * already written stay.
 */
#include "SceneFrameRender.h"

#include <memory>

#include "ProgressMonitor.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "QORString.h"
#include "RenderCommand.h"
#include "RenderScene.h"

namespace {

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string SceneFrameRender::pattern_for(const std::string& chosen) {
    std::string stem = chosen, ext = ".tif";
    // An unlisted extension stays in the stem: "a.png" gives "a.png_####.tif", "a.tga" gives
    // "a_####.tga".
    for (const char* e : {".tga", ".tif", ".tiff"})
        if (ends_with(chosen, e)) {
            stem = chosen.substr(0, chosen.size() - std::string(e).size());
            ext = e;
            break;
        }
    const std::size_t slash = stem.rfind('/');
    // Only the leaf is searched, so a '#' in a folder name doesn't suppress the added "_####".
    const std::string leaf = slash == std::string::npos ? stem : stem.substr(slash + 1);
    if (leaf.find('#') == std::string::npos) stem += "_####";
    return stem + ext;
}

SceneFrameRender::Outcome SceneFrameRender::run(QORScene& scene, const std::string& pattern, int first, int last,
                                                int width, ProgressMonitor* progress) {
    Outcome outcome;
    RenderScene driver(&scene, width, render_output_height(scene, width), 1.0, 0, 0, 8, 0, false);
    driver.set_field_view();
    const int count = last - first + 1;
    for (int frame = first; frame <= last; ++frame) {
        if (progress) {
            progress->show_text(QORString(("Rendering frame " + std::to_string(frame) + " of " +
                                           std::to_string(last)).c_str()));
            // For frames 10 to 13, frame 12 polls 50 here and 75 once rendered.
            if (progress->poll(100 * (frame - first) / count)) {
                outcome.stopped = true;
                return outcome;
            }
        }
        std::unique_ptr<QORPixmap> image(driver.render_frame(frame, progress, 1));
        // Polled before the image is checked, so a cancel during rendering reports stopped, not a
        // failed frame.
        if (progress && progress->poll(100 * (frame - first + 1) / count)) {
            outcome.stopped = true;
            return outcome;
        }
        const std::string file = frame_file_name(pattern, frame);
        if (!image || !image->write_file(file.c_str(), 1, 0.0, 0)) {
            outcome.failed_frame = frame;
            // False here means that rendering gave no image.
            outcome.write_failed = image != nullptr;
            outcome.file = file;
            return outcome;
        }
        ++outcome.written;
    }
    return outcome;
}
