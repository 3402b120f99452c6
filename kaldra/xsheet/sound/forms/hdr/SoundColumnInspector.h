// The "Sound Column Inspector" page: the length, rate, sample size and
// channels of the inspected sound columns' tracks, their offset in frames and
// mute flag (edited undoably, for all of them at once), and Play and Stop.
// Values that differ between the columns show as mixed.
#pragma once
#include <memory>
#include <vector>

#include "InspectorPage.h"
#include "PanelClient.h"
#include "PanelPropertyPage.h"

class SoundSubColumnView;

// The page's panel on dialog 719's controls.
class MFCSoundColumnInspector : public PanelClient {
public:
    enum : int {
        kPlay = 1000, kStop = 1001, kLengthLabel = 1002, kRateLabel = 1003, kFormatLabel = 1004, kSeconds = 1005,
        kKHz = 1006, kBit = 1011, kLength = 1012, kRate = 1013, kFormat = 1014, kChannels = 1015, kOffset = 1016,
        kMute = 1017, kChannelsLabel = 1018, kOffsetLabel = 1019,
    };
    static constexpr const char* kLayoutName = "SoundColumnInspector";
    static void register_layout();

    QORString length, rate, format, channels, offset;
    int mute = 0;  // 0 off, 1 on, 2 mixed
};

class SoundColumnInspector : public InspectorPage, public PanelPageOwner {
public:
    SoundColumnInspector();
    ~SoundColumnInspector() override;

    QORString title() const override { return QORString("Sound Column Inspector"); }
    QWidget* page_widget() override { return page_.get(); }
    void refresh() override { update(views_); }
    ControlResizer* resizer() const override;
    void page_activated() override;
    void page_deactivated() override {}

    // Shows the columns of the views (those with a track take part).
    void update(const std::vector<SoundSubColumnView*>& views);
    // Plays every inspected column that has a player, from its start.
    void play();
    void stop();

    MFCSoundColumnInspector& panel();
    // Set by the playback listener when the last player stops.
    void mark_for_refresh() { wants_refresh_ = true; }
    bool wants_refresh() const { return wants_refresh_; }
    void clear_wants_refresh() { wants_refresh_ = false; }

private:
    class Panel;
    void offset_entered(const QORString& text);
    void mute_clicked(bool checked);
    void show_play_state();
    std::unique_ptr<Panel> panel_;
    std::unique_ptr<PanelPropertyPage> page_;
    std::vector<SoundSubColumnView*> views_;
    bool wants_refresh_ = false;
};
