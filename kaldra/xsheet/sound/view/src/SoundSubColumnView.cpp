/*
 * Shows a sound track as a vertical waveform in a sheet column, with phoneme marks beside it, and
 * lets both be edited. Time runs downwards: the layout's row height and the frame rate turn
 * seconds into pixels. Drawing builds the mark graphics on first need, refreshes the cached
 * envelope when the layout changes, then paints the waveform and the marks that fall on the sheet.
 * An offset drag must run begin, drag, end; only its end is recorded for undo. Marks and their
 * graphics point at each other, so code that drops a graphic must clear the mark's pointer as
 * well.
 */
#include "SoundSubColumnView.h"

#include <algorithm>
#include <cmath>

#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "PhonemeConfig.h"
#include "PhonemeMarkGraphic.h"
#include "QORFont.h"
#include "QORLinkedList.h"
#include "QORMessage.h"
#include "SoundSubColumn.h"
#include "SoundTrack.h"
#include "XSheet.h"
#include "XSheetViewRegistry.h"

// Without a track the view has neither waveform nor player, and the other methods must cope with
// both being null.
SoundSubColumnView::SoundSubColumnView(SoundSubColumn* column, SubColumnView* parent)
    : SubColumnView(column, parent), column_(column) {
    SoundTrack* track = sound_track();
    if (track == nullptr) return;
    waveform_ = std::make_unique<WaveformGraphic>(track);
    waveform_->set_view(this);
    player_ = make_sound_column_player(*track);
    // A recorder the track already has is kept; otherwise the track takes the sheet's, when the
    // column is on an XSheet.
    if (track->change_recorder() == nullptr)
        if (auto* sheet = dynamic_cast<XSheet*>(column_->xsheet())) track->set_change_recorder(sheet->recorder());
}

SoundSubColumnView::~SoundSubColumnView() {
    // The marks belong to the track and can outlive this view, so their pointers to the graphics
    // are cleared before the graphics go.
    for (PhonemeMarkGraphic* g : marks_) {
        if (PhonemeMark* m = g->mark()) m->set_graphic(nullptr);
        if (canvas_ != nullptr) canvas_->remove_graphic(g);
    }
    marks_.clear();
}

bool SoundSubColumnView::register_view() {
    register_subcolumn_view(new SubColumnViewFunction([](SubColumn* track, SubColumnView* parent) -> SubColumnView* {
        auto* sound = dynamic_cast<SoundSubColumn*>(track);
        // Returning null tells the caller that the sub column is of another type.
        return sound != nullptr ? new SoundSubColumnView(sound, parent) : nullptr;
    }), "SoundSubColumn");
    return true;
}

SoundTrack* SoundSubColumnView::sound_track() const { return column_ != nullptr ? column_->track() : nullptr; }

double SoundSubColumnView::frames_per_second() const { return column_ != nullptr ? column_->frame_rate() : 24.0; }

// Rows are frames, so a row height of 12 at 24 frames a second gives 288 pixels a second.
double SoundSubColumnView::pixels_per_second() const { return layout_.row_height * frames_per_second(); }

// The waveform's fixed width, plus room for the widest label when there are marks. The text width
// is truncated before the margin is added: 14.6 becomes 14 + 10, then the wave width.
double SoundSubColumnView::preferred_width() const {
    SoundTrack* track = sound_track();
    QORLinkedList* list = waveform_ != nullptr && track != nullptr ? track->phonemes() : nullptr;
    if (list == nullptr || list->head() == nullptr) return kWaveWidth;
    static const QORFont font(0, 8.0);
    double widest = 0;
    PhonemeConfig* config = phoneme_config();
    for (QORLinkOb* l = list->head(); l != nullptr; l = l->next()) {
        const QORString label = config->user_phoneme_of(static_cast<PhonemeMark*>(l->object())->name());
        widest = std::max(widest, font.inq_string_width(label, canvas_));
    }
    const int label_width = static_cast<int>(widest) + 10;
    return label_width + kWaveWidth;
}

// Moves the existing mark graphics along with the view. They are detached from the old canvas
// rather than removed, because the same objects are added to the new one.
void SoundSubColumnView::set_canvas(GraphicCanvas* canvas) {
    if (canvas_ == canvas) return;
    for (PhonemeMarkGraphic* g : marks_) {
        if (canvas_ != nullptr) canvas_->detach_graphic(g);
        if (canvas != nullptr) canvas->add_graphic(g);
    }
    canvas_ = canvas;
}

// Makes one graphic for each phoneme in the track's list and ties the two together. The flag is
// set first, so draw and insert_mark do not run this a second time and double the graphics.
void SoundSubColumnView::build_marks() {
    marks_built_ = true;
    SoundTrack* track = sound_track();
    QORLinkedList* list = track != nullptr ? track->phonemes() : nullptr;
    if (list == nullptr || canvas_ == nullptr) return;
    PhonemeConfig* config = phoneme_config();
    for (QORLinkOb* l = list->head(); l != nullptr; l = l->next()) {
        auto* m = static_cast<PhonemeMark*>(l->object());
        auto* g = new PhonemeMarkGraphic(this, config->user_phoneme_of(m->name()), true);
        // The link is the mark's node in the track's list, so the graphic can reach the mark
        // through it.
        g->set_link(l);
        m->set_graphic(g);
        g->set_place(Vector2(layout_.left + kWaveWidth, y_of_time(m->start())));
        canvas_->add_graphic(g);
        marks_.push_back(g);
    }
}

void SoundSubColumnView::draw(const QORRectangle& damaged) {
    SoundTrack* track = sound_track();
    if (!visible_ || waveform_ == nullptr || track == nullptr) return;
    if (!marks_built_ && track->phonemes() != nullptr) build_marks();
    const double scale = pixels_per_second();
    // The scale must be set before draw_envelope, which samples the track at this many pixels a
    // second.
    waveform_->set_scale(scale);
    const double top = (layout_.first_row - 1) * layout_.row_height;
    const double bottom = top + layout_.visible_rows * layout_.row_height;
    const QORRectangle column(Vector2(layout_.left, top), Vector2(layout_.left + preferred_width(), bottom));
    if (!damaged.intersects(column)) return;
    draw_envelope();
    // In seconds: 4 sheet frames at 24 a second end at 1/6 s, and a mark exactly there is already
    // off the sheet.
    const double sheet_end = layout_.sheet_frames / frames_per_second();
    for (PhonemeMarkGraphic* g : marks_) {
        PhonemeMark* m = g->mark();
        if (m == nullptr) continue;
        // Marks are placed again at each draw, since a new layout or offset moves them. The bounds
        // are recomputed after that and before the damage test, which would otherwise use the old
        // position.
        g->set_place(Vector2(layout_.left + kWaveWidth, y_of_time(m->start())));
        g->recompute_bounds();
        if (m->start() < 0 || m->start() >= sheet_end) continue;
        if (g->inq_bounds_rect().intersects(damaged)) g->draw(damaged);
    }
}

void SoundSubColumnView::draw_envelope() {
    const double fps = frames_per_second();
    const int rows = std::max(layout_.visible_rows, 0);
    if (cache_row_height_ != layout_.row_height || cache_fps_ != fps || cache_first_row_ != layout_.first_row ||
        cache_rows_ != rows) {
        // One envelope entry per pixel row: 6 rows of 10 pixels give 60 entries.
        const int count = static_cast<int>(std::ceil(rows * layout_.row_height));
        if (!waveform_->envelope((layout_.first_row - 1) / fps, count, kWaveWidth, envelope_)) {
            envelope_.clear();
            return;
        }
        // The key is stored only after success, so a failed envelope is tried again at the next
        // draw.
        cache_row_height_ = layout_.row_height;
        cache_fps_ = fps;
        cache_first_row_ = layout_.first_row;
        cache_rows_ = rows;
    }
    GraphicCanvasPainter* p = canvas_ != nullptr ? canvas_->inq_painter() : nullptr;
    if (p == nullptr || envelope_.empty()) return;
    const double top = (layout_.first_row - 1) * layout_.row_height;
    const double centre = layout_.left + kWaveWidth / 2.0;
    // From the row where the sound starts.
    const double sound_y = y_of_time(sound_track()->offset());
    // Index of the first envelope entry at or after the sound's start, clamped because the sound
    // may begin above or below the visible rows. With rows of 10 pixels, row 1 at the top and an
    // offset of 2 frames, it is 20.
    const auto first = static_cast<std::size_t>(std::clamp(std::floor(sound_y - top), 0.0, double(envelope_.size())));
    if (first >= envelope_.size()) return;
    const std::size_t n = envelope_.size();
    // Traces one edge of the envelope from the sound's first pixel down. A fill begins and ends on
    // the centre line, so that it closes into the area between centre and edge; a stroke starts on
    // the edge itself and stays open.
    auto side = [&](bool maxima, bool fill) {
        if (fill) p->move_to(centre, top + double(first));
        for (std::size_t i = first; i < n; ++i) {
            const double x = layout_.left + (maxima ? envelope_[i].max : envelope_[i].min);
            if (!fill && i == first)
                p->move_to(x, top + double(i));
            else
                p->line_to(x, top + double(i));
        }
        if (fill) {
            p->line_to(centre, top + double(n - 1));
            p->close_path();
            p->fill_path();
        } else {
            p->stroke_path();
        }
    };
    // Both fills come before both outlines, or the second fill could cover part of the first
    // outline.
    p->set_grey(1.0);
    side(true, true);
    side(false, true);
    p->set_grey(0.0);
    side(true, false);
    side(false, false);
}

// Rows the pointer has travelled since the press, counting any scrolling in between. Pressed at y
// 100 with row 1 on top and now at y 112 with row 2 on top, rows of 12 pixels give (12 + 12) / 12
// = 2.
double SoundSubColumnView::rows_moved(double y, int first_row) const {
    const double rh = layout_.row_height > 0 ? layout_.row_height : 1.0;
    return ((first_row - drag_press_row_) * rh + (y - drag_press_y_)) / rh;
}

void SoundSubColumnView::begin_offset_drag(double y) {
    SoundTrack* track = sound_track();
    if (track == nullptr) return;
    drag_start_offset_ = track->offset();
    drag_press_y_ = y;
    drag_press_row_ = layout_.first_row;
    dragging_ = true;
}

void SoundSubColumnView::drag_offset(double y, int first_row) {
    if (!dragging_ || sound_track() == nullptr) return;
    // Measured from the offset at the press, not from the current one, so repeated calls do not
    // add up. The change is applied for display but not recorded.
    SoundOffsetChange change(column_, frames_per_second() * drag_start_offset_ + rows_moved(y, first_row));
    change.apply();
    repaint();
}

void SoundSubColumnView::end_offset_drag(double y, int first_row) {
    if (!dragging_) return;
    dragging_ = false;
    if (sound_track() == nullptr) return;
    const double fps = frames_per_second();
    const double new_offset = fps * drag_start_offset_ + rows_moved(y, first_row);
    // Puts the offset back to where the drag began before the recorded change is made, so that
    // undo returns there and not to the last dragged position.
    column_->set_offset(fps * drag_start_offset_);
    auto* change = new SoundOffsetChange(column_, new_offset);
    change->apply();
    if (auto* sheet = dynamic_cast<XSheet*>(column_->xsheet())) {
        // Once added, the change is left to the sheet; without an XSheet it is deleted here.
        sheet->add_change(change);
        sheet->commit_changes(QORMessage("xsheet/UndoSetSoundOffset"));
    } else {
        delete change;
    }
    repaint();
}

PhonemeMarkGraphic* SoundSubColumnView::insert_phoneme_mark(const QORString& label, float time,
                                                            PhonemeMarkGraphic* graphic) {
    return insert_mark(phoneme_config()->phoneme_of(label), label, time, graphic);
}

// Adds a mark to the track and shows it with the given graphic, or a new one if that is null. A
// given graphic is taken over: it is deleted when there is no track or no canvas. Without a canvas
// the mark is still added, though null is returned.
PhonemeMarkGraphic* SoundSubColumnView::insert_mark(const QORString& symbol, const QORString& label, float time,
                                                    PhonemeMarkGraphic* graphic) {
    SoundTrack* track = sound_track();
    if (track == nullptr) {
        delete graphic;
        return nullptr;
    }
    if (!marks_built_) {
        track->phonemes();  // the file's marks first, so that the new one joins them
        // This has to precede add_phoneme; afterwards build_marks would find the new mark in the
        // list and give it a second graphic.
        build_marks();
    }
    auto* m = new PhonemeMark(symbol, time);
    QORLinkOb* link = track->add_phoneme(m);
    if (canvas_ == nullptr) {
        delete graphic;
        return nullptr;
    }
    PhonemeMarkGraphic* g = graphic != nullptr ? graphic : new PhonemeMarkGraphic(this, label, true);
    g->set_label(label);
    g->set_link(link);
    m->set_graphic(g);
    g->set_place(Vector2(layout_.left + kWaveWidth, y_of_time(time)));
    // A reused graphic may already be on the canvas and in marks_, so both are checked to avoid
    // entering it twice.
    if (g->inq_canvas() != canvas_) canvas_->add_graphic(g);
    if (std::find(marks_.begin(), marks_.end(), g) == marks_.end()) marks_.push_back(g);
    g->recompute_bounds();
    repaint();
    return g;
}

// Unhooks the graphic from this view and its mark before disposing of it, so that neither keeps a
// pointer to it. The caller must not use g afterwards.
void SoundSubColumnView::drop_mark_graphic(PhonemeMarkGraphic* g) {
    marks_.erase(std::remove(marks_.begin(), marks_.end(), g), marks_.end());
    if (PhonemeMark* m = g->mark()) m->set_graphic(nullptr);
    repaint();
    if (canvas_ != nullptr && g->inq_canvas() == canvas_)
        canvas_->remove_graphic(g);
    else
        delete g;
}

void SoundSubColumnView::repaint() {
    if (canvas_ != nullptr) canvas_->damage();
}
