/*
 * Builds the callbacks through which a replay movie asks for a save path, reports progress, opens
 * a movie and shows each frame.
 */
#include "ReplayPlatform.h"

#include <memory>

#include "CanvasRedrawQueue.h"
#include "FileRequester.h"
#include "ProgressPanel.h"
#include "QORPixmap.h"
#include "ReplayThumbnail.h"
#include "ShellOpener.h"

ReplayMovie::Services replay_platform_services(ReplayThumbnail* thumbnail) {
    ReplayMovie::Services s;
    s.choose_path = [](const std::string& default_name) -> std::string {
        SaveFileRequester requester(QORString("Save Replay AVI File"));
        requester.set_file_type(QORString("avi"));
        // An empty path tells the caller that no file was chosen.
        if (!requester.run_single(nullptr, default_name.c_str())) return "";
        return requester.first_selected_path().c_str();
    };
    s.progress = &progress_panel();
    s.running = [](bool running) {
        if (running)
            progress_panel().start(0.0f);
        else
            progress_panel().stop();
    };
    s.open = [](const std::string& path) { return shell_opener().open(path); };
    // The lambda keeps the bare pointer, so the thumbnail must outlive the services; without one,
    // show is left as constructed.
    if (thumbnail != nullptr)
        s.show = [thumbnail](const QORPixmap& frame) {
            thumbnail->set_pixmap(std::make_unique<QORPixmap>(frame));
            CanvasRedrawQueue::instance().flush();
        };
    return s;
}
