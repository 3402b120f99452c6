/*
 * Keeps keyed colours and works out the ones between them. A lookup asks the cell at a frame for
 * its data: a key holds its own colour, while an in-between mixes its key's colour with the next
 * one's in the track's space. Reading accepts several older stream layouts but writing produces
 * just one, and colours chosen under another profile are converted as the last step of reading the
 * track. New tracks share one remembered default space.
 */
#include "ColourSubColumn.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <new>

#include "BaseCellList.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "ColourManager.h"
#include "ColumnStreams.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "Settings.h"
#include "Vector.h"

QOR_DEFINE_CLASS(ColourSubColumn, "SubColumn", 151)
QOR_DEFINE_CLASS(ColourKeyCell, "KeyCell", 151)
QOR_DEFINE_CLASS(ColourCellData, "CellData", 151)
QOR_DEFINE_CLASS(ColourSubColPrefs, "SubColPrefs", -1)

using columns::read_in_place;
using columns::skip_object;

namespace {

// First version of the present stream layout; the readers below branch on it, and the storers note
// it on the stream.
constexpr int kColourFormVersion = 151;

std::atomic<int>& read_space() {
    static std::atomic<int> space{-1};
    return space;
}

// The remembered value -1 means the setting has not been read yet. A value outside the enum
// becomes HSV, so a setting of 7 is remembered as 2. Relaxed order is enough because the integer
// guards no other data.
int space_from_setting() {
    std::atomic<int>& read = read_space();
    int v = read.load(std::memory_order_relaxed);
    if (v < 0) {
        const int s = defaults_int("ColorInterpolationSpace", kColourHSV);
        v = s == kColourRGB || s == kColourCMY ? s : kColourHSV;
        read.store(v, std::memory_order_relaxed);
    }
    return v;
}

long rounded(double v) { return std::lround(v); }

}  // namespace

// ---- ColourSubColumn

void ColourSubColumn::reset_interpolation_space_setting() { read_space().store(-1, std::memory_order_relaxed); }

ColourSubColumn::ColourSubColumn(bool keeps_alpha)
    : interpolation_space_(space_from_setting()),
      profile_name_(ColourManager::instance()->current_colour_space()),
      keeps_alpha_(keeps_alpha) {}

ColourSubColumn::ColourSubColumn(const ColourSubColumn& other)
    : SubColumn(other),
      interpolation_space_(other.interpolation_space_),
      profile_name_(other.profile_name_),
      default_colour_(other.default_colour_),
      keeps_alpha_(other.keeps_alpha_) {}

// Each return on a stream error leaves the members not yet reached at their in-class defaults.
ColourSubColumn::ColourSubColumn(QORIStream& in) : SubColumn(in) {
    if (in.error() != 0) return;
    const int v = in.version();
    if (v >= kColourFormVersion) {
        read_in_place(in, default_colour_);
        int keeps = 0;
        in >> keeps;
        keeps_alpha_ = keeps != 0;
    } else {
        // The members of the older layouts are read past.
        { Vector skipped(in); }
        if (in.error() != 0) return;
        { Vector skipped(in); }
        int unused = 0;
        in >> unused >> unused >> unused;
        if (in.error() != 0) return;
        // Layout pieces came and went by version, and each must be read past exactly or all later
        // reads shift. Version 112, for example, has an integer and an object here, then the
        // default colour, an object, and one more integer and object.
        if (v > 81 && v < 127) {
            in >> unused;
            skip_object(in);
        }
        if (in.error() != 0) return;
        // Layouts before 108 carry no default colour, so opaque black is used instead of the grey
        // of new tracks.
        if (v < 108) {
            default_colour_ = QORColour(0.0, 0.0, 0.0, 1.0, false);
        } else {
            Vector rgb(in);
            if (in.error() != 0) return;
            // A shorter vector fills the absent channels with 0: a single value gives red alone.
            default_colour_ = QORColour(rgb.value(0), rgb.size() > 1 ? rgb.value(1) : 0.0,
                                        rgb.size() > 2 ? rgb.value(2) : 0.0, 1.0, false);
        }
        if (v > 109) skip_object(in);
        if (in.error() != 0) return;
        if (v > 109 && v < 117) {
            in >> unused;
            skip_object(in);
        }
        keeps_alpha_ = false;
    }
    if (in.error() != 0) return;
    in >> interpolation_space_;
    if (in.error() != 0) return;
    // Older layouts have no profile name; it stays empty and their colours are taken as they are.
    if (v > 107) {
        read_in_place(in, profile_name_);
        if (in.error() != 0) return;
        convert_profile();
    }
}

ColourSubColumn::~ColourSubColumn() = default;

void ColourSubColumn::storer(QOROStream& out) const {
    // The order written here must mirror the newest branch of the reading constructor.
    out.note_version(kColourFormVersion);
    SubColumn::storer(out);
    out.store(default_colour_);
    out << static_cast<int>(keeps_alpha_ ? 1 : 0) << interpolation_space_;
    out.store(profile_name_);
}

void ColourSubColumn::convert_profile() {
    if (profile_name_.is_empty()) return;
    ColourManager* manager = ColourManager::instance();
    // An unknown profile (or colour management off) leaves colours and name alone.
    std::shared_ptr<const ColourConverter> converter = manager->lock_converter(profile_name_);
    if (converter == nullptr) return;
    // Only keys are visited, since in-betweens derive their colours from them.
    for (BaseCell* c = keys().head(); c; c = c->next()) {
        auto* data = dynamic_cast<ColourCellData*>(c->stored_data());
        if (data == nullptr) continue;
        data->set_colour(converter->convert(data->colour()));
        data->changed();
    }
    // The name has to change together with the colours; under the old name, a stored track would
    // be converted a second time when read back.
    profile_name_ = manager->current_colour_space();
}

KeyCell* ColourSubColumn::new_key_cell(int id) { return new ColourKeyCell(this, -1, id); }

SubColPrefs* ColourSubColumn::make_prefs() const { return new ColourSubColPrefs(interpolation_space_); }

void ColourSubColumn::apply_prefs(const SubColPrefs& prefs) {
    // Preferences of another track type are ignored.
    if (const auto* p = dynamic_cast<const ColourSubColPrefs*>(&prefs)) interpolation_space_ = p->interpolation_space();
}

void ColourSubColumn::set_interpolation_space(int space) {
    if (space != interpolation_space_) {
        interpolation_space_ = space;
        // In-betweens may still hold colours mixed in the old space.
        flush_all_inbetweens();
    }
    refresh();
}

// Data of another type also yields the default colour.
QORColour ColourSubColumn::colour_at(int frame) {
    BaseCell* c = cell_at(frame);
    if (c == nullptr) return default_colour_;
    auto* data = dynamic_cast<ColourCellData*>(c->data());
    return data ? data->colour() : default_colour_;
}

QORString ColourSubColumn::title() const {
    const QORColour c = const_cast<ColourSubColumn*>(this)->colour_at(1);
    char text[96];
    switch (interpolation_space_) {
    case kColourRGB:
        // Halves round away from zero, so a channel of 0.5 gives 127.5 and shows as 128.
        std::snprintf(text, sizeof text, "R%ld/G%ld/B%ld", rounded(c.red() * 255.0), rounded(c.green() * 255.0),
                      rounded(c.blue() * 255.0));
        break;
    case kColourHSV: {
        double h = 0, s = 0, v = 0;
        c.get_hsv(&h, &s, &v);
        // Hue is shown in degrees, saturation and value as percentages.
        std::snprintf(text, sizeof text, "H%ld/S%ld/V%ld", rounded(h), rounded(s * 100.0), rounded(v * 100.0));
        break;
    }
    case kColourCMY:
        // Each figure is the channel's complement: red 0.25 gives 0.75 * 255 = 191.25, shown as
        // C191.
        std::snprintf(text, sizeof text, "C%ld/M%ld/Y%ld", rounded((1.0 - c.red()) * 255.0),
                      rounded((1.0 - c.green()) * 255.0), rounded((1.0 - c.blue()) * 255.0));
        break;
    default:
        // An unknown space leaves just the base summary.
        text[0] = '\0';
    }
    return QORString(text) + SubColumn::title();
}

// ---- cells and data

ColourCellData::ColourCellData(BaseCell* owner) : CellData(owner) {
    // The cast is valid only after is_key(); an in-between or a missing owner leaves the colour at
    // its own default.
    SubColumn* track = owner && owner->is_key() ? static_cast<KeyCell*>(owner)->subcolumn() : nullptr;
    if (auto* colours = dynamic_cast<ColourSubColumn*>(track)) colour_ = colours->default_colour();
}

ColourCellData::ColourCellData(QORIStream& in) : CellData(in) {
    if (in.error() != 0) return;
    if (in.version() >= kColourFormVersion) {
        read_in_place(in, colour_);
    } else {
        // Older layouts hold three channels without alpha, so the colour is made opaque.
        Vector3 rgb(in);
        if (in.error() == 0) colour_ = QORColour(rgb.value(0), rgb.value(1), rgb.value(2), 1.0, false);
    }
}

ColourCellData::~ColourCellData() = default;

void ColourCellData::storer(QOROStream& out) const {
    out.note_version(kColourFormVersion);
    CellData::storer(out);
    out.store(colour_);
}

ColourKeyCell::ColourKeyCell(QORIStream& in) : KeyCell(in) {
    if (in.error() != 0) return;
    const int v = in.version();
    // Versions 125 to 150 store one more object here, read past to keep the stream aligned.
    if (v > 124 && v < kColourFormVersion) skip_object(in);
}

ColourKeyCell::~ColourKeyCell() = default;

BaseCell* ColourKeyCell::make_inbetween(int k) { return new ColourInbetweenCell(this, k); }

ColourInbetweenCell::~ColourInbetweenCell() = default;

// The weight from ratio() belongs to the next cell's colour, so 0 gives the key's own colour.
CellData* ColourInbetweenCell::make_data() {
    KeyCell* p = key();
    BaseCell* n = next_cell();
    auto* a = p ? dynamic_cast<ColourCellData*>(p->data()) : nullptr;
    auto* b = n ? dynamic_cast<ColourCellData*>(n->data()) : nullptr;
    auto* track = p ? dynamic_cast<ColourSubColumn*>(p->subcolumn()) : nullptr;
    // Without both colours there is nothing to mix: the previous key's colour holds.
    if (a == nullptr || b == nullptr || track == nullptr)
        return new ColourCellData(this, a ? a->colour() : QORColour());
    return new ColourCellData(this, mix_colours(a->colour(), b->colour(), ratio(), track->interpolation_space()));
}

QORColour mix_colours(const QORColour& a, const QORColour& b, double t, int space) {
    const double u = 1.0 - t;
    switch (space) {
    // The result keeps the premultiplied flag of the first colour.
    case kColourRGB: {
        QORColour c(a);
        c.set_rgba(u * a.red() + t * b.red(), u * a.green() + t * b.green(), u * a.blue() + t * b.blue(),
                   u * a.alpha() + t * b.alpha(), a.is_premultiplied());
        return c;
    }
    case kColourHSV: {
        double ha = 0, sa = 0, va = 0, hb = 0, sb = 0, vb = 0;
        a.get_hsv(&ha, &sa, &va);
        b.get_hsv(&hb, &sb, &vb);
        double h;
        // Hue takes the shorter way round the circle. From 350 to 20 the gap is 330, so 20 counts
        // as 380; halfway gives 365, which wraps to 5 below. A gap of exactly 180 is mixed
        // directly.
        if (std::fabs(ha - hb) <= 180.0)
            h = u * ha + t * hb;
        else if (ha >= hb)
            h = u * ha + t * (hb + 360.0);
        else
            h = u * (ha + 360.0) + t * hb;
        if (h >= 360.0) h -= 360.0;
        QORColour c(a);
        c.set_hsv(h, u * sa + t * sb, u * va + t * vb);
        c.set_alpha(t * b.alpha() + u * a.alpha());
        return c;
    }
    // Mixing complements linearly gives the same channels as RGB: red 0.2 and 0.6 at t = 0.25 give
    // cyan 0.7, hence red 0.3. Unlike RGB, the result is marked as not premultiplied.
    case kColourCMY: {
        QORColour c;
        const double cy = u * (1.0 - a.red()) + t * (1.0 - b.red());
        const double mg = u * (1.0 - a.green()) + t * (1.0 - b.green());
        const double ye = u * (1.0 - a.blue()) + t * (1.0 - b.blue());
        const double black = 0.0;
        c.set_rgba(1.0 - (cy + black), 1.0 - (mg + black), 1.0 - (ye + black), t * b.alpha() + u * a.alpha(), false);
        return c;
    }
    default:
        return QORColour();
    }
}

// ---- preferences

ColourSubColPrefs::ColourSubColPrefs(QORIStream& in) : SubColPrefs(in), interpolation_space_(kColourHSV) {
    in >> interpolation_space_;
}

ColourSubColPrefs::~ColourSubColPrefs() = default;

void ColourSubColPrefs::storer(QOROStream& out) const {
    SubColPrefs::storer(out);
    out << interpolation_space_;
}
