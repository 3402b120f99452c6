/*
 * Holds two track families: in one, a key's step makes runs of frames share a sampled frame; the
 * other is on or off. Both supply their own key class and put their state in the title.
 */
#include "SampleSubColumn.h"

#include <cstdio>
#include <new>

#include "BaseCellList.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"

QOR_DEFINE_CLASS(SampleSubColumn, "SubColumn", -1)
QOR_DEFINE_CLASS(SampleKeyCell, "KeyCell", -1)
QOR_DEFINE_CLASS(OnOffSubColumn, "SubColumn", -1)
QOR_DEFINE_CLASS(OnOffKeyCell, "KeyCell", -1)

SampleSubColumn::~SampleSubColumn() = default;
SampleKeyCell::~SampleKeyCell() = default;
OnOffSubColumn::~OnOffSubColumn() = default;
OnOffKeyCell::~OnOffKeyCell() = default;

QORString SampleSubColumn::title() const {
    const KeyCell* first = first_key_cell();
    if (first == nullptr) return QORString("");
    char text[24];
    std::snprintf(text, sizeof text, "%d", first->step());
    return QORString(text) + SubColumn::title();
}

KeyCell* SampleSubColumn::new_key_cell(int id) { return new SampleKeyCell(this, -1, id); }

int SampleSubColumn::sampled_frame(int frame) {
    const BaseCell* key = keys().find(frame);
    if (key == nullptr) return frame;
    // Counted from the key's own frame, so that no frame is sampled into the
    // stretch of an earlier key.
    const int origin = key->frame();
    const int n = static_cast<const KeyCell*>(key)->step();
    // A step of 0 would divide by zero below, so it samples every frame.
    if (frame == origin || n == 0) return frame;
    // Goes back to the last whole step from the key: with a key at 5 and step 3, frame 9 gives 9 -
    // 4 % 3 = 8, and frame 7 gives 5.
    return frame - (frame - origin) % n;
}

int SampleSubColumn::step_at(int frame) {
    const BaseCell* key = keys().at(frame);
    return key ? static_cast<const KeyCell*>(key)->step() : 1;
}

SampleKeyCell::SampleKeyCell(SubColumn* track, int frame, int id) : KeyCell(track, frame, id) {
    set_interpolation_mode(kKeyInterpolate);
}

QORString OnOffSubColumn::title() const {
    // Frame 1 alone decides the title; the cast is there because title is const.
    if (const_cast<OnOffSubColumn*>(this)->is_on(1)) return QORString("On");
    return QORString("Off") + SubColumn::title();
}

KeyCell* OnOffSubColumn::new_key_cell(int id) { return new OnOffKeyCell(this, -1, id); }
