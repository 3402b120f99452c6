// The hidden folder in a render's output folder where each frame is written
// before it takes its own name, so that a stopped or killed run leaves no
// partial frame under a frame's name. The folder's name carries the process
// id, so that folders left by runs that no longer run can be told from those
// of runs still going, and swept.
#pragma once
#include <string>

class FrameStaging {
public:
    FrameStaging() = default;
    FrameStaging(const FrameStaging&) = delete;
    FrameStaging& operator=(const FrameStaging&) = delete;
    // Removes the folder with the frame it may hold.
    ~FrameStaging();

    // Makes the folder in output_folder; false, with errno set, when it cannot be made.
    bool open(const std::string& output_folder, bool targa);
    // Where to write the next frame: a lower-case extension, which the writers keep.
    const std::string& frame_path() const { return frame_; }
    // Gives the written frame its name; false, with errno set, on failure.
    bool commit(const std::string& name) const;

    // Removes the staging folders in output_folder of runs that no longer run,
    // and only those. The number removed.
    static int sweep(const std::string& output_folder);

private:
    std::string folder_;
    std::string frame_;
};
