// The track of a sound column: the path of a sound file or ".sndtrk" folder,
// bound to the scene's sound assets, the sound track opened from it while the
// track is in a sheet, and the sound's offset in frames and mute flag.
#pragma once
#include <memory>

#include "Change.h"
#include "SubColumn.h"

class BaseSceneAsset;
class CNodeGraph;
class SoundTrack;
class XSheet;

class SoundSubColumn : public SubColumn {
    QOR_DECLARE_CLASS(SoundSubColumn)
public:
    static constexpr int kVersion = 155;

    explicit SoundSubColumn(const QORString& path = QORString(""));
    // The copy has no track; it binds and opens its own in a sheet.
    SoundSubColumn(const SoundSubColumn& other);
    explicit SoundSubColumn(QORIStream& in);
    ~SoundSubColumn() override;
    void storer(QOROStream& out) const override;
    SubColumn* clone() const override { return new SoundSubColumn(*this); }

    void set_parent(SubColumn* column) override;
    int type_code() const override { return 5; }
    QORString default_name() const override { return label(); }
    // Reopens the sound; true when the check of its file gave it up.
    bool has_modified_cells() override { return reload(); }
    void detaching() override { notify_graph(); }
    void attached() override { notify_graph(); }
    void collect_file_names(QORStringList& list, bool unique) override;
    void mark_assets_used() override;

    // The leaf name of the path without its extension.
    QORString label() const;
    void set_path(const QORString& path);
    const QORString& path() const { return path_; }
    void set_offset(double frames);
    // The track's offset in frames; 0 without a track.
    double offset_frames();
    double frame_rate();
    bool reload();
    void notify_graph();

    SoundTrack* track() const { return track_.get(); }
    double offset() const { return offset_; }
    bool offset_set() const { return offset_set_; }
    bool mute() const { return mute_; }
    void set_mute(bool m) { mute_ = m; }
    int asset_index() const { return asset_index_; }
    BaseSceneAsset* asset() const { return asset_; }

    // How the track reaches the node graph of the scene that holds its sheet;
    // the scene document installs it. Without one no watcher hears of sounds.
    using GraphLookup = CNodeGraph* (*)(const XSheet& sheet);
    static void set_graph_lookup(GraphLookup lookup);

private:
    void bind_asset(bool refresh);
    void open_track();
    void exchange_offset();

    QORString path_;
    std::unique_ptr<SoundTrack> track_;
    double offset_ = 0.0;
    bool offset_set_ = false;
    bool mute_ = false;
    int asset_index_ = -1;
    BaseSceneAsset* asset_ = nullptr;
};

// The undo record of an offset edit.
class SoundOffsetChange : public Change {
public:
    SoundOffsetChange(SoundSubColumn* track, double new_offset);
    void apply() override;
    void revert() override;

private:
    void set(double frames);
    SoundSubColumn* track_;
    double new_offset_;
    double old_offset_;
};

// The undo record of a mute edit: each toggle sets the stored value and
// keeps the opposite one for the next.
class SoundMuteChange : public Change {
public:
    SoundMuteChange(SoundSubColumn* track, bool mute) : track_(track), mute_(mute) {}
    void apply() override { flip(); }
    void revert() override { flip(); }

private:
    void flip();
    SoundSubColumn* track_;
    bool mute_;
};
