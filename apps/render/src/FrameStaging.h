// The hidden folder in a render's output folder where each frame is written
// before it takes its own name, so that a stopped or killed run leaves no
// partial frame under a frame's name. The folder's name carries the process
// id, so that folders left by runs that no longer run can be told from those
// of runs still going, and swept. A run rendering frames side by side has a
// slot for each frame in progress.
#pragma once
#include <string>
#include <vector>

class FrameStaging {
public:
    FrameStaging() = default;
    FrameStaging(const FrameStaging&) = delete;
    FrameStaging& operator=(const FrameStaging&) = delete;
    // Removes the folder with the frame it may hold.
    ~FrameStaging();

    // Makes the folder in output_folder, with slots (at least 1) places for
    // frames; false, with errno set, when it cannot be made.
    bool open(const std::string& output_folder, bool targa, int slots = 1);
    int slots() const { return static_cast<int>(frames_.size()); }
    // Where to write a frame: a lower-case extension, which the writers keep.
    const std::string& frame_path(int slot = 0) const { return frames_[slot]; }
    // Gives the frame written in the slot its name; false, with errno set, on failure.
    bool commit(const std::string& name, int slot = 0) const;

    // Removes the staging folders in output_folder of runs that no longer run,
    // and only those. The number removed.
    static int sweep(const std::string& output_folder);

private:
    std::string folder_;
    std::vector<std::string> frames_;
};
