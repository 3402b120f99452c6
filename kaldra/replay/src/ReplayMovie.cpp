#include "ReplayMovie.h"

#include <algorithm>

#include "AVIMovieWriter.h"
#include "AlertHandler.h"
#include "Column.h"
#include "CoverSheet.h"
#include "ProgressMonitor.h"
#include "QORLinkedList.h"
#include "QORMessage.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "SoundSubColumn.h"
#include "SoundTrack.h"
#include "XSheet.h"

namespace {

// The tracks of the type, the leaves of the sheet's columns at any depth.
std::vector<SubColumn*> columns_of_type(const XSheet& sheet, int type) {
    std::vector<SubColumn*> found;
    for (SubColumn* column : sheet.all_columns())
        for (SubColumn* c : static_cast<Column*>(column)->Column::leaf_sub_columns())
            if (c->type_code() == type) found.push_back(c);
    return found;
}

}  // namespace

ReplayMovie::ReplayMovie(QORScene* scene, Services services, std::unique_ptr<ReplayFrameSource> source)
    : ReplayWindow(scene, std::move(source)), services_(std::move(services)) {}

ReplayMovie::~ReplayMovie() = default;

std::string ReplayMovie::default_file_name() const {
    std::string name = scene() != nullptr ? scene()->name().c_str() : "";
    const auto slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    if (name.empty()) name = "Untitled";
    return name + ".avi";
}

int ReplayMovie::progress_position() const {
    if (range_done_) return 100;
    const long long span = static_cast<long long>(finish()) - start() + 1;
    if (span <= 0) return 0;
    // The range loop gives one movie frame per scene frame: the steps before
    // this one, then the copies of this one already written.
    const long long done = static_cast<long long>(current()) - start() + (step_copies_ > 0 && step_ == current() ? step_copies_ : 0);
    return static_cast<int>(std::clamp(done * 100 / span, 0LL, 100LL));
}

int ReplayMovie::progress_frame() const { return step_copies_ > 0 ? step_ : current(); }

void ReplayMovie::wait_for_frame() {
    if (services_.progress != nullptr && services_.progress->poll(progress_position())) stop();
}

void ReplayMovie::add_frame(std::unique_ptr<QORPixmap> pixmap) {
    if (step_copies_ == 0 || step_ != current()) {
        step_ = current();
        step_copies_ = 0;
    }
    ++step_copies_;
    if (services_.show) services_.show(*pixmap);
    if (writer_ != nullptr && writer_->add_frame(*pixmap)) ++frames_written_;
    if (services_.progress != nullptr && services_.progress->poll(progress_position())) stop();
}

std::string ReplayMovie::generate() {
    if (scene() == nullptr || !services_.choose_path) return "";
    const int rate = scene()->cover_sheet() != nullptr ? scene()->cover_sheet()->frame_rate() : 24;
    const std::string path = services_.choose_path(default_file_name());
    if (path.empty()) return "";

    frames_written_ = 0;
    step_copies_ = 0;
    range_done_ = false;
    writer_ = std::make_unique<AVIMovieWriter>();
    {
        QORPixmap sample(width(), height(), QORPixmap::RGBA8);
        // A movie that cannot begin would take every frame and keep none.
        if (!writer_->begin(QORString(path.c_str()), sample, rate, nullptr)) {
            writer_.reset();
            alert(QORMessage("soundtrack/CantWriteReplay", MessageText(path.c_str())));
            return "";
        }
    }
    if (services_.running) services_.running(true);
    render_range();
    // Past the finish unless stopped early, even when the last step failed to render.
    range_done_ = current() > finish();
    if (services_.running) services_.running(false);
    add_sound();
    const bool written = writer_->close();
    writer_->exit_library();
    writer_.reset();
    if (!written) {
        alert(QORMessage("soundtrack/CantWriteReplay", MessageText(path.c_str())));
        return "";
    }
    // The movie is there: say where, so that it can be played some other way.
    if (!services_.open || !services_.open(path)) alert(QORMessage("soundtrack/ReplayNotPlayed", MessageText(path.c_str())));
    return path;
}

void ReplayMovie::add_sound() {
    if (sound_off() || scene() == nullptr || scene()->xsheet() == nullptr || frames_written_ == 0) return;
    QORLinkedList tracks(false);
    SoundTrack* only = nullptr;
    int count = 0;
    for (SubColumn* c : columns_of_type(*scene()->xsheet(), 5)) {
        auto* sound = dynamic_cast<SoundSubColumn*>(c);
        if (sound == nullptr || sound->mute() || sound->track() == nullptr) continue;
        only = sound->track();
        tracks.append(only);
        ++count;
    }
    // After a stop the sound ends with the last frame written, so picture and
    // sound keep the same length.
    const int end = start() + frames_written_;
    if (count >= 2)
        writer_->add_sounds(tracks, start(), end);
    else if (count == 1)
        writer_->add_sound(*only, start(), end);
}
