/*
 * Carries lip-sync's key edits out on a real track and hands each one to the track's sheet as a
 * change that can be reverted. The edit is made first and recorded after, so the change objects
 * hold what is needed to go back: the removed key itself, or the earlier name.
 */
#include "SubColumnLipSync.h"

#include <memory>

#include "CellData.h"
#include "Change.h"
#include "KeyCell.h"
#include "SubColumn.h"
#include "XSheet.h"

namespace {

// find_key can answer with a key that starts earlier and is still showing at the frame; only one
// that starts exactly there counts.
KeyCell* key_starting_at(SubColumn* track, int frame) {
    KeyCell* key = track->find_key(frame);
    return key != nullptr && key->frame() == frame ? key : nullptr;
}

QORString label_of(const KeyCell* key) {
    const CellData* d = key != nullptr ? key->stored_data() : nullptr;
    return d != nullptr && d->label() != nullptr ? *d->label() : QORString("");
}

// A key cell taken out of its track; the change owns it while it is out.
class KeyRemovalChange : public Change {
public:
    KeyRemovalChange(SubColumn* track, KeyCell* key) : track_(track), key_(key), frame_(key->frame()) {}
    ~KeyRemovalChange() override {
        // After a revert the track has the key again, so deleting it here would leave the track
        // with a dangling pointer.
        if (out_) delete key_;
    }
    void apply() override {
        track_->remove_key_cell(key_);
        out_ = true;
    }
    void revert() override {
        track_->insert_key_cell(key_, frame_);
        out_ = false;
    }

private:
    SubColumn* track_;
    KeyCell* key_;
    int frame_;
    bool out_ = false;
};

// A key's drawing named by lip-sync: the key is new, or had another name.
class KeyNameChange : public Change {
public:
    KeyNameChange(SubColumn* track, int frame, const QORString& name, bool made, const QORString& old)
        : track_(track), frame_(frame), name_(name), made_(made), old_(old) {}
    void apply() override { track_->set_text_at(name_, frame_); }
    void revert() override {
        // A key that was there before gets its old name back; one made by the edit is taken out
        // and deleted.
        if (!made_) return track_->set_text_at(old_, frame_);
        if (KeyCell* key = key_starting_at(track_, frame_)) delete track_->remove_key_cell(key);
    }

private:
    SubColumn* track_;
    int frame_;
    QORString name_;
    bool made_;
    QORString old_;
};

// Takes ownership of the change. Without a sheet it is deleted at once: the edit stays but cannot
// be undone, and a removed key is deleted with it.
void record(SubColumn* track, Change* change) {
    auto* sheet = dynamic_cast<XSheet*>(track->xsheet());
    if (sheet != nullptr)
        sheet->add_change(change);
    else
        delete change;
}

}  // namespace

QORString SubColumnLipSync::mapping_text() const { return track_->text_source(); }

int SubColumnLipSync::frame_count() const { return track_->frame_count(); }

std::vector<int> SubColumnLipSync::key_frames() const {
    std::vector<int> out;
    for (KeyCell* k : track_->list_key_cells()) out.push_back(k->frame());
    return out;
}

void SubColumnLipSync::remove_key(int frame) {
    KeyCell* key = key_starting_at(track_, frame);
    if (key == nullptr || !track_->can_remove_key(key)) return;
    auto* change = new KeyRemovalChange(track_, key);
    // Applied before recording, which also sets out_ and so makes the change the key's owner.
    change->apply();
    record(track_, change);
}

void SubColumnLipSync::set_key_drawing(int frame, const QORString& drawing, int) {
    KeyCell* before = key_starting_at(track_, frame);
    // The name is copied before set_text_at, which may change the same key.
    const QORString old = label_of(before);
    track_->set_text_at(drawing, frame);
    KeyCell* after = key_starting_at(track_, frame);
    // Nothing is recorded when no key starts at the frame afterwards, or when an existing key kept
    // its name.
    if (after == nullptr || (before != nullptr && old == label_of(after))) return;
    record(track_, new KeyNameChange(track_, frame, drawing, before == nullptr, old));
}
