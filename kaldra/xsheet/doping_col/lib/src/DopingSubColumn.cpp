/*
 * Runs a sheet track whose keys name the drawings of an ink-and-paint level. When an empty track
 * gets a parent that is itself placed, bind_to_level takes the prefix and paper orientation from
 * the level and, for a doped track, imports its drawing names as keys. Each key's name is resolved
 * by find_drawing, which stores the drawing's id in the key's data and shares a map of list
 * positions between lookups. Keys can also come from name lists or lip-sync text, and
 * create_missing_drawings adds level drawings for names that have none. The settings, the level
 * path and a pending relink are stored with the track.
 */
#include "DopingSubColumn.h"
#include "StreamRefs.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "BaseCellList.h"
#include "BaseSceneAsset.h"
#include "CNode.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "ColumnUIServices.h"
#include "DopingCellData.h"
#include "DopingKeyCell.h"
#include "Fairing.h"
#include "InkPaintLevel.h"
#include "IntBuffer.h"
#include "NaturalNameOrder.h"
#include "ParseNameUtils.h"
#include "QORAssetManager.h"
#include "QORFileReference.h"
#include "QORIStream.h"
#include "QORMessage.h"
#include "QOROStream.h"
#include "QORStreamErrManager.h"
#include "QORStringList.h"

QOR_DEFINE_CLASS(DopingSubColumn, "SubColumn", DopingSubColumn::kVersion)
QOR_DEFINE_CLASS(DopingSubColPrefs, "SubColPrefs", DopingSubColPrefs::kVersion)

namespace {

// Stored forms gained their members at these class versions.
constexpr int kOrientationVersion = 83;
constexpr int kAssetVersion = 90;
constexpr int kFirstExtraIntVersion = 91;
constexpr int kLastExtraIntVersion = 134;
constexpr int kPeggingVersion = 123;
constexpr int kColourVersion = 133;
// The numbers do not follow the stream order: the relink flag and path of 137 are read ahead of
// the colour of 133.
constexpr int kRelinkVersion = 137;
// Orientations before they were recorded.
constexpr int kOldOrientation = 1;

// Covers space and the codes 9 to 13. Comparing plain characters avoids the locale, and bytes
// above 127 need no conversion.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

QORString decimal(long long v) { return QORString(std::to_string(v).c_str()); }

// Whether the name can name a drawing file of the level folder. A name that
// cannot (it came from outside: a stored key, a name list, a lip-sync track)
// is reported on one line of the error stream, its control characters,
// quotes and backslashes escaped, so that the report stays one line.
bool takes_drawing_name(const QORString& name) {
    if (is_safe_drawing_name(name)) return true;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    const char* text = name.c_str() != nullptr ? name.c_str() : "";
    for (const char* p = text; *p != '\0'; ++p) {
        // As a signed character, a byte above 127 would be negative and be escaped as a control
        // character.
        const auto c = static_cast<unsigned char>(*p);
        if (c < 32 || c == 127) {
            shown += "\\x";
            // A line feed, code 10, splits into 0 and 10 and is shown as \x0a.
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        } else {
            if (c == '"' || c == '\\') shown += '\\';
            shown += static_cast<char>(c);
        }
    }
    std::cerr << "Drawing name left out, it cannot name a drawing file: \"" << shown << "\"\n";
    return false;
}

// The leaf of a folder path without its extension.
QORString level_leaf_name(const QORString& path) {
    // Both kinds of slash separate folders, and the dot is sought in the leaf alone: "/x.y/A"
    // gives "A", and "/x/A.b.c" gives "A.b".
    const std::string p = path.c_str();
    const std::size_t slash = p.find_last_of("\\/");
    std::string leaf = slash == std::string::npos ? p : p.substr(slash + 1);
    const std::size_t dot = leaf.rfind('.');
    if (dot != std::string::npos) leaf.erase(dot);
    return QORString(leaf.c_str());
}

struct ImportItem {
    QORString name;
    long long frame;
    int letter;
    // The letter only orders names within one frame: "12" is 12.0, "12a" is 12 + 1/256 and "12b"
    // is 12 + 2/256. A letter is at most 255 - 96 = 159, so the sum stays below 13.
    double order() const { return static_cast<double>(frame) + letter / 256.0; }
};

// The target frame of an item after the previous target.
long long next_target(long long frame, long long previous) { return frame > previous ? frame : previous + 1; }

}  // namespace

DrawingNameSource::~DrawingNameSource() = default;

int LevelDrawingNames::count() const { return level_.drawing_count(); }
QORString LevelDrawingNames::name_at(int i) const { return level_.drawing_name_at(i); }

int StringListNames::count() const { return list_.count(); }

// With first_word_ set, the result is the word after the entry's first space: "A 12 old" gives
// "12", and an entry without a space gives an empty string.
QORString StringListNames::name_at(int i) const {
    const QORString entry = list_.nth(i);
    if (!first_word_) return entry;
    const char* s = entry.c_str();
    const char* blank = s ? std::char_traits<char>::find(s, std::char_traits<char>::length(s), ' ') : nullptr;
    if (blank == nullptr) return QORString("");
    const char* w = blank + 1;
    while (*w != '\0' && is_blank(*w)) ++w;
    const char* e = w;
    while (*e != '\0' && !is_blank(*e)) ++e;
    return QORString(w, static_cast<int>(e - w));
}

// Reads an optional sign, a number and the character after it, so "12a" gives frame 12 and letter
// 97 - 96 = 1. Capitals lie below 96 and leave the letter at its default, and a name that does not
// start with a number, such as "A3", keeps the default place.
DrawingPlace drawing_place(const QORString& name) {
    DrawingPlace place;
    const char* s = name.c_str();
    if (s == nullptr) return place;
    while (is_blank(*s)) ++s;
    const char* digits = s;
    if (*digits == '+' || *digits == '-') ++digits;
    const char* end = digits;
    while (*end >= '0' && *end <= '9') ++end;
    if (end == digits) return place;
    int n = 0;
    // A number no int holds names no frame.
    const char* from = *s == '+' ? s + 1 : s;
    // from_chars accepts a minus but no plus, hence the separate start for a name with a plus.
    if (std::from_chars(from, end, n).ec != std::errc()) return place;
    place.frame = n;
    while (is_blank(*end)) ++end;
    const auto c = static_cast<unsigned char>(*end);
    if (c != 0 && c >= 96) place.letter = c - 96;
    return place;
}

// ---- DopingSubColumn

DopingSubColumn::DopingSubColumn(bool doped) : doped_(doped ? 1 : 0) {}

DopingSubColumn::DopingSubColumn(const DopingSubColumn& other)
    : SubColumn(other),
      DopingCellHost(),
      prefix_(other.prefix_),
      prefix_first_(other.prefix_first_),
      pegging_display_(other.pegging_display_),
      pegging_units_(other.pegging_units_),
      paper_orientation_(other.paper_orientation_),
      asset_index_(other.asset_index_),
      colour_(other.colour_),
      doped_(other.doped_) {
    // The copy remembers which level the original showed. If the original still waits for its own
    // relink, or no path was found, its stored path is the one to pass on. The copy then asks for
    // a relink of its own, once, through take_relink.
    if (other.parent() != nullptr) stored_path_ = other.level_path();
    if (other.relink_ != 0 || stored_path_.is_empty()) stored_path_ = other.stored_path_;
    relink_ = 1;
}

// The fields must be read in the order storer writes them, each only from the class version that
// introduced it. Members absent from an old stream keep their defaults, except the orientation,
// which gets the old fixed value.
DopingSubColumn::DopingSubColumn(QORIStream& in) : SubColumn(in) {
    if (in.error() != 0) return;
    const int v = in.version();
    long asset = 0;
    int flag = 1;
    if (!read_string(in, prefix_)) return;
    in >> flag;
    prefix_first_ = flag != 0 ? 1 : 0;
    paper_orientation_ = kOldOrientation;
    if (v >= kOrientationVersion) in >> paper_orientation_;
    if (v >= kAssetVersion) {
        in >> asset;
        asset_index_ = static_cast<int>(asset);
    }
    if (v >= kFirstExtraIntVersion && v <= kLastExtraIntVersion) {
        int unused = 0;
        in >> unused;
    }
    if (v >= kPeggingVersion) in >> pegging_display_ >> pegging_units_;
    if (v >= kRelinkVersion) {
        in >> flag;
        relink_ = flag != 0 ? 1 : 0;
        if (!read_string(in, stored_path_)) return;
    }
    // A stream of version 133 to 136 has the colour straight after the pegging units, as it holds
    // no relink flag or path.
    if (v >= kColourVersion && in.error() == 0) {
        const QORColour* c = read_value<QORColour>(in, read_colour_);
        if (in.error() != 0) return;
        // The colour is copied by value, and a null object leaves the default colour.
        if (c != nullptr) colour_ = *c;
    }
}

DopingSubColumn::~DopingSubColumn() = default;

// The extra integer of versions 91 to 134 is not written, so a change to this layout needs a new
// version and a matching branch in the reading constructor.
void DopingSubColumn::storer(QOROStream& out) const {
    out.note_version(kVersion);
    SubColumn::storer(out);
    store_string(out, prefix_);
    out << static_cast<int>(prefix_first_ != 0 ? 1 : 0) << paper_orientation_ << static_cast<long>(asset_index_)
        << pegging_display_ << pegging_units_ << static_cast<int>(relink_ != 0 ? 1 : 0);
    store_string(out, stored_path_);
    out << static_cast<const QORObject*>(&colour_);
}

void DopingSubColumn::set_parent(SubColumn* column) {
    SubColumn::set_parent(column);
    // Binding is for a track without keys, so keys that were read or copied are not joined by a
    // second import.
    if (column != nullptr && column->parent() != nullptr && keys().is_empty()) bind_to_level();
}

KeyCell* DopingSubColumn::new_key_cell(int id) { return new DopingKeyCell(this, -1, id); }

KeyCell* DopingSubColumn::make_key_at(int f) {
    KeyCell* key = new_key();
    auto* p = static_cast<KeyCell*>(keys().find_before(f));
    // The state and the previous key are taken before the insertion, which turns the frame into a
    // key itself.
    const bool inbetween = cell_state_at(f) == kStateInbetween;
    insert_key_cell(key, f);
    if (p != nullptr) key->set_interpolation_mode(p->interpolation_mode());
    // The data is made only once the key is in the track, because it guesses its name from the
    // neighbouring keys and looks the drawing up through the track.
    key->set_data(key->make_data());
    if (inbetween && p != nullptr && p->fairing() != nullptr) {
        // The split point counts from the previous key: a key made at 14 after one at 10 splits
        // the fairing at 4. Both keys then drop their in-between cells, as the span those belonged
        // to is now divided.
        key->set_fairing(p->fairing()->split_at(f - p->frame()));
        p->flush_inbetweens();
        key->flush_inbetweens();
        p->changed();
        key->changed();
    }
    return key;
}

void DopingSubColumn::retime_keys(const IntBuffer& old_frames, const IntBuffer& new_frames) {
    move_keys(old_frames, new_frames);
}

SubColPrefs* DopingSubColumn::make_prefs() const { return new DopingSubColPrefs(*this); }

void DopingSubColumn::apply_prefs(const SubColPrefs& prefs) {
    const auto* p = dynamic_cast<const DopingSubColPrefs*>(&prefs);
    // Preferences of another kind of track are ignored.
    if (p == nullptr) return;
    prefix_first_ = p->prefix_first() ? 1 : 0;
    pegging_units_ = p->pegging_units();
    pegging_display_ = p->pegging_display();
}

// Null without a level, without an asset manager, or when the manager finds nothing for the index,
// so every caller tests the result.
BaseSceneAsset* DopingSubColumn::level_asset() const {
    InkPaintLevel* l = level();
    QORAssetManager* assets = l != nullptr ? l->scene_assets() : nullptr;
    return assets != nullptr ? assets->asset_for(asset_index_, kLevelAssets) : nullptr;
}

void DopingSubColumn::collect_file_names(QORStringList& list, bool) {
    if (BaseSceneAsset* a = level_asset()) list.add(a->file().local_path(), true);
}

void DopingSubColumn::mark_assets_used() {
    if (BaseSceneAsset* a = level_asset()) a->set_in_use(1);
}

InkPaintLevel* DopingSubColumn::level() const { return dynamic_cast<InkPaintLevel*>(showing_node()); }

// A level node alone is not enough: names can be matched only when it has a drawing list.
bool DopingSubColumn::has_level() const {
    InkPaintLevel* l = level();
    return l != nullptr && l->has_drawing_list();
}

QORString DopingSubColumn::level_path() const {
    InkPaintLevel* l = level();
    return l != nullptr ? l->level_path() : QORString("");
}

bool DopingSubColumn::reduced_open() const {
    InkPaintLevel* l = level();
    return l != nullptr && l->reduced_open();
}

// Looks for the level name, a space and the drawing name, for example "A 12", and gives the data
// the id found or -1. The map of positions may be older than the level's list, so a hit counts
// only if the list still holds that name at that position. A failed lookup rebuilds the map and
// tries once more.
void DopingSubColumn::find_drawing(DopingCellData& data) {
    InkPaintLevel* l = level();
    if (l == nullptr || !l->has_drawing_list()) {
        data.set_drawing_id(-1);
        return;
    }
    const QORString key = l->level_name() + " " + data.drawing_name();
    const std::string name(key.text() != nullptr ? key.text() : "");
    const int n = l->drawing_count();
    auto known = [&]() -> int {
        const auto it = drawing_positions_.find(name);
        // The bound is tested before the name is fetched, since the list may have become shorter
        // than the stored position.
        if (it == drawing_positions_.end() || it->second >= n || !(l->drawing_name_at(it->second) == key)) return -1;
        return it->second;
    };
    int at = known();
    if (at < 0) {
        // The first of equal names, as a search from the front finds.
        drawing_positions_.clear();
        // Going backwards lets the lowest position overwrite later ones of the same name.
        for (int i = n - 1; i >= 0; --i) {
            const QORString d = l->drawing_name_at(i);
            drawing_positions_[d.text() != nullptr ? d.text() : ""] = i;
        }
        at = known();
    }
    data.set_drawing_id(at >= 0 ? l->drawing_id_at(at) : -1);
}

// Each label is a finished text of prefix and name, so a change to the prefix or its side must
// rebuild them all.
void DopingSubColumn::refresh_all_text() {
    for (BaseCell* c = keys().head(); c != nullptr; c = c->next())
        if (auto* d = dynamic_cast<DopingCellData*>(c->stored_data())) d->refresh_text();
}

void DopingSubColumn::set_prefix(const QORString& text) {
    prefix_ = text.is_null() ? QORString("") : text;
    refresh_all_text();
}

void DopingSubColumn::set_prefix_first(bool first) {
    prefix_first_ = first ? 1 : 0;
    refresh_all_text();
}

void DopingSubColumn::set_asset_index(int index) {
    asset_index_ = index;
    refresh();
}

void DopingSubColumn::set_colour(const QORColour& c) {
    colour_ = c;
    invalidate_all();
}

// The prefix is set before the import so that the new keys' labels are built with it. Without a
// drawing list nothing is changed.
void DopingSubColumn::bind_to_level() {
    InkPaintLevel* l = level();
    if (l == nullptr || !l->has_drawing_list()) return;
    if (parent() != nullptr) parent()->set_name(level_leaf_name(l->level_path()));
    set_prefix(l->level_name());
    const int n = l->drawing_count();
    if (n > 0) {
        // The first drawing that reports an orientation decides. A level with no drawings leaves
        // the present value as it is, while one whose drawings report nothing ends with
        // kNoOrientation.
        paper_orientation_ = kNoOrientation;
        for (int i = 0; i < n && paper_orientation_ == kNoOrientation; ++i) {
            int o = kNoOrientation;
            if (l->drawing_orientation_at(i, o)) paper_orientation_ = o;
        }
    }
    if (doped_ != 0) import_drawings(LevelDrawingNames(*l));
}

// Works in two passes: the first only computes targets to learn how many frames are needed, the
// second places the keys. Each name goes to its own frame or, if that is not beyond the previous
// target, to the next one. On a sheet of 10 frames "3", "3a" and "12" aim at 3, 4 and 12, so 12
// frames are needed and one drawing lies beyond the end.
void DopingSubColumn::import_drawings(const DrawingNameSource& names) {
    std::vector<ImportItem> items;
    const int count = names.count();
    for (int i = 0; i < count; ++i) {
        const QORString name = name_body(names.name_at(i));
        // A name that could never name a drawing file is not taken in.
        if (!takes_drawing_name(name)) continue;
        const DrawingPlace place = drawing_place(name);
        items.push_back({name, place.frame, place.letter});
    }
    if (items.empty()) return;
    // Names with the same number and letter keep the order of the source, which a plain sort would
    // not promise.
    std::stable_sort(items.begin(), items.end(),
                     [](const ImportItem& a, const ImportItem& b) { return a.order() < b.order(); });
    // Starting at 0 makes 1 the lowest target, even for names with a zero or negative number. The
    // wide type leaves room for the step past the largest int a name can hold.
    long long t = 0;
    long long frames = frame_count();
    int beyond = 0;
    for (const ImportItem& item : items) {
        t = next_target(item.frame, t);
        if (t > frames) ++beyond;
    }
    const long long m = t;
    if (frames < m) {
        InkPaintLevel* l = level();
        const QORString level_name = l != nullptr ? l->level_name() : QORString("");
        const QORMessage count_text = beyond == 1 ? QORMessage("kalinkpaint/OneDrawing")
                                                  : QORMessage("kalinkpaint/ManyDrawings", MessageText(decimal(beyond)));
        const QORMessage title("kalinkpaint/ImportLongLevel");
        ColumnUIServices* services = ColumnUIServices::installed();
        // Lengthening is offered only if the sheet may grow that far and the interface services
        // are installed; otherwise the user is just told what will be left out.
        if (m <= kMaxSheetFrames && services != nullptr) {
            const QORMessage question("kalinkpaint/LevelLengthenIgnore", MessageText(level_name),
                                      MessageText(decimal(m)), count_text);
            if (alert_choice3(question, title, QORMessage("base/Lengthen"), QORMessage("base/Ignore")) == 1) {
                services->lengthen_sheet(*this, static_cast<int>(m));
                // The length is read again so that the second pass uses what the sheet really has
                // now.
                frames = frame_count();
            }
        } else {
            alert2(QORMessage("kalinkpaint/LevelIgnore", MessageText(level_name), count_text), title);
        }
    }
    long long j = 0;
    for (const ImportItem& item : items) {
        j = next_target(item.frame, j);
        while (j <= frames && !can_add_key(static_cast<int>(j))) ++j;
        // Later targets are larger still, so from here on the remaining names are left out too.
        if (j > frames) continue;
        put_named_key(static_cast<int>(j), item.name);
    }
}

// make_key_at has already guessed a name and looked it up, so after the real name is set the
// drawing must be looked up again.
void DopingSubColumn::put_named_key(int frame, const QORString& name) {
    KeyCell* key = make_key_at(frame);
    auto* d = dynamic_cast<DopingCellData*>(key->stored_data());
    if (d == nullptr) return;
    d->set_drawing_name(name);
    d->register_drawing();
}

// Names are compared with the label, prefix included, so a key shown as "A 12" is removed by "A
// 12" and not by "12". remove_key_cell takes the key out of the track, and the key is deleted
// here.
void DopingSubColumn::remove_keys_named(const QORStringList& names) {
    for (int i = 0; i < names.count(); ++i) {
        const QORString name = names.nth(i);
        for (KeyCell* k : list_key_cells()) {
            const CellData* d = k->stored_data();
            if (d != nullptr && d->label() != nullptr && *d->label() == name) delete remove_key_cell(k);
        }
    }
}

// Takes the larger of two estimates: the frame of the last name, moved on past frames that take no
// key, and the number of names added to the last key's frame. Five names ending in "12", with the
// last key at 20, need max(12, 25) = 25 frames. The sum is wide and capped at kMaxSheetFrames
// before it becomes an int.
int DopingSubColumn::frames_needed(const DrawingNameSource& names) {
    const int n = names.count();
    const int frames = frame_count();
    long long f = 0;
    if (n > 0) {
        const DrawingPlace place = drawing_place(name_body(names.name_at(n - 1)));
        f = place.frame;
        while (f >= 1 && f < frames && !can_add_key(static_cast<int>(f))) ++f;
    }
    const long long other = static_cast<long long>(n) + last_key_frame();
    const long long answer = std::max(f, other);
    return static_cast<int>(std::min<long long>(answer, kMaxSheetFrames));
}

int DopingSubColumn::drawing_at(int frame) {
    BaseCell* c = cell_at(frame);
    const auto* d = c != nullptr ? dynamic_cast<DopingCellData*>(c->data()) : nullptr;
    return d != nullptr ? d->drawing_id() : -1;
}

void DopingSubColumn::find_all_drawings() {
    for (BaseCell* c = keys().head(); c != nullptr; c = c->next())
        if (auto* d = dynamic_cast<DopingCellData*>(c->stored_data())) find_drawing(*d);
}

// A null stored path means there is nothing to compare with, so finding the asset is enough.
bool DopingSubColumn::asset_link_intact() const {
    BaseSceneAsset* a = level_asset();
    if (a == nullptr) return false;
    if (stored_path_.is_null()) return true;
    return stored_path_ == a->file().local_path();
}

// Reading the flag clears it, so one copy or load leads to one relink at most.
bool DopingSubColumn::take_relink() {
    const bool r = relink_ != 0;
    relink_ = 0;
    return r;
}

void DopingSubColumn::relink_level() {
    if (InkPaintLevel* l = level()) l->relink_level();
}

bool DopingSubColumn::create_missing_drawings() {
    InkPaintLevel* l = level();
    if (l == nullptr || !l->has_drawing_list()) return false;
    bool created = false;
    for (BaseCell* c = keys().head(); c != nullptr; c = c->next()) {
        auto* d = dynamic_cast<DopingCellData*>(c->stored_data());
        if (d == nullptr) continue;
        // The lookup is repeated because the level's list may have changed since the id was set.
        find_drawing(*d);
        if (d->drawing_id() != -1) continue;
        // Only a name that can be a file of the level folder becomes a drawing.
        if (!takes_drawing_name(d->drawing_name())) continue;
        // The pegging must be read while the id is still -1, when it is kept under the name; after
        // the creation set_pegging writes it to the new drawing.
        const double pegging = d->pegging();
        const QORString key = prefix_ + " " + d->drawing_name();
        const int n = l->drawing_count();
        // Finds the place after the last name that does not sort behind the new one: between "A 1"
        // and "A 3", "A 2" goes in at position 1. This relies on the list being in compare_names
        // order.
        int at = 0;
        while (at < n && ::compare_names(l->drawing_name_at(at), key) <= 0) ++at;
        if (!l->create_drawing(at, key)) continue;
        created = true;
        // The insertion shifts later positions; find_drawing notices that when it checks its map
        // against the list.
        find_drawing(*d);
        d->set_pegging(pegging);
    }
    return created;
}

void DopingSubColumn::flush_drawings() {
    InkPaintLevel* l = level();
    if (l == nullptr || !l->has_drawing_list()) return;
    l->unload_drawings();
    invalidate_all();
}

// The leading colons pick the global function; without them the member would call itself.
int DopingSubColumn::compare_names(const QORString& a, const QORString& b) { return ::compare_names(a, b); }

void DopingSubColumn::set_text_at(const QORString& name, int frame) {
    // A lip-sync key names a drawing that may later be made from it.
    if (!takes_drawing_name(name)) return;
    KeyCell* key = find_key(frame);
    // The key found may be one at another frame, so its own frame is compared before it is reused.
    if (key == nullptr || key->frame() != frame) {
        if (!can_add_key(frame)) return;
        key = make_key_at(frame);
    }
    key->set_interpolation_mode(kKeyHold);
    auto* d = dynamic_cast<DopingCellData*>(key->stored_data());
    if (d == nullptr) return;
    d->set_drawing_name(name);
    d->register_drawing();
}

// Gives the "PhoneMap" attribute of the level folder, or an empty string, never a null one, when
// there is no level path or no such attribute.
QORString DopingSubColumn::text_source() const {
    const QORString path = level_path();
    if (path.is_empty()) return QORString("");
    QORFileReference folder(path, 0, false);
    const QORString map = folder.lookup_attribute("PhoneMap");
    return map.is_null() ? QORString("") : map;
}

// ---- DopingSubColPrefs

DopingSubColPrefs::DopingSubColPrefs(const DopingSubColumn& column)
    : prefix_first_(column.prefix_first() ? 1 : 0),
      pegging_units_(column.pegging_units()),
      pegging_display_(column.pegging_display()) {}

DopingSubColPrefs::DopingSubColPrefs(QORIStream& in) : SubColPrefs(in) {
    if (in.error() != 0) return;
    int flag = 1;
    in >> flag;
    prefix_first_ = flag != 0 ? 1 : 0;
    // Uses the track's own version limit, so the preferences' class version must stay in step with
    // the track's.
    if (in.version() >= kPeggingVersion) in >> pegging_display_ >> pegging_units_;
}

DopingSubColPrefs::~DopingSubColPrefs() = default;

void DopingSubColPrefs::storer(QOROStream& out) const {
    out.note_version(kVersion);
    SubColPrefs::storer(out);
    out << static_cast<int>(prefix_first_ != 0 ? 1 : 0) << pegging_display_ << pegging_units_;
}
