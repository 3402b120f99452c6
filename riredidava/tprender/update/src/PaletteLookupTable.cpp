/*
 * Turns colour codes into visual attributes through 256 slots, each holding a list of palettes,
 * with overrides that take precedence over them. The high byte of a code picks the slot, which is
 * the model's number, and the low byte picks the entry within its palettes. The lookups by code go
 * through resolve(), and those by model first build a code with code_of(). Changes are stamped
 * from a running counter, which changed_colours() compares with the caller's last stamp.
 * PaletteLookupSet holds several such tables by position and deletes those it owns.
 */
#include "PaletteLookupTable.h"

#include <algorithm>

namespace {
// Allocated once and not freed, so the reference stays good even while other statics are being
// destroyed.
const VisualAttribute& default_attribute() {
    static const VisualAttribute* a = new VisualAttribute();
    return *a;
}
const VisualAttribute& clear_attribute() {
    static const VisualAttribute* a = new VisualAttribute(QORColour(0.0, 0.0, 0.0, 0.0, false));
    return *a;
}
std::unique_ptr<VisualAttribute> copy_of(const VisualAttribute* a) {
    return a ? std::make_unique<VisualAttribute>(*a) : nullptr;
}
// Walks a slot list front to back.
template <class F>
void each(const PalPaletteCPtrEDList& l, F f) {
    for (const auto* n = l.first(); n; n = l.next_of(n)) f(n->value);
}
}  // namespace

PaletteLookupTable::PaletteLookupTable(PalTemplateTable* models, bool owns_models)
    : models_(models), owns_models_(owns_models) {}

// The copy uses the same model table without owning it, so the source's model table must outlive
// the copy's use of it.
PaletteLookupTable::PaletteLookupTable(const PaletteLookupTable& other)
    : models_(other.models_),
      owns_models_(false),
      reg_over_under_(copy_of(other.reg_over_under_.get())),
      reg_off_(copy_of(other.reg_off_.get())),
      all_codes_(copy_of(other.all_codes_.get())) {
    for (int i = 0; i < 256; ++i)
        if (other.lists_[i]) lists_[i] = std::make_unique<PalPaletteCPtrEDList>(*other.lists_[i]);
}

// Each palette is filed again under its own template's number, and adding at the back keeps the
// order within a slot. Overrides are not taken over. With copy_palettes the new palettes belong to
// this table and clear() deletes them; otherwise both tables point to the same ones.
PaletteLookupTable::PaletteLookupTable(const PaletteLookupTable& source, bool copy_palettes)
    : models_(source.models_), owns_models_(false), owns_palettes_(copy_palettes) {
    for (int i = 0; i < 256; ++i) {
        if (!source.lists_[i]) continue;
        each(*source.lists_[i], [&](PalPalette* p) { add_palette(copy_palettes ? new PalPalette(*p, true) : p, false); });
    }
}

// Renumbers the slots for another model table: a model numbered 5 in the source and 2 in models
// has its list moved from slot 5 to slot 2. Lists of models that the new table lacks are left out.
PaletteLookupTable::PaletteLookupTable(const PaletteLookupTable& source, PalTemplateTable* models, bool owns_models)
    : models_(models),
      owns_models_(owns_models),
      reg_over_under_(copy_of(source.reg_over_under_.get())),
      reg_off_(copy_of(source.reg_off_.get())),
      all_codes_(copy_of(source.all_codes_.get())),
      counter_(source.counter_),
      reg_over_under_stamp_(source.reg_over_under_stamp_) {
    if (!models_) return;
    for (PalTemplateTableIterator it(*models_); it.valid(); it.next()) {
        if (!source.models_) break;
        const int old_number = source.models_->index_of(it.current());
        if (old_number < 0 || !source.lists_[old_number]) continue;
        lists_[it.number()] = std::make_unique<PalPaletteCPtrEDList>(*source.lists_[old_number]);
        // The stamp moves with its list, and since counter_ was taken over as well, a stamp the
        // caller got from the source can still be compared.
        stamps_[it.number()] = source.stamps_[old_number];
    }
}

PaletteLookupTable::~PaletteLookupTable() { clear(); }

// Palettes are deleted before the models because they refer to templates. When the table owns its
// palettes, each may stand in the lists only once, or it would be deleted twice. Everything is
// reset afterwards, so the destructor can safely run this again.
void PaletteLookupTable::clear() {
    for (auto& list : lists_) {
        if (list && owns_palettes_) each(*list, [](PalPalette* p) { delete p; });
        list.reset();
    }
    if (owns_models_) delete models_;
    models_ = nullptr;
    owns_models_ = false;
    reg_over_under_.reset();
    reg_off_.reset();
    all_codes_.reset();
}

void PaletteLookupTable::add_palette_front(int slot, PalPalette* p) {
    auto& list = lists_[slot & 0xff];
    if (!list) list = std::make_unique<PalPaletteCPtrEDList>();
    // Only the front is compared, so a palette already further back is put in a second time and
    // now wins the lookup. A repeat at the front changes nothing and takes no stamp.
    if (!list->is_empty() && list->front() == p) return;
    list->push_front(p);
    stamp(slot);
}

void PaletteLookupTable::add_palette_back(int slot, PalPalette* p) {
    auto& list = lists_[slot & 0xff];
    if (!list) list = std::make_unique<PalPaletteCPtrEDList>();
    if (!list->is_empty() && list->back() == p) return;
    list->append(p);
    stamp(slot);
}

void PaletteLookupTable::set_only_palette(int slot, PalPalette* p) {
    auto& list = lists_[slot & 0xff];
    if (list && list->count() == 1 && list->front() == p) return;
    if (p) {
        list = std::make_unique<PalPaletteCPtrEDList>();
        list->append(p);
    } else {
        // A null palette removes the list itself, since resolve() and the other readers take a
        // missing list to mean an empty slot.
        list.reset();
    }
    stamp(slot);
}

int PaletteLookupTable::slot_of(const PalPalette* p) const {
    // Without models everything lands in slot 255, the number ModelDrawingTable also treats as no
    // model.
    return models_ ? models_->model_number(p->inq_template()) : 255;
}

void PaletteLookupTable::add_palette(PalPalette* p, bool front) {
    if (!p) return;
    if (front)
        add_palette_front(slot_of(p), p);
    else
        add_palette_back(slot_of(p), p);
}

void PaletteLookupTable::set_palette(PalPalette* p) {
    if (p) set_only_palette(slot_of(p), p);
}

// Overrides are tried first, then the palettes. The result points into this table or one of its
// palettes, so it must not be kept across a change to them. Null with reg_off_clear set asks the
// caller for the clear attribute, and null without it for the default one.
const VisualAttribute* PaletteLookupTable::resolve(int code, bool* reg_off_clear) const {
    *reg_off_clear = false;
    if (reg_over_under_ && (code == SysRegOver || code == SysRegUnder)) return reg_over_under_.get();
    if (code == SysRegOff) {
        if (reg_off_) return reg_off_.get();
        *reg_off_clear = true;
        return nullptr;
    }
    // Code 0 is exempt from the general override, and SysRegOff never gets this far. SysRegOver
    // and SysRegUnder do when they have no override of their own.
    if (all_codes_ && code != 0) return all_codes_.get();
    // Code 0x0203, for example, looks for entry 3 in slot 2.
    int m = (code >> 8) & 0xff;
    // The default ink belongs to no fixed model: it takes the first slot from 1 to 254 that has a
    // list, or 1 if none has. Its low byte still picks the entry.
    if (code == DefaultInk) {
        m = 1;
        for (int i = 1; i < 255; ++i) {
            if (lists_[i]) {
                m = i;
                break;
            }
        }
    }
    const auto& list = lists_[m];
    if (!list) return nullptr;
    const int slot = code & 0xff;
    // The first palette that has the entry wins, so palettes further back only fill in what the
    // earlier ones lack.
    for (const auto* n = list->first(); n; n = list->next_of(n))
        if (const VisualAttribute* a = n->value->find_attribute(slot)) return a;
    return nullptr;
}

VisualAttribute PaletteLookupTable::attribute_of(int code) const {
    bool clear = false;
    const VisualAttribute* a = resolve(code, &clear);
    if (a) return *a;
    return clear ? clear_attribute() : default_attribute();
}

QORColour PaletteLookupTable::colour_of(int code) const {
    bool clear = false;
    const VisualAttribute* a = resolve(code, &clear);
    if (a) return a->inq_colour();
    return clear ? clear_attribute().inq_colour() : default_attribute().inq_colour();
}

int PaletteLookupTable::code_of(const PalTemplate* model, int slot) const {
    if (!models_) return -1;
    // Model 3 with slot 0x105 gives 0x305, as the mask keeps a large slot from spilling into the
    // model's byte. The result is never negative for a valid number, which leaves -1 free to mean
    // no models.
    return (models_->model_number(model) << 8) | (slot & 0xff);
}

VisualAttribute PaletteLookupTable::attribute_of(const PalTemplate* model, int slot) const {
    const int c = code_of(model, slot);
    return c < 0 ? default_attribute() : attribute_of(c);
}

QORColour PaletteLookupTable::colour_of(const PalTemplate* model, int slot) const {
    const int c = code_of(model, slot);
    return c < 0 ? default_attribute().inq_colour() : colour_of(c);
}

PalPalette* PaletteLookupTable::primary_palette(int slot) const {
    const auto& list = lists_[slot & 0xff];
    // A list gets a palette as soon as it is created, so front() has something to return.
    return list ? list->front() : nullptr;
}

PalPalette* PaletteLookupTable::palette_of(const PalTemplate* model, int slot) const {
    const int c = code_of(model, slot);
    // The shift drops the slot again, so every slot of a model gives the same palette.
    return c < 0 ? nullptr : primary_palette(c >> 8);
}

// Two clocks are at work: mark and new_mark are handed to the palettes for their own changes,
// while stamp is compared with this table's counter. A null stamp counts as 0. The caller owns the
// returned set.
ColourIndexSet* PaletteLookupTable::changed_colours(unsigned mark, unsigned* new_mark, int* stamp,
                                                    bool* changed) const {
    auto* codes = new ColourIndexSet();
    const int since = stamp ? *stamp : 0;
    bool any = false;
    for (int slot = 0; slot < 256; ++slot) {
        if (!lists_[slot]) continue;
        each(*lists_[slot], [&](PalPalette* p) {
            auto* set = new PalLColSet();
            bool all = false;
            p->changes_since(mark, new_mark, *set, &all);
            codes->add_set(set, slot);
            any = any || all;
        });
        // A slot stamped 5 counts as changed when the caller last saw 4, even if no palette in it
        // reports a change.
        any = any || stamps_[slot] > since;
    }
    if (reg_over_under_ && reg_over_under_stamp_ > since) {
        // Negative values are raised to 0 before they go into the set.
        const double v = std::max(0.0, reg_over_under_->inq_value());
        codes->add(SysRegOver, v);
        codes->add(SysRegUnder, v);
    }
    if (reg_off_ && stamps_[255] > since) codes->add(SysRegOff, std::max(0.0, reg_off_->inq_value()));
    // The flag is only ever raised, so a caller can gather it over several tables but must set it
    // to false first.
    if (changed) *changed = *changed || any;
    if (stamp) *stamp = counter_;
    return codes;
}

bool PaletteLookupTable::all_plain_colours(const ColourIndexSet& codes) const {
    for (ColourIndexSetIterator it(codes); it.valid(); it.next()) {
        bool clear = false;
        const VisualAttribute* a = resolve(it.inq_code(), &clear);
        // Codes that resolve to nothing count as plain, and so does an empty set.
        if (a && a->inq_kind() != 0) return false;
    }
    return true;
}

// The attribute is copied, so the caller keeps its own; null removes the override.
void PaletteLookupTable::set_reg_over_under_override(const VisualAttribute* a) {
    reg_over_under_ = copy_of(a);
    reg_over_under_stamp_ = ++counter_;
}

void PaletteLookupTable::set_reg_off_override(const VisualAttribute* a) {
    reg_off_ = copy_of(a);
    // The reg-off override has no stamp of its own and shares that of slot 255, where
    // changed_colours() looks for it.
    stamps_[255] = ++counter_;
}

void PaletteLookupTable::set_all_codes_override(const VisualAttribute* a) { all_codes_ = copy_of(a); }

// A negative n gives an empty set. set() ignores a position outside the range, and the table then
// stays with the caller even if owned is true.
PaletteLookupSet::PaletteLookupSet(int n, PaletteLookupTable* table, int position, bool owned)
    : tables_(static_cast<size_t>(std::max(n, 0)), nullptr), owned_(static_cast<size_t>(std::max(n, 0)), 0) {
    set(position, table, owned);
}

PaletteLookupSet::PaletteLookupSet(PaletteLookupTable* table, bool owned) {
    if (table) {
        tables_.push_back(table);
        owned_.push_back(owned ? 1 : 0);
    }
}

PaletteLookupSet::~PaletteLookupSet() {
    for (size_t i = 0; i < tables_.size(); ++i)
        if (owned_[i]) delete tables_[i];
}

PaletteLookupTable* PaletteLookupSet::get(int i) const { return i >= 0 && i < count() ? tables_[i] : nullptr; }

PaletteLookupTable* PaletteLookupSet::first(int* position) const {
    for (int i = 0; i < count(); ++i) {
        if (tables_[i]) {
            // The position is one past the index found, so a table at index 0 gives 1 and a caller
            // can go on from there. A hit at the last index gives count(), just as no hit does;
            // only the returned pointer tells them apart.
            if (position) *position = i + 1;
            return tables_[i];
        }
    }
    if (position) *position = count();
    return nullptr;
}

void PaletteLookupSet::set(int position, PaletteLookupTable* table, bool owned) {
    if (position < 0 || position >= count()) return;
    tables_[position] = table;
    owned_[position] = owned ? 1 : 0;
}
