/*
 * Draws a phoneme mark as a labelled box and carries out its deletion, retiming and selection. An
 * edit made on the graphic records a change with the track, alters the track's list of marks and
 * then commits the step. The undo records hold a symbol and a time rather than pointers to marks,
 * and search the track's list at each toggle. They update a graphic where the mark has one, so
 * they also work when no view shows the track.
 */
#include "PhonemeMarkGraphic.h"

#include "ChangeRecorder.h"
#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "PhonemeConfig.h"
#include "QORFont.h"
#include "QORMessage.h"
#include "QORLinkedList.h"
#include "SoundSubColumnView.h"
#include "SoundTrack.h"

namespace {

const QORFont& label_font() {
    static const QORFont font(0, 8.0);
    return font;
}

// The link of the track's mark with the symbol at the start, or null.
QORLinkOb* find_mark(SoundTrack* track, const QORString& symbol, float start) {
    QORLinkedList* list = track != nullptr ? track->phonemes() : nullptr;
    if (list == nullptr) return nullptr;
    for (QORLinkOb* l = list->head(); l != nullptr; l = l->next()) {
        auto* m = static_cast<PhonemeMark*>(l->object());
        // Times compare exactly, so a record must hold the same float as the mark. Of two marks
        // alike in symbol and time, the first in the list is taken.
        if (m->start() == start && m->name() == symbol) return l;
    }
    return nullptr;
}

// The track's recorded change becomes one step of the sheet's history.
void commit_step(SoundTrack* track, const char* key) {
    // Without a recorder the edit still stands, but no step is committed.
    if (ChangeRecorder* r = track->change_recorder()) r->commit(QORMessage(key));
}

SoundSubColumnView* view_of(SoundTrack* track) {
    // The waveform graphic is the track's only way back to a view here; null means that there is
    // no view to update.
    WaveformGraphic* w = track != nullptr ? track->waveform_graphic() : nullptr;
    return w != nullptr ? w->view() : nullptr;
}

}  // namespace

PhonemeMarkGraphic::PhonemeMarkGraphic(SoundSubColumnView* view, const QORString& label, bool vertical)
    : view_(view), label_(label), vertical_(vertical) {}

PhonemeMark* PhonemeMarkGraphic::mark() const {
    return link_ != nullptr ? static_cast<PhonemeMark*>(link_->object()) : nullptr;
}

double PhonemeMarkGraphic::box_width() const {
    if (label_.is_empty()) return 42;
    return label_font().inq_string_width(label_, inq_canvas()) + 8;
}

void PhonemeMarkGraphic::recompute_bounds() {
    const double w = box_width();
    // With no label and the place at (50, 160), the vertical box spans x 50 to 95 and y 151 to
    // 169. The painted box is 14 high, which leaves 2 above and below it.
    if (vertical_)
        bounds() = QORRectangle(Vector2(place_.x, place_.y - kBoxHeight / 2), Vector2(place_.x + kPointer + w, place_.y + kBoxHeight / 2));
    else
        bounds() = QORRectangle(Vector2(place_.x, place_.y + kPointer), Vector2(place_.x + w, place_.y + kPointer + kBoxHeight));
}

void PhonemeMarkGraphic::draw(const QORRectangle&) {
    GraphicCanvasPainter* p = inq_painter();
    if (p == nullptr) return;
    const bool selected = is_selected();
    const double w = box_width();
    // The box, 14 high, beside (vertical) or above the exact time.
    const double x = vertical_ ? place_.x + kPointer : place_.x;
    const double y = vertical_ ? place_.y - kFillHeight / 2 : place_.y + kPointer;
    // Without a highlight the fill is white either way, so selection then shows only in the grey
    // outline.
    if (highlight_)
        p->set_grey(selected ? 0.666 : 0.333);
    else
        p->set_grey(1.0);
    p->fill_rectangle(x, y, w, kFillHeight);
    p->set_grey(selected ? 0.5 : 0.0);
    p->stroke_rectangle_xywh(x, y, w, kFillHeight);
    if (!fixed_) {
        p->move_to(place_.x, place_.y);
        if (vertical_)
            p->line_to(place_.x + kPointer, place_.y);
        else
            p->line_to(place_.x, place_.y + kPointer);
        p->stroke_path();
    }
    // Set again because the outline of a selected mark left the painter at half grey.
    p->set_grey(0.0);
    p->string_show(x + 4, y + 4, label_);
}

void PhonemeMarkGraphic::remove() {
    PhonemeMark* m = mark();
    SoundTrack* track = view_ != nullptr ? view_->sound_track() : nullptr;
    if (m == nullptr || track == nullptr) return;
    // Recorded while the mark still exists, since the record copies its symbol and start.
    track->record_change(new PhonemeDeleteChange(track, m->name(), m->start()));
    QORLinkOb* link = link_;
    link_ = nullptr;
    // The mark leaves the track's list before its link and then the mark itself are deleted.
    track->remove_phoneme(link);
    delete link;
    delete m;
    commit_step(track, "xsheet/UndoDeletePhoneme");
    // Must stay last, as no member may be used after it.
    view_->drop_mark_graphic(this);  // deletes this
}

void PhonemeMarkGraphic::end_drag() {
    PhonemeMark* m = mark();
    SoundTrack* track = view_ != nullptr ? view_->sound_track() : nullptr;
    if (fixed_ || m == nullptr || track == nullptr) return;
    const double scale = view_->pixels_per_second();
    // A scale of zero or less would give no usable time in the division below.
    if (scale <= 0) return;
    // At 384 pixels a second, a place 192 down the column becomes 0.5 s.
    const auto time = static_cast<float>((vertical_ ? place_.y : place_.x) / scale);
    // The record needs the old start, so it is built before the mark moves.
    track->record_change(new PhonemeMoveChange(track, m->name(), m->start(), time));
    track->move_phoneme(link_, time);
    commit_step(track, "xsheet/UndoMovePhoneme");
    recompute_bounds();
    view_->repaint();
}

void PhonemeMarkGraphic::select_by_user(bool on, bool extend) {
    GraphicCanvas* canvas = inq_canvas();
    SoundTrack* track = view_ != nullptr ? view_->sound_track() : nullptr;
    if (canvas == nullptr || track == nullptr) return;
    QORLinkedList* list = track->phonemes();
    const QORLinkOb* first = list != nullptr ? list->head() : nullptr;
    auto apply = [&](PhonemeMarkGraphic* g) {
        // A graphic on another canvas is passed over too, as this canvas is the one that keeps the
        // selection.
        if (g->link() == first || g->inq_canvas() != canvas) return;
        if (on)
            canvas->select(g);
        else
            canvas->deselect(g);
    };
    if (!extend) {
        apply(this);
        return;
    }
    for (PhonemeMarkGraphic* g : view_->marks()) apply(g);
}

void PhonemeMarkGraphic::set_highlight(bool on) {
    highlight_ = on;
    recompute_bounds();
}

void PhonemeDeleteChange::apply() {
    QORLinkOb* link = find_mark(track_, symbol_, start_);
    if (link == nullptr) return;
    auto* m = static_cast<PhonemeMark*>(link->object());
    // Read before the mark is deleted, because the graphic is reached only through it.
    auto* g = dynamic_cast<PhonemeMarkGraphic*>(m->graphic());
    track_->remove_phoneme(link);
    delete link;
    delete m;
    if (g != nullptr) {
        // Clears the link just deleted, so the graphic does not hold it while the view drops it.
        g->set_link(nullptr);
        g->view()->drop_mark_graphic(g);
    }
}

void PhonemeDeleteChange::revert() {
    if (track_ == nullptr) return;
    // With a view, the mark comes back with a new graphic under the user's label for the symbol;
    // without one, only the track gets it.
    if (SoundSubColumnView* view = view_of(track_))
        view->insert_mark(symbol_, phoneme_config()->user_phoneme_of(symbol_), start_, nullptr);
    else
        track_->add_phoneme(new PhonemeMark(symbol_, start_));
}

void PhonemeMoveChange::toggle_times() {
    // For a move from 0.5 s to 0.75 s the first toggle looks at 0.75 and moves the mark to 0.5;
    // the swap then readies the way back.
    QORLinkOb* link = find_mark(track_, symbol_, from_);
    if (link != nullptr) {
        auto* m = static_cast<PhonemeMark*>(link->object());
        auto* g = dynamic_cast<PhonemeMarkGraphic*>(m->graphic());
        track_->move_phoneme(link, to_);
        if (g != nullptr) {
            g->set_link(link);
            Vector2 p = g->place();
            (g->vertical() ? p.y : p.x) = g->view()->y_of_time(to_);
            // Only the coordinate along time has changed; the other keeps the mark at its column
            // edge.
            g->set_place(p);
            g->recompute_bounds();
            g->view()->repaint();
        }
    }
    // Swaps even when no mark was found, so the direction stays in step with the undo history.
    std::swap(from_, to_);
}
