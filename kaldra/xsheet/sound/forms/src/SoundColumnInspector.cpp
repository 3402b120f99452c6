/*
 * Shows the merged properties of a set of sound columns on an inspector page and edits their
 * offset and mute state. update() keeps the views that have a track in views_ and fills the
 * controls; the panel relays user input to the holder, whose handlers work on views_. Edits go
 * through file_change and commit_all, so each sheet gets one undo step, and then update() runs
 * again to show the result. The Play and Stop buttons follow a shared count of playing columns,
 * and a process-wide listener marks the page when playback ends.
 */
#include "SoundColumnInspector.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "InspectorWindow.h"
#include "LayoutBuilder.h"
#include "LayoutItem.h"
#include "PanelPeer.h"
#include "QORMessage.h"
#include "SoundPlayerSeam.h"
#include "SoundSubColumn.h"
#include "SoundSubColumnView.h"
#include "SoundTrack.h"
#include "XSheet.h"

namespace {

QORString format_text(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return QORString(buf);
}

SoundColumnInspector*& the_inspector() {
    // One slot for the whole process, because the end listener is a plain function with no object
    // of its own. The constructor overwrites it, so the newest inspector holds it.
    static SoundColumnInspector* inspector = nullptr;
    return inspector;
}

// Told when the last playing player stops: the page shows Play again.
void playback_ended() {
    // Marks the page and its window but leaves the buttons alone; update() sets those through
    // show_play_state. With no inspector in the slot nothing happens.
    if (SoundColumnInspector* i = the_inspector()) {
        i->mark_for_refresh();
        if (InspectorWindow* w = i->window()) w->set_refresh_pending();
    }
}

// Hands the done change to the column's sheet (a column outside a sheet keeps
// no history) and remembers the sheet for the commit.
void file_change(SoundSubColumn* column, Change* change, std::set<XSheet*>& sheets) {
    change->apply();
    // The change is deleted here just when no sheet received it. The set holds a sheet once,
    // however many of its columns changed.
    if (auto* sheet = dynamic_cast<XSheet*>(column->xsheet())) {
        sheet->add_change(change);
        sheets.insert(sheet);
    } else {
        delete change;
    }
}

void commit_all(const std::set<XSheet*>& sheets) {
    // One commit closes all changes filed on a sheet, so an edit over two columns of the same
    // sheet is undone in one step.
    for (XSheet* s : sheets) s->commit_changes(QORMessage("xsheet/UndoSetSoundOffset"));
}

}  // namespace

void MFCSoundColumnInspector::register_layout() {
    static bool done = false;
    if (done) return;
    done = true;
    LayoutBuilder b(kLayoutName);
    b.add_button(kPlay, "PLAY", "Play");
    b.add_button(kStop, "STOP", "Stop");
    b.add_static_text(kLengthLabel, "LENGTH_LABEL", "Length");
    b.add_static_text(kLength, "LENGTH", "");
    b.add_static_text(kSeconds, "SECONDS", "Seconds");
    b.add_static_text(kRateLabel, "RATE_LABEL", "Sampling");
    b.add_static_text(kRate, "RATE", "");
    b.add_static_text(kKHz, "KHZ", "kHz");
    b.add_static_text(kFormatLabel, "FORMAT_LABEL", "Format");
    b.add_static_text(kFormat, "FORMAT", "");
    b.add_static_text(kBit, "BIT", "Bit");
    b.add_static_text(kChannelsLabel, "CHANNELS_LABEL", "Channels");
    b.add_static_text(kChannels, "CHANNELS", "");
    b.add_static_text(kOffsetLabel, "OFFSET_LABEL", "Offset");
    b.add_edit_text(kOffset, "OFFSET", kEditString);
    b.add_tickbox(kMute, "MUTE", "Mute");
    const int L = HCT_LEFT, W = HCT_FILL, R = HCT_RIGHT, T = VCT_TOP;
    // Three parallel arrays with one entry per row, 28 pixels apart; -1 marks a row without a unit
    // text. The offset row lands at y = 122, and the tick box below takes the next step, 150.
    const int rows[] = {kLengthLabel, kRateLabel, kFormatLabel, kChannelsLabel, kOffsetLabel};
    const int values[] = {kLength, kRate, kFormat, kChannels, kOffset};
    const int units[] = {kSeconds, kKHz, kBit, -1, -1};
    for (int i = 0; i < 5; ++i) {
        const int y = 10 + 28 * i;
        b.add_resizing(rows[i], 10, y + 2, 70, 20, -1, L, T);
        b.add_resizing(values[i], 84, y, 150, 23, -1, W, T);
        if (units[i] >= 0) b.add_resizing(units[i], 240, y + 2, 60, 20, -1, R, T);
    }
    b.add_resizing(kMute, 84, 150, 120, 23, -1, L, T);
    b.add_resizing(kPlay, 10, 184, 90, 24, -1, L, T, true);
    b.add_resizing(kStop, 110, 184, 90, 24, -1, L, T, true);
    b.define_initial_size(310, 218);
    b.release_layout();
}

// Relays control events to the holder and ignores other ids. The holder owns this panel, so the
// reference stays valid as long as the panel lives.
class SoundColumnInspector::Panel : public MFCSoundColumnInspector {
public:
    explicit Panel(SoundColumnInspector& holder) : holder_(holder) {}
    void button_pressed(int id) override {
        if (id == kPlay) holder_.play();
        if (id == kStop) holder_.stop();
    }
    void text_entered(int id, const QORString& text) override {
        if (id == kOffset) holder_.offset_entered(text);
    }
    void tick_box_changed(int id, bool checked) override {
        if (id == kMute) holder_.mute_clicked(checked);
    }

private:
    SoundColumnInspector& holder_;
};

SoundColumnInspector::SoundColumnInspector() : panel_(std::make_unique<Panel>(*this)) {
    MFCSoundColumnInspector::register_layout();
    page_.reset(make_panel_page(this));
    page_->attach_panel(QORString(""), QORString(MFCSoundColumnInspector::kLayoutName), panel_.get());
    the_inspector() = this;
    set_sound_columns_end_listener(&playback_ended);
}

SoundColumnInspector::~SoundColumnInspector() {
    // A newer inspector may have taken over the slot and the listener; then both are left to it.
    if (the_inspector() == this) {
        the_inspector() = nullptr;
        set_sound_columns_end_listener(nullptr);
    }
    page_->detach_panel(panel_.get(), false);
}

ControlResizer* SoundColumnInspector::resizer() const { return page_->resizer(); }

MFCSoundColumnInspector& SoundColumnInspector::panel() { return *panel_; }

void SoundColumnInspector::page_activated() {
    inspector_page_activated(this);
}

void SoundColumnInspector::update(const std::vector<SoundSubColumnView*>& views) {
    // Collected in a local list because the edit handlers pass views_ itself in: clearing views_
    // before the loop would lose the views. Those without a column or track are dropped here,
    // which is why the other methods use v->column() unchecked.
    std::vector<SoundSubColumnView*> with_track;
    for (SoundSubColumnView* v : views)
        if (v != nullptr && v->column() != nullptr && v->column()->track() != nullptr) with_track.push_back(v);
    views_ = std::move(with_track);
    MFCSoundColumnInspector& p = *panel_;
    // With no usable view these defaults are what the page shows: 0.00 kHz, Mono, 8 bit, length
    // and offset 0.000000, not muted.
    double rate = 0, length = 0, offset = 0;
    bool stereo = false, mute = false;
    int bits = 0;
    bool rate_mixed = false, stereo_mixed = false, bits_mixed = false, offset_mixed = false, mute_mixed = false;
    bool first = true;
    for (SoundSubColumnView* v : views_) {
        SoundSubColumn* c = v->column();
        SoundTrack* t = c->track();
        if (first) {
            rate = t->sample_rate();
            stereo = t->is_stereo();
            bits = t->bits_per_sample();
            length = t->duration();
            offset = c->offset_frames();
            mute = c->mute();
            first = false;
            continue;
        }
        // Comparing each column with the first is enough to find a difference. Length has no mixed
        // state: the longest one is shown.
        rate_mixed |= t->sample_rate() != rate;
        stereo_mixed |= t->is_stereo() != stereo;
        bits_mixed |= t->bits_per_sample() != bits;
        length = std::max(length, double(t->duration()));
        offset_mixed |= c->offset_frames() != offset;
        mute_mixed |= c->mute() != mute;
    }
    p.rate = rate_mixed ? QORString("(Mixed)") : format_text("%.2f", rate / 1000);
    p.channels = QORString(stereo_mixed ? "(Mixed Mono/Stereo)" : stereo ? "Stereo" : "Mono");
    // Rounds up to 8, 16 or 32, so 24 bits read as 32.
    p.format = QORString(bits_mixed ? "(Mixed)" : bits > 32 ? "Crazy" : bits > 16 ? "32" : bits > 8 ? "16" : "8");
    p.length = format_text("%lf", length);
    p.offset = offset_mixed ? QORString("(Mixed)") : format_text("%lf", offset);
    p.mute = mute_mixed ? 2 : mute ? 1 : 0;
    p.set_static_text(MFCSoundColumnInspector::kRate, p.rate);
    p.set_static_text(MFCSoundColumnInspector::kChannels, p.channels);
    p.set_static_text(MFCSoundColumnInspector::kFormat, p.format);
    p.set_static_text(MFCSoundColumnInspector::kLength, p.length);
    p.set_edit_text(MFCSoundColumnInspector::kOffset, p.offset);
    // Locked while mixed, because the text (Mixed) would parse as 0 in offset_entered and move all
    // the columns there.
    p.enable(MFCSoundColumnInspector::kOffset, !offset_mixed);
    show_play_state();
    const TickState muted = mute_mixed ? TickState::kIndeterminate : mute ? TickState::kTicked : TickState::kUnticked;
    // The third state is offered just while the columns differ, so that a click on a uniform value
    // switches between ticked and unticked.
    panel_->set_tick_box_three_state(MFCSoundColumnInspector::kMute, mute_mixed);
    panel_->set_tick_box_state(MFCSoundColumnInspector::kMute, muted);
}

void SoundColumnInspector::show_play_state() {
    // The count is shared and takes no account of which views this page holds.
    const bool playing = sound_columns_playing() >= 1;
    panel_->enable(MFCSoundColumnInspector::kStop, playing);
    panel_->enable(MFCSoundColumnInspector::kPlay, !playing);
}

void SoundColumnInspector::offset_entered(const QORString& text) {
    // atof reads a leading number and ignores what follows; text that starts with no number gives
    // 0.
    const double frames = std::atof(text.c_str());
    std::set<XSheet*> sheets;
    for (SoundSubColumnView* v : views_) {
        file_change(v->column(), new SoundOffsetChange(v->column(), frames), sheets);
        v->repaint();
    }
    commit_all(sheets);
    // Shows the value read back from the columns, so a typed 12 appears as 12.000000.
    update(views_);
}

void SoundColumnInspector::mute_clicked(bool checked) {
    std::set<XSheet*> sheets;
    for (SoundSubColumnView* v : views_) {
        SoundSubColumn* c = v->column();
        // Columns already in the wanted state file nothing, so undo flips back just those that
        // were switched. If none was, no sheet is committed.
        if (c->mute() != checked) file_change(c, new SoundMuteChange(c, checked), sheets);
    }
    commit_all(sheets);
    update(views_);
}

void SoundColumnInspector::play() {
    panel_->enable(MFCSoundColumnInspector::kStop, true);
    panel_->enable(MFCSoundColumnInspector::kPlay, false);
    for (SoundSubColumnView* v : views_) {
        SoundTrack* t = v->sound_track();
        if (v->player() == nullptr || t == nullptr) continue;
        // From the sound's own start, without the offset's leading silence.
        const float offset = t->offset();
        // The zero offset lasts only for the play() call, so a player has to read it there. The
        // old value is back before the next view is handled.
        t->set_offset(0.0f);
        v->player()->play();
        t->set_offset(offset);
    }
}

void SoundColumnInspector::stop() {
    // Not limited to the columns in views_. The end listener may run during this call; it only
    // marks the page, so setting the buttons afterwards does not clash with it.
    stop_all_sound_columns();
    panel_->enable(MFCSoundColumnInspector::kStop, false);
    panel_->enable(MFCSoundColumnInspector::kPlay, true);
}
