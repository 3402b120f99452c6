// Movie generation of a replay: asks for the movie's name, renders the range
// into an AVI file through the frame sink (progress polled per frame, Stop
// honoured), adds the mixed sound of the unmuted sound columns for the frames
// written, and hands the movie to the desktop's handler, saying where it was
// written when none plays it.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "ReplayWindow.h"

class AVIMovieWriter;
class ProgressMonitor;

class ReplayMovie : public ReplayWindow {
public:
    // What generation asks of the program; tests give their own.
    struct Services {
        // The chosen path, or "" when the requester was cancelled; given the
        // default file name.
        std::function<std::string(const std::string& default_name)> choose_path;
        // Polled once a frame and while frames render; true asks for a stop.
        ProgressMonitor* progress = nullptr;
        // Opens the movie in the desktop's player; false when it could not.
        std::function<bool(const std::string& path)> open;
        // Shows each frame as it reaches the movie (the thumbnail); may be empty.
        std::function<void(const QORPixmap& frame)> show;
        // Told true before the first frame renders and false after the last;
        // may be empty.
        std::function<void(bool running)> running;
    };

    ReplayMovie(QORScene* scene, Services services, std::unique_ptr<ReplayFrameSource> source = nullptr);
    ~ReplayMovie() override;

    // The whole generation; the path written, or "" when none was.
    std::string generate();
    // "Untitled" or the scene name's leaf without its extension, with ".avi".
    std::string default_file_name() const;
    // The share of the range's movie frames that reached the movie, 0..100;
    // 100 once a generation ran to the end of the range.
    int progress_position() const;
    // The frame the progress shows: the step whose frames last reached the
    // movie, or the current frame before any did.
    int progress_frame() const;
    int frames_written() const { return frames_written_; }

protected:
    void add_frame(std::unique_ptr<QORPixmap> pixmap) override;
    void wait_for_frame() override;

private:
    void add_sound();
    Services services_;
    std::unique_ptr<AVIMovieWriter> writer_;
    int frames_written_ = 0;
    // The step (its first frame) whose copies last reached the movie, and
    // how many of them did; the copies count towards the progress.
    int step_ = 0;
    int step_copies_ = 0;
    bool range_done_ = false;
};
