/*
 * Keeps a sound column's path, its scene asset and its open track in step. When the column enters
 * a sheet it binds an asset first, which may replace the path, and then opens the track from that
 * path. The offset next flows from column to track if it was set on the column, otherwise from
 * track to column. The column counts offsets in frames and the track in seconds, so the scene's
 * frame rate converts between them. Current streams hold the asset index and not the path, which
 * comes back with the binding.
 */
#include "SoundSubColumn.h"

#include "BaseSceneAsset.h"
#include "CNode.h"
#include "CNodeGraph.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "CoverSheet.h"
#include "FrameNumberSubColumn.h"
#include "QORAssetManager.h"
#include "QORFileReference.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORStringList.h"
#include "RasterSeqSubColumn.h"
#include "SoundTrack.h"
#include "XSheet.h"
#include "XSheetStoreController.h"

QOR_DEFINE_CLASS(SoundSubColumn, "SubColumn", SoundSubColumn::kVersion)

namespace {
SoundSubColumn::GraphLookup graph_lookup = nullptr;
constexpr double kDefaultFrameRate = 24.0;
}  // namespace

SoundSubColumn::SoundSubColumn(const QORString& path) : path_(path) {}

SoundSubColumn::SoundSubColumn(const SoundSubColumn& other)
    : SubColumn(other),
      path_(other.path_),
      offset_(other.offset_),
      offset_set_(other.offset_set_),
      mute_(other.mute_),
      asset_index_(other.asset_index_),
      asset_(other.asset_) {}

SoundSubColumn::SoundSubColumn(QORIStream& in) : SubColumn(in) {
    if (in.error() != 0) return;
    // From version 155 the stream holds an asset index here; up to 154 it holds the path itself,
    // and the index stays -1 until the column is bound.
    if (in.version() > 154) {
        in >> asset_index_;
        if (asset_index_ < -1) asset_index_ = -1;
    } else {
        const QORString stored(in);
        if (in.error() != 0) return;
        QORFileReference file;
        file.set_path(stored, false);
        // The stored text is kept as it is when the file reference yields no local path for it.
        path_ = file.local_path().is_empty() ? stored : file.local_path();
        asset_index_ = -1;
    }
    int set = 0;
    in >> offset_ >> set;
    offset_set_ = set != 0;
    // Versions up to 151 end after the offset flag, so reading on would run past the record; mute
    // then stays false.
    if (in.version() > 151) {
        int m = 0;
        in >> m;
        mute_ = m != 0;
    }
}

SoundSubColumn::~SoundSubColumn() = default;

void SoundSubColumn::storer(QOROStream& out) const {
    out.note_version(kVersion);
    SubColumn::storer(out);
    // The stream constructor reads these back in this order, with both flags as whole numbers.
    out << asset_index_ << offset_ << (offset_set_ ? 1 : 0) << (mute_ ? 1 : 0);
}

void SoundSubColumn::set_graph_lookup(GraphLookup lookup) { graph_lookup = lookup; }

QORString SoundSubColumn::label() const {
    QORString leaf = path_.leaf_name();
    leaf.replace_extension(QORString(""));
    return leaf;
}

void SoundSubColumn::bind_asset(bool refresh_track) {
    // A bound asset stays until set_path clears it, so repeated calls cost nothing.
    if (asset_ != nullptr) return;
    QORAssetManager* assets = RasterSeqSubColumn::asset_manager_of(this);
    if (assets == nullptr) return;
    if (asset_index_ >= 0) {
        asset_ = assets->asset_for(asset_index_, kSoundAssets);
        if (asset_ != nullptr && asset_->replaced()) {
            if (refresh_track) refresh();
            asset_->set_replaced(false);
        }
        // A stored index wins over the path: the asset's local path replaces whatever the column
        // had.
        if (asset_ != nullptr && !asset_->file().local_path().is_empty()) {
            path_ = asset_->file().local_path();
            return;
        }
        asset_ = nullptr;
    }
    // Returning here leaves an index that found no asset in place, so a later call can try it
    // again.
    if (path_.is_empty()) return;
    asset_ = assets->add(path_, kSoundAssets);
    asset_index_ = asset_ != nullptr ? asset_->id() : -1;
}

void SoundSubColumn::open_track() {
    track_.reset(SoundTrack::load(path_));
    exchange_offset();
}

// At 24 frames a second a set offset of 6 frames gives the track 0.25 s; without one, a track
// offset of 0.5 s gives the column 12 frames.
void SoundSubColumn::exchange_offset() {
    if (track_ == nullptr) return;
    if (offset_set_)
        track_->set_offset(static_cast<float>(offset_ / frame_rate()));
    else
        offset_ = track_->offset() * frame_rate();
}

void SoundSubColumn::set_parent(SubColumn* column) {
    SubColumn::set_parent(column);
    // Binding must come before the path is tested, since a column read by index gets its path only
    // here.
    bind_asset(false);
    if (track_ != nullptr || xsheet() == nullptr || path_.is_empty()) return;
    open_track();
}

bool SoundSubColumn::reload() {
    bind_asset(false);
    if (asset_ == nullptr) return false;
    // Leaves before the track is touched, so a sound given up by the check keeps its open track.
    if (asset_->check()) return true;
    path_ = asset_->file().local_path();
    XSheetStoreController& c = XSheetStoreController::instance();
    if (c.folder_exists(path_) || c.file_exists(path_)) {
        // Destroys the old track before the new one loads; the reset in open_track alone would
        // load first.
        track_.reset();
        open_track();
    } else {
        track_.reset();
    }
    return false;
}

void SoundSubColumn::set_path(const QORString& path) {
    path_ = path;
    track_.reset();
    // With the old index or asset left in place, bind_asset would bring the old sound back. The
    // track is not opened here; reload or a new parent does that.
    asset_index_ = -1;
    asset_ = nullptr;
    if (xsheet() != nullptr) bind_asset(true);
}

void SoundSubColumn::set_offset(double frames) {
    offset_ = frames;
    // From now on each newly opened track takes this offset instead of supplying its own.
    offset_set_ = true;
    refresh();
    if (track_ != nullptr) track_->set_offset(static_cast<float>(frames / frame_rate()));
}

double SoundSubColumn::offset_frames() { return track_ != nullptr ? track_->offset() * frame_rate() : 0.0; }

double SoundSubColumn::frame_rate() {
    const CoverSheet* cover = FrameNumberSubColumn::cover_sheet_of(this);
    // The fallback also covers a rate of zero or less, as set_offset divides by the result.
    return cover != nullptr && cover->frame_rate() > 0 ? cover->frame_rate() : kDefaultFrameRate;
}

void SoundSubColumn::collect_file_names(QORStringList& list, bool) {
    if (!path_.is_empty()) list.add(path_, true);
}

void SoundSubColumn::mark_assets_used() {
    if (asset_ != nullptr) asset_->set_in_use(1);
}

void SoundSubColumn::notify_graph() {
    auto* sheet = dynamic_cast<XSheet*>(xsheet());
    CNodeGraph* graph = sheet != nullptr && graph_lookup != nullptr ? graph_lookup(*sheet) : nullptr;
    if (graph != nullptr) graph->soundtrack_changed();
}

// ---- undo records

SoundOffsetChange::SoundOffsetChange(SoundSubColumn* track, double new_offset)
    : track_(track), new_offset_(new_offset), old_offset_(track->offset_frames()) {}

// Both directions go through set_offset, so the column and an open track change together before
// the watchers and the graph hear of it.
void SoundOffsetChange::set(double frames) {
    track_->set_offset(frames);
    track_->notify_watchers_redisplay();
    track_->notify_graph();
}

void SoundOffsetChange::apply() { set(new_offset_); }
void SoundOffsetChange::revert() { set(old_offset_); }

void SoundMuteChange::flip() {
    track_->set_mute(mute_);
    mute_ = !mute_;
    track_->notify_watchers_redisplay();
}
