/*
 * Draws the occupied slots of a palette as a grid of colour squares and turns clicks into a
 * selection of slot indices. Layout, painting and hit testing work from the list that indices()
 * builds, so they agree on where a swatch lies. Clicks and selection calls go through select(),
 * which filters, repaints and runs the selection_changed callback. The column count is kept in the
 * palette's arrange map, and changing it is recorded for undo.
 */
#include "PaletteSwatchCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ChangeManager.h"
#include "PalArrangeMap.h"
#include "PalPalette.h"
#include "PaletteEditLink.h"
#include "QORMessage.h"

namespace {
constexpr int kSwatch = 24;
constexpr int kGap = 4;
}  // namespace

PaletteSwatchCanvas::PaletteSwatchCanvas(QWidget* parent) : QWidget(parent) {
    setMinimumSize(60, 40);
    setAutoFillBackground(true);
}

void PaletteSwatchCanvas::show_palette(PalPalette* palette) {
    // Indices mean nothing in another palette, so the selection is dropped; showing the same
    // palette again keeps it. The callback does not run here.
    if (palette != palette_) selection_.clear();
    palette_ = palette;
    update();
}

std::vector<int> PaletteSwatchCanvas::indices() const {
    std::vector<int> out;
    if (palette_ == nullptr) return out;
    for (int i = 0; i < 256; ++i)
        if (palette_->has_attribute(i)) out.push_back(i);
    return out;
}

void PaletteSwatchCanvas::select(const std::vector<int>& chosen) {
    selection_.clear();
    // Keeps the caller's order but drops duplicates and slots without an attribute. With no
    // palette the result is empty.
    for (int i : chosen)
        if (palette_ != nullptr && palette_->has_attribute(i) &&
            std::find(selection_.begin(), selection_.end(), i) == selection_.end())
            selection_.push_back(i);
    update();
    if (selection_changed) selection_changed();
}

void PaletteSwatchCanvas::select_all() { select(indices()); }

void PaletteSwatchCanvas::clear_selection() { select({}); }

int PaletteSwatchCanvas::columns() const {
    const PalArrangeMap* map = palette_ != nullptr ? palette_->inq_arrange_map() : nullptr;
    return map != nullptr ? std::max(1, map->inq_columns()) : 1;
}

void PaletteSwatchCanvas::set_columns(int n) {
    PalArrangeMap* map = palette_ != nullptr ? palette_->inq_arrange_map() : nullptr;
    if (map == nullptr || n < 1 || n == map->inq_columns()) return;
    ChangeManager& history = palette_history(*palette_);
    // A map that already has a manager keeps it; the palette's link is then told only if that
    // manager is the palette's own history.
    if (map->inq_change_manager() == nullptr) map->bind_change_manager(&history);
    map->set_columns(n);
    // The map's recorder is not the palette's, whose link files the step: tell it.
    auto* link = dynamic_cast<PaletteEditLink*>(palette_->inq_recorder_client());
    if (map->inq_change_manager()->record(QORMessage("kalinkpaint/ChangeNumColumns")) && link != nullptr &&
        map->inq_change_manager() == &history)
        link->palette_edited(history);
    update();
}

void PaletteSwatchCanvas::set_display_flag(int which, int value) {
    if (which < 0 || which >= 8 || flags_[which] == value) return;
    flags_[which] = value;
    update();
}

QRect PaletteSwatchCanvas::swatch_rect(int i) const {
    // The place depends on the rank among occupied slots, not on the slot number. With slots 0, 5
    // and 9 in use and 2 columns, slot 9 has rank 2, so column 0, row 1, and its corner is at x 4,
    // y 4 + 28 = 32.
    const std::vector<int> all = indices();
    const auto at = std::find(all.begin(), all.end(), i);
    if (at == all.end()) return QRect();
    const int n = static_cast<int>(at - all.begin());
    const int c = columns();
    return QRect(kGap + (n % c) * (kSwatch + kGap), kGap + (n / c) * (kSwatch + kGap), kSwatch, kSwatch);
}

void PaletteSwatchCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(236, 236, 236));
    if (palette_ == nullptr) return;
    for (int i : indices()) {
        const QRect r = swatch_rect(i);
        float red = 0, green = 0, blue = 0, alpha = 0;
        palette_->inq_attribute(i).inq_colour().get_rgba(&red, &green, &blue, &alpha);
        p.fillRect(r, QColor::fromRgbF(red, green, blue, 1.0f));
        const bool chosen = std::find(selection_.begin(), selection_.end(), i) != selection_.end();
        p.setPen(QPen(chosen ? QColor(20, 90, 220) : QColor(90, 90, 90), chosen ? 3 : 1));
        // drawRect() outlines one pixel beyond the given width and height, hence the shrink.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

void PaletteSwatchCanvas::mousePressEvent(QMouseEvent* e) {
    for (int i : indices()) {
        if (!swatch_rect(i).contains(e->position().toPoint())) continue;
        // Ctrl adds to the selection but does not toggle: the clicked slot moves to the end, so
        // {2, 7} with Ctrl on 2 becomes {7, 2}.
        std::vector<int> chosen = multiple_ && (e->modifiers() & Qt::ControlModifier) ? selection_ : std::vector<int>{};
        chosen.erase(std::remove(chosen.begin(), chosen.end(), i), chosen.end());
        chosen.push_back(i);
        select(chosen);
        return;
    }
    clear_selection();
}
