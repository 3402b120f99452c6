// One phoneme mark of a sound track as a labelled box with a pointer to the
// mark's exact time, and the undo records of deleting and retiming marks.
#pragma once
#include "Change.h"
#include "DisplayGraphic.h"
#include "QORString.h"

class QORLinkOb;
class PhonemeMark;
class SoundSubColumnView;
class SoundTrack;

class PhonemeMarkGraphic : public DisplayGraphic {
public:
    // vertical: the mark sits in the exposure-sheet column, time down the rows.
    PhonemeMarkGraphic(SoundSubColumnView* view, const QORString& label, bool vertical);

    void draw(const QORRectangle& r) override;
    void attached() override { recompute_bounds(); }
    bool accepts_delete() override { return true; }

    // Deletes the mark: recorded as an undo step part, then unlinked and
    // taken off the canvas.
    void remove();
    // The dragged place becomes the mark's time (unless fixed).
    void end_drag();
    // Selection by the user: the track's first mark is never selected; with
    // extend every mark of the track follows this one.
    void select_by_user(bool on, bool extend);
    void set_highlight(bool on);

    void recompute_bounds();
    PhonemeMark* mark() const;
    QORLinkOb* link() const { return link_; }
    QORLinkOb*& link_ref() { return link_; }
    void set_link(QORLinkOb* link) { link_ = link; }
    const QORString& label() const { return label_; }
    void set_label(const QORString& label) { label_ = label; }
    // The point of the mark's time: x the column edge, y the time's height.
    const Vector2& place() const { return place_; }
    void set_place(const Vector2& p) { place_ = p; }
    bool highlighted() const { return highlight_; }
    bool vertical() const { return vertical_; }
    bool fixed() const { return fixed_; }
    void set_fixed(bool f) { fixed_ = f; }
    SoundSubColumnView* view() const { return view_; }
    // The box's width: the label at 8 points plus 8, or 42 without a label.
    double box_width() const;

    static constexpr double kBoxHeight = 18;
    static constexpr double kFillHeight = 14;
    static constexpr double kPointer = 3;

private:
    SoundSubColumnView* view_;
    Vector2 place_;
    QORString label_;
    QORLinkOb* link_ = nullptr;
    bool highlight_ = false;
    bool vertical_;
    bool fixed_ = false;
};

// A deleted mark: undoing puts a mark of the symbol back at the time,
// redoing deletes it again. The marks are found through the track, so the
// record outlives the graphics and the view.
class PhonemeDeleteChange : public Change {
public:
    PhonemeDeleteChange(SoundTrack* track, const QORString& symbol, float start)
        : track_(track), symbol_(symbol), start_(start) {}
    void apply() override;
    void revert() override;

private:
    SoundTrack* track_;
    QORString symbol_;
    float start_;
};

// A retimed mark: each toggle moves the mark at one time to the other.
class PhonemeMoveChange : public Change {
public:
    PhonemeMoveChange(SoundTrack* track, const QORString& symbol, float old_start, float new_start)
        : track_(track), symbol_(symbol), from_(new_start), to_(old_start) {}
    void apply() override { toggle_times(); }
    void revert() override { toggle_times(); }

private:
    void toggle_times();
    SoundTrack* track_;
    QORString symbol_;
    float from_;
    float to_;
};
