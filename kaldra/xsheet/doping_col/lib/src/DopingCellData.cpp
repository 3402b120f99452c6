/*
 * Keeps one key's drawing name and the id of the level drawing it resolves to. A new key's name is
 * guessed from its neighbours and a read key's comes from the stream; register_drawing then has
 * the host track look the name up and hand the id back through set_drawing_id. The host is reached
 * through the owning key, so the lookup and the label's prefix need a key that is already in a
 * track. Pegging is kept by id, or by level path and name while there is no id.
 */
#include "DopingCellData.h"

#include <charconv>
#include <cmath>
#include <string>

#include "BaseCellList.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "Dict.h"
#include "DopingCellHost.h"
#include "DopingDrawingAccess.h"
#include "DopingKeyCell.h"
#include "DrawingNameGuess.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "Settings.h"
#include "SubColumn.h"

QOR_DEFINE_CLASS(DopingCellData, "CellData", 135)

namespace {

QORString decimal(int v) { return QORString(std::to_string(v).c_str()); }

DopingCellData* doping_data_of(const BaseCell* cell) {
    return cell ? dynamic_cast<DopingCellData*>(cell->stored_data()) : nullptr;
}

// A neighbour whose data carries its own frame number as its name.
bool named_by_frame(const BaseCell* cell) {
    // No neighbour, or one without drawing data, counts as named by its frame, so it does not stop
    // guess_name from using plain frame numbers.
    const DopingCellData* d = doping_data_of(cell);
    return d == nullptr || d->drawing_name() == decimal(cell->frame());
}

bool pegging_checks_skipped(const DopingCellHost* host) {
    if (host && host->reduced_open()) return true;
    return defaults_bool("SkipLoadChecks", false);
}

}  // namespace

DopingCellData::DopingCellData(BaseCell* owner) : CellData(owner) {}

DopingCellData::DopingCellData(DopingKeyCell* key) : CellData(key) { guess_name(key); }

DopingCellData::DopingCellData(const DopingCellData& other)
    : CellData(other), drawing_name_(other.drawing_name_), drawing_id_(other.drawing_id_) {}

DopingCellData::DopingCellData(QORIStream& in) : CellData(in) {
    if (in.error() != 0) return;
    if (!read_string(in, drawing_name_)) return;
    read_version_ = in.version();
    // The stream holds no id; it stays -1 until a lookup by name sets it.
    drawing_id_ = -1;
    // Members of older layouts, no longer used.
    int unused = 0;
    // Version 90 holds one such integer, 91 to 134 hold two; reading them leaves the stream at the
    // right place.
    if (read_version_ >= 88 && read_version_ <= 134) in >> unused;
    if (read_version_ >= 91 && read_version_ <= 134) in >> unused;
}

DopingCellData::~DopingCellData() = default;

void DopingCellData::storer(QOROStream& out) const {
    CellData::storer(out);
    store_string(out, drawing_name_);
}

bool DopingCellData::file_check() {
    const bool stop = CellData::file_check();
    if (!stop) register_drawing();
    return stop;
}

// Between keys named by their frames the new key follows suit: with "3" at frame 3 and "9" at
// frame 9, a key at 5 becomes "5", as does a key with no neighbours. Otherwise the neighbours'
// names decide. This is why make_key_at inserts the key before it makes the data.
void DopingCellData::guess_name(DopingKeyCell* key) {
    drawing_id_ = -1;
    BaseCell* p = key ? key->previous_key() : nullptr;
    BaseCell* n = key ? key->next_key() : nullptr;
    BaseCell* pp = p ? static_cast<KeyCell*>(p)->previous_key() : nullptr;
    if (key && named_by_frame(p) && named_by_frame(n)) {
        drawing_name_ = decimal(key->frame());
    } else {
        auto name_of = [](const BaseCell* c) {
            const DopingCellData* d = doping_data_of(c);
            return d ? d->drawing_name() : QORString();
        };
        auto is_free = [this](const QORString& name) { return name_is_free(name); };
        if (p && n)
            drawing_name_ = name_between(name_of(p), name_of(n), is_free);
        else if (p && !pp)
            drawing_name_ = name_after(name_of(p));
        else if (p)
            drawing_name_ = name_after_two(name_of(p), name_of(pp), is_free);
        else if (n)
            drawing_name_ = name_before(name_of(n), is_free);
    }
    set_label(drawing_name_);
    refresh_text();
    register_drawing();
}

// The is_key test has to precede the cast, since the owner can be another kind of cell.
KeyCell* DopingCellData::attached_key() const {
    BaseCell* o = owner();
    if (o == nullptr || !o->is_key()) return nullptr;
    auto* key = static_cast<KeyCell*>(o);
    return key->subcolumn() ? key : nullptr;
}

DopingCellHost* DopingCellData::host() const {
    KeyCell* key = attached_key();
    return key ? dynamic_cast<DopingCellHost*>(key->subcolumn()) : nullptr;
}

void DopingCellData::frame_changed() const {
    KeyCell* key = attached_key();
    if (key == nullptr) return;
    const DopingCellHost* h = host();
    if (h && h->quiet()) return;
    key->subcolumn()->changed_at(key->frame());
}

QORString DopingCellData::display_text(const QORString& name) const {
    const DopingCellHost* h = host();
    const QORString prefix = h ? h->prefix() : QORString();
    if (prefix.is_empty()) return name;
    return h->prefix_first() ? prefix + " " + name : name + " " + prefix;
}

void DopingCellData::refresh_text() { set_label(display_text(drawing_name_)); }

// Leaves the id alone, so a caller that wants the matching drawing calls register_drawing
// afterwards.
void DopingCellData::set_drawing_name(const QORString& name) {
    if (name == drawing_name_) return;
    drawing_name_ = name;
    refresh_text();
    if (KeyCell* key = attached_key()) {
        frame_changed();
        key->update_length();
    }
}

void DopingCellData::register_drawing() {
    if (DopingCellHost* h = host()) h->find_drawing(*this);
}

void DopingCellData::set_drawing_id(int id) {
    if (id == drawing_id_) return;
    drawing_id_ = id;
    frame_changed();
}

int DopingCellData::drawing_status() const {
    if (drawing_id_ == -1) return -1;
    DopingDrawingAccess* access = doping_drawing_access();
    return access ? access->load_status(drawing_id_) : -1;
}

// The owner's own cell is passed over, so its present name does not count as taken.
bool DopingCellData::name_is_free(const QORString& name) const {
    BaseCell* o = owner();
    SubColumn* s = o ? o->owning_subcolumn() : nullptr;
    if (s == nullptr) return true;
    for (BaseCell* c = s->keys().head(); c != nullptr; c = c->next()) {
        if (c == o) continue;
        const DopingCellData* d = doping_data_of(c);
        if (d && d->drawing_name() == name) return false;
    }
    return true;
}

QORStringQORStringDict& DopingCellData::pegging_dictionary() {
    static QORStringQORStringDict dictionary;
    return dictionary;
}

// The example below gives "3:/A12" and "2:/A12".
QORString DopingCellData::pegging_key(const QORString& level_path, const QORString& name) {
    // The path's length in front keeps "/A1" + "2" apart from "/A" + "12".
    return QORString(std::to_string(level_path.length()).c_str()) + ":" + level_path + name;
}

double DopingCellData::pegging() const {
    const DopingCellHost* h = host();
    if (pegging_checks_skipped(h)) return 0.0;
    DopingDrawingAccess* access = doping_drawing_access();
    // drawing_status returns -1 when no access is installed, so access cannot be null in this
    // branch.
    if (drawing_status() != -1) {
        double v = 0.0;
        return access->read_pegging(drawing_id_, v) ? v : 0.0;
    }
    if (drawing_id_ == -1) {
        const QORString key = pegging_key(h ? h->level_path() : QORString(), drawing_name_);
        auto* entry = pegging_dictionary().find(key);
        return entry ? parse_pegging(entry->value) : 0.0;
    }
    return access ? parse_pegging(access->prescan_pegging(drawing_id_)) : 0.0;
}

// Picks the store by the same tests as pegging. A value kept by name does not follow the key once
// it has an id, so create_missing_drawings reads it first and sets it again.
void DopingCellData::set_pegging(double value) {
    DopingDrawingAccess* access = doping_drawing_access();
    if (drawing_status() != -1) {
        access->write_pegging(drawing_id_, value);
    } else if (drawing_id_ == -1) {
        const DopingCellHost* h = host();
        pegging_dictionary().set(pegging_key(h ? h->level_path() : QORString(), drawing_name_), pegging_text(value));
    } else if (access) {
        access->set_prescan_pegging(drawing_id_, pegging_text(value));
    }
}

QORString pegging_text(double value) { return QORString(value); }

double parse_pegging(const QORString& text) {
    const char* s = text.c_str();
    // As a C-locale "%lf" scan: leading white space and a sign are accepted,
    // anything after the number is ignored.
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    // from_chars takes no leading plus, so it is skipped here; "+-5" keeps its plus and parses as
    // 0.
    if (*s == '+' && s[1] != '-') ++s;
    const char* end = s + std::char_traits<char>::length(s);
    double v = 0.0;
    auto r = std::from_chars(s, end, v);
    // Text without a number, a value out of range, and "inf" or "nan", which from_chars accepts,
    // all give 0.
    if (r.ec != std::errc() || !std::isfinite(v)) return 0.0;
    return v;
}
