/*
 * Holds visual attributes taken from a palette, with their names and grid positions, turns them
 * into text and back, and pastes them into another palette. Each object fills its own map,
 * template and palette, from a source palette, from text or from one colour. Both paste calls sort
 * the held slots into pairs, incompatible ones and unmatched ones, then share a closing step that
 * asks the user, copies the pairs and makes new slots. Slot numbers here and in the target are
 * unrelated, so a pair carries both. Shared default palette objects are built at the end.
 */
#include "VisAttSelection.h"

#include <cmath>

#include "ByteChain.h"
#include "AlertHandler.h"
#include "ByteReader.h"
#include "QORMessage.h"
#include "ColourCodes.h"
#include "ProgramError.h"
#include "TypeDecTextNoSpc.h"
#include "TypeEncTextNoSpc.h"

namespace {

constexpr const char* kSource = "riredidava\\tpdrawpal\\palette\\src\\VisAttSelection";

class DefaultListener : public PaletteListener {
public:
    bool may_edit(PalPalette*, int) override { return true; }
    void attribute_added(PalPalette*, int, const VisualAttribute&) override {}
};

// The reader runs this on decoded numbers before it builds an attribute, so that no infinity or
// NaN gets into the palette.
bool finite_all(std::initializer_list<float> v) {
    for (float f : v)
        if (!std::isfinite(f)) return false;
    return true;
}

}  // namespace

// palette_ is built on the raw pointers of map_ and template_. Members are initialised in the
// order the class declares them, so those two must be declared before palette_. A source without a
// map gives 10 columns.
VisAttSelection::VisAttSelection(const PalPalette& source, const PalLColSet& indices)
    : map_(std::make_unique<PalArrangeMap>(source.inq_arrange_map() ? source.inq_arrange_map()->inq_columns() : 10)),
      template_(std::make_unique<PalTemplate>()),
      palette_(std::make_unique<PalPalette>(map_.get(), template_.get())) {
    copy_from(source, indices);
}

VisAttSelection::VisAttSelection(ByteReader& bytes)
    : map_(std::make_unique<PalArrangeMap>(10)),
      template_(std::make_unique<PalTemplate>()),
      palette_(std::make_unique<PalPalette>(map_.get(), template_.get())) {
    read(bytes);
}

VisAttSelection::VisAttSelection(const ByteBuffer& bytes)
    : map_(std::make_unique<PalArrangeMap>(10)),
      template_(std::make_unique<PalTemplate>()),
      palette_(std::make_unique<PalPalette>(map_.get(), template_.get())) {
    ByteReader reader(bytes.data(), bytes.size());
    read(reader);
}

// Makes a selection of one attribute in slot 0. The attribute goes in last, after its template and
// map entries, as it does in copy_from and read.
VisAttSelection::VisAttSelection(const QORColour& c)
    : map_(std::make_unique<PalArrangeMap>(10)),
      template_(std::make_unique<PalTemplate>()),
      palette_(std::make_unique<PalPalette>(map_.get(), template_.get())) {
    template_->put_info(0, PalLColInfo("", VisAttAbility(true, true)));
    map_->put_position(0, IntVector2(0, 0));
    palette_->add_attribute_raw(0, VisualAttribute(c));
}

VisAttSelection::~VisAttSelection() = default;

// Slots keep the numbers they have in the source. A slot that the source map does not place brings
// no attribute along, even though its template entry is copied.
void VisAttSelection::copy_from(const PalPalette& source, const PalLColSet& indices) {
    for (PalLColSetIterator it(indices); it.valid(); it.next()) {
        const int i = it.index();
        if (source.inq_template()) template_->put_info(i, source.inq_template()->inq_info(i));
        const PalArrangeMap* m = source.inq_arrange_map();
        if (m && m->is_placed(i)) {
            map_->put_position(i, m->inq_position(i));
            palette_->add_attribute_raw(i, source.inq_attribute(i));
        }
    }
}

// The text starts with a 0 and the count. Each record then holds x, y, the length of the name, the
// name, one separator, the ability code, the kind and its numbers: four for kind 0 (red, green,
// blue, alpha), one for kind 1 (blend value), six for kind 2 (colour, width, sharpness). Any
// change here needs the same change in write. Records read before a bad one are kept.
void VisAttSelection::read(ByteReader& bytes) {
    TypeDecTextSpaced in(&bytes);
    int zero = 0;
    int n = 0;
    in >> zero >> n;
    if (in.error() != 0) return;
    int attempted = 0;
    // ok drops to false at the start of a record and is true again only at its end, so each break
    // below leads to the message after the loop.
    bool ok = true;
    while (ok && attempted < n && in.error() == 0) {
        ++attempted;
        ok = false;
        int x = 0, y = 0, length = 0;
        in >> x >> y >> length;
        // The name must fit in what is left; the own template holds at most 256 slots.
        if (in.error() != 0 || length < 0 || length > bytes.available() + in.lookahead_count()) break;
        QORString name("");
        std::string chars;
        chars.reserve(static_cast<size_t>(length));
        // The length ends the name, not a delimiter, so a name may contain spaces.
        for (int i = 0; i < length; ++i) {
            char c = 0;
            in.get(c);
            chars.push_back(c);
        }
        name = QORString(chars.c_str(), length);
        char separator = 0;
        in.get(separator);
        int code = 0;
        in >> code;
        // Two flags are packed in code: 2 stands for the first ability flag and 1 for the second,
        // so 3 sets both and 0 neither.
        const bool valid = x >= 0 && y >= 0 && code >= 0 && code <= 3;
        if (!valid || in.error() != 0) break;
        // The text holds no slot numbers, so slots are numbered afresh. A negative result means
        // that no slot is left.
        const int d = template_->inq_free_slot();
        if (d < 0) break;
        int kind = 0;
        in >> kind;
        if (in.error() != 0) break;
        VisualAttribute a;
        if (kind == 0 || kind == 2) {
            float r = 0, g = 0, b = 0, al = 0;
            in >> r >> g >> b >> al;
            if (kind == 0) {
                if (in.error() != 0 || !finite_all({r, g, b, al})) break;
                a = VisualAttribute(QORColour(r, g, b, al, false));
            } else {
                float w = 0, s = 0;
                in >> w >> s;
                if (in.error() != 0 || !finite_all({r, g, b, al, w, s})) break;
                a = VisualAttribute(QORColour(r, g, b, al, false), w, s);
            }
        } else if (kind == 1) {
            float v = 0;
            in >> v;
            if (in.error() != 0 || !finite_all({v})) break;
            a = VisualAttribute(v);
        } else {
            break;
        }
        // The map is widened before the position goes in: with 10 columns, x = 12 makes it 13.
        if (x >= map_->inq_columns()) map_->put_columns(x + 1);
        map_->put_position(d, IntVector2(x, y));
        template_->put_info(d, PalLColInfo(name, VisAttAbility(code > 1, (code & 1) != 0)));
        palette_->add_attribute_raw(d, a);
        ok = true;
    }
    // A count of 0 gets here with ok still true and attempted equal to n, so an empty selection is
    // no error. A negative count skips the loop but fails this test.
    if (ok && attempted == n) return;
    if (palette_->inq_count() == 0)
        program_error_stream(kSource, __LINE__) << "No attributes available.\n";
    else
        program_error_stream(kSource, __LINE__)
            << "Construction incomplete only " << attempted << " attributes available.\n";
}

bool VisAttSelection::write(ByteSink& sink) const {
    TypeEncTextSpaced out(&sink);
    const PalLColSet used = palette_->inq_used_indices();
    out << 0 << palette_->inq_count();
    for (PalLColSetIterator it(used); it.valid(); it.next()) {
        const int i = it.index();
        const IntVector2 p = map_->inq_position(i);
        const PalLColInfo& info = template_->inq_info(i);
        out << p.x << p.y << info.name().length();
        for (const char* c = info.name().c_str(); *c; ++c) out.put(*c);
        // read takes exactly one character between the name and the ability code.
        out.put(' ');
        const VisualAttribute a = palette_->inq_attribute(i);
        out << info.ability().code() << a.inq_kind();
        const VisAttData& data = a.data();
        // The numbers written must agree with the kind just sent. read decides from the kind alone
        // how many to take, and one too many or too few would shift the fields after it.
        if (const VisAttBlendData* b = data.inq_blend_data()) {
            out << b->value();
        } else {
            const QORColour c = data.inq_colour();
            out << c.red() << c.green() << c.blue() << c.alpha();
            if (const VisAttThickData* t = data.inq_thick_data()) out << t->width() << t->sharpness();
        }
    }
    // Flushed before the test, so that a failure on the last bytes counts too.
    out.flush();
    return out.error() == 0 && sink.error() == 0;
}

// Writes into a chain of blocks, as the size is not known beforehand, then copies the chain into
// one buffer of exactly that size. Null is returned if writing, resizing or reading back falls
// short, so the caller never gets half a selection.
std::unique_ptr<ByteBuffer> VisAttSelection::to_bytes() const {
    ChainWriter writer(8192, 32768);
    const bool ok = write(writer);
    writer.close();
    if (!ok) return nullptr;
    const int size = writer.size();
    auto bytes = std::make_unique<ByteBuffer>();
    if (!bytes->resize(size)) return nullptr;
    ChainReader reader(writer.first_block(), false);
    if (reader.read(bytes->chars(), size) != size) return nullptr;
    return bytes;
}

// True when the ability of target slot d exceeds that of held attribute s. The paste calls then
// put s in g instead of copying it.
bool VisAttSelection::is_incompatible(const PalTemplate& t, int d, int s) const {
    return t.inq_info(d).ability().exceeds(palette_->inq_attribute(s).inq_ability());
}

// False means that the slot already had an equal attribute and was left alone. Callers use this to
// keep such slots out of the changed set.
bool VisAttSelection::copy_attribute(PalPalette& target, int d, int s) const {
    const VisualAttribute carried = palette_->inq_attribute(s);
    if (target.inq_attribute(d).same_as(carried)) return false;
    target.set_attribute(d, carried);
    return true;
}

namespace {

// finish_paste reads the answer: -1 cancels the paste, 1 makes new slots, anything else leaves the
// listed slots out.
int ask(const char* key, const PalLColSet& set, const PalTemplate& t, const char* title) {
    return alert5(QORMessage(key, slot_names_message(set, t)), QORMessage(title), QORMessage("drawpal/CreateNew"),
                  QORMessage("drawpal/Discard"), QORMessage("base/Cancel"));
}

void add_targets(const PalLColSet& m, PalLColSet& changed) {
    for (PalLColSetIterator it(m); it.valid(); it.next()) changed.add(it.index());
}

PalLColSet named(const PalLColSet& among, const PalTemplate* t, const QORString& name) {
    PalLColSet out;
    if (!t) return out;
    for (PalLColSetIterator it(among); it.valid(); it.next())
        if (t->inq_info(it.index()).name() == name) out.add(it.index());
    // Kept in the order of the set searched.
    PalLColSet ordered;
    for (PalLColSetIterator it(out); it.valid(); it.next()) ordered.add(it.index());
    return ordered;
}

}  // namespace

// Pairs slots by their layout. delta is the distance between the two top left corners: held slots
// at (2, 3) and (3, 3) against targets with corner (5, 1) give delta (-3, 2), so the one at (3, 3)
// looks for a target at (6, 1). Pairs go into m under the target slot, with the held slot as the
// value.
void VisAttSelection::match_by_position(PalPalette& target, const PalLColSet& sd, const PalLColSet& ss,
                                        PalLColSet& g, PalLColSet& un, PalLColSet& m) const {
    const PalArrangeMap* tm = target.inq_arrange_map();
    const PalTemplate* tt = target.inq_template();
    if (!tm || !tt) {
        un.add_all(ss);
        return;
    }
    const IntVector2 delta = map_->inq_top_left(ss) - tm->inq_top_left(sd);
    for (PalLColSetIterator it(ss); it.valid(); it.next()) {
        const int s = it.index();
        const IntVector2 want = map_->inq_position(s) - delta;
        int found = -1;
        for (PalLColSetIterator jt(sd); jt.valid(); jt.next()) {
            if (same_cell(tm->inq_position(jt.index()), want)) {
                found = jt.index();
                break;
            }
        }
        // The order of the tests matters: a locked target slot that is also incompatible counts as
        // incompatible. A slot whose target is compatible but locked ends up in no set, so it is
        // neither copied nor offered as a new slot.
        if (found < 0)
            un.add(s);
        else if (is_incompatible(*tt, found, s))
            g.add(s);
        else if (target.may_edit(found))
            m.set_value(found, static_cast<double>(s));
    }
}

// Settles one name at a time. One slot on each side makes a pair wherever the two lie, several on
// a side are matched by position, and a name without a candidate ends up unmatched.
bool VisAttSelection::paste_by_name(PalPalette& target, const PalLColSet& candidates, PalLColSet& created,
                                    PalLColSet& changed, bool allow_create, bool quiet) {
    PalTemplate* tt = target.inq_template();
    if (!tt) return false;
    PalLColSet u = palette_->inq_used_indices();
    PalLColSet g, un, m;
    // One held attribute and one candidate are paired without comparing names. The copy is made
    // here and m stays empty, so finish_paste has at most an incompatible slot to ask about.
    if (u.count_entries() == 1 && candidates.count_entries() == 1) {
        const int s = u.first();
        const int d = candidates.first();
        if (is_incompatible(*tt, d, s))
            g.add(s);
        else if (copy_attribute(target, d, s))
            changed.add(d);
    } else {
        while (!u.is_empty()) {
            const int s = u.first();
            const QORString name = template_->inq_info(s).name();
            const PalLColSet sd = named(candidates, tt, name);
            const PalLColSet ss = named(u, template_.get(), name);
            if (sd.count_entries() == 1 && ss.count_entries() == 1) {
                const int d = sd.first();
                if (is_incompatible(*tt, d, s))
                    g.add(s);
                else if (target.may_edit(d))
                    m.set_value(d, static_cast<double>(s));
            } else if (sd.count_entries() > 1 || ss.count_entries() > 1) {
                match_by_position(target, sd, ss, g, un, m);
            } else {
                un.add(s);
            }
            // The whole group of this name is settled. Removing s itself as well makes sure that u
            // shrinks on each round and the loop ends.
            u.remove_all_in(ss);
            u.remove(s);
        }
    }
    return finish_paste(target, m, g, un, created, changed, allow_create, quiet, nullptr);
}

// Pairs by cell alone, whatever the names: a held slot at (1, 0) with offset (3, 2) goes onto the
// target slot at (4, 2). The offset is passed on so that slots made for empty cells get the same
// shift.
bool VisAttSelection::paste_at(PalPalette& target, PalLColSet& created, PalLColSet& changed,
                               const IntVector2& offset, bool allow_create, bool quiet) {
    PalTemplate* tt = target.inq_template();
    const PalArrangeMap* tm = target.inq_arrange_map();
    if (!tt || !tm) return false;
    PalLColSet g, un, m;
    const PalLColSet used = palette_->inq_used_indices();
    for (PalLColSetIterator it(used); it.valid(); it.next()) {
        const int s = it.index();
        const int d = tm->inq_index_at(map_->inq_position(s) + offset);
        if (d < 0)
            un.add(s);
        else if (is_incompatible(*tt, d, s))
            g.add(s);
        else if (target.may_edit(d))
            m.set_value(d, static_cast<double>(s));
    }
    return finish_paste(target, m, g, un, created, changed, allow_create, quiet, &offset);
}

// Both questions come before the pairs are copied, so a cancel leaves those targets as they were.
// drop_offset comes from paste_at and fixes where unmatched slots go; paste_by_name passes null,
// and the place is worked out from the pairs.
bool VisAttSelection::finish_paste(PalPalette& target, PalLColSet& m, PalLColSet& g, PalLColSet& un,
                                   PalLColSet& created, PalLColSet& changed, bool allow_create, bool quiet,
                                   const IntVector2* drop_offset) {
    int rc = 0;
    // quiet answers only this question, with 1 for new slots. The one about g is asked in any
    // case.
    if (!un.is_empty()) rc = quiet ? 1 : ask("drawpal/Unmatched", un, *template_, "drawpal/PartialMatch");
    if (rc == -1) {
        add_targets(m, changed);
        return false;
    }
    int rc2 = 0;
    if (!g.is_empty()) rc2 = ask("drawpal/Missing", g, *template_, "base/Alert");
    if (rc2 == -1) {
        add_targets(m, changed);
        return false;
    }
    // A copy lists a set reversed: copied twice it keeps the order.
    const PalLColSet reversed(m);
    // m0 keeps all the pairs, also those the loop drops from m as already equal, because
    // create_unmatched needs them to find the shift. The loop walks a separate set, since it
    // removes entries from m.
    const PalLColSet m0(reversed);
    const PalLColSet pairs(reversed);
    for (PalLColSetIterator it(pairs); it.valid(); it.next())
        if (!copy_attribute(target, it.index(), it.int_value())) m.remove(it.index());
    // An answer of 1 has an effect only if the caller allows new slots and the target template may
    // be edited. Otherwise the pairs alone are pasted, and the result is still true.
    if (allow_create && target.inq_template() && target.inq_template()->may_edit()) {
        if (rc == 1) {
            if (drop_offset)
                create_at(target, un, created, *drop_offset);
            else
                create_unmatched(m0, target, un, created);
        }
        if (rc2 == 1) create_below(target, g, created);
    }
    add_targets(m, changed);
    return true;
}

// If all pairs show the same shift from held cell to target cell, the unmatched slots take it too:
// (0, 0) to (4, 2) and (1, 0) to (5, 2) give (4, 2), so a held (2, 0) goes to (6, 2). With no
// pairs, differing shifts or one wanted cell taken, the whole group goes below instead.
void VisAttSelection::create_unmatched(const PalLColSet& m0, PalPalette& target, const PalLColSet& un,
                                       PalLColSet& created) {
    if (un.is_empty()) return;
    const PalArrangeMap* tm = target.inq_arrange_map();
    if (!tm) return;
    bool same_shape = false;
    IntVector2 delta(0, 0);
    if (!m0.is_empty()) {
        const int d0 = m0.first();
        delta = tm->inq_position(d0) - map_->inq_position(static_cast<int>(m0.inq_value(d0)));
        same_shape = true;
        for (PalLColSetIterator it(m0); it.valid(); it.next()) {
            const IntVector2 diff = tm->inq_position(it.index()) - map_->inq_position(it.int_value());
            if (!same_cell(diff, delta)) same_shape = false;
        }
    }
    if (same_shape) {
        for (PalLColSetIterator it(un); it.valid(); it.next())
            if (tm->inq_index_at(map_->inq_position(it.index()) + delta) >= 0) same_shape = false;
    }
    if (same_shape)
        create_at(target, un, created, delta);
    else
        create_below(target, un, created);
}

// Changes rows only; columns stay. With the next position at (3, 2) and the block's corner at (1,
// 5), the corner lies left of it, so dy = 2 - 5 + 1 = -2 and the block starts on row 3, one below.
// A corner at (4, 5) gives dy = -3 and starts on row 2 itself.
void VisAttSelection::create_below(PalPalette& target, const PalLColSet& s, PalLColSet& created) {
    if (s.is_empty() || !target.inq_arrange_map()) return;
    const IntVector2 next = target.inq_arrange_map()->inq_next_position();
    const IntVector2 top = map_->inq_top_left(s);
    const int dy = top.x < next.x ? next.y - top.y + 1 : next.y - top.y;
    create_at(target, s, created, IntVector2(0, dy));
}

void VisAttSelection::create_at(PalPalette& target, const PalLColSet& s, PalLColSet& created,
                                const IntVector2& offset) {
    PalTemplate* tt = target.inq_template();
    PalArrangeMap* tm = target.inq_arrange_map();
    // A new slot needs the template's recorder; without one nothing is made, so
    // that no position or attribute is left without its slot.
    if (s.is_empty() || !tt || !tm || !tt->recorder()) return;
    IntRect r = map_->inq_bounds(s);
    r.translate(offset);
    // q starts at zero and is added to each position after make_room has had it, so an adjustment
    // made there moves the whole block alike.
    IntVector2 q(0, 0);
    tm->make_room(r, q);
    for (PalLColSetIterator it(s); it.valid(); it.next()) {
        const int f = tt->inq_free_slot();
        // Slots made before the template ran full stay, and are already listed in created.
        if (f < 0) {
            alert(QORMessage("drawpal/MaxAttributes"));
            return;
        }
        tt->add_info(f, template_->inq_info(it.index()));
        if (!tt->has_slot(f)) return;
        tm->set_position(f, map_->inq_position(it.index()) + q + offset);
        target.add_attribute(f, palette_->inq_attribute(it.index()));
        created.add(f);
    }
}

// The same sum as in paste_at, so these are the cells that a drop with this offset would aim at.
std::vector<IntVector2> VisAttSelection::inq_positions(const IntVector2& offset) const {
    std::vector<IntVector2> out;
    const PalLColSet used = palette_->inq_used_indices();
    for (PalLColSetIterator it(used); it.valid(); it.next()) out.push_back(map_->inq_position(it.index()) + offset);
    return out;
}

QORString VisAttSelection::inq_names() const { return slot_names_text(palette_->inq_used_indices(), *template_); }

IntRect VisAttSelection::inq_bounds() const {
    if (!palette_) return IntRect();
    return map_->inq_bounds(palette_->inq_used_indices());
}

// Made on the first call and never deleted, so the pointer stays good until the program ends. Slot
// 255 is the one default_palette fills; the two numbers must agree.
PalArrangeMap* default_arrange_map() {
    static PalArrangeMap* m = [] {
        auto* map = new PalArrangeMap(1, nullptr);
        map->put_position(255, IntVector2(0, 0));
        return map;
    }();
    return m;
}

PaletteListener* default_palette_listener() {
    static DefaultListener l;
    return &l;
}

// Only the cm of the first call is used. Later calls return the same palette whatever they pass.
PalPalette* default_palette(ChangeManager* cm) {
    static PalPalette* p = [cm] {
        auto* pal = new PalPalette(default_arrange_map(), default_ink_template(cm), cm, default_palette_listener());
        pal->rename("[Default Palette]");
        pal->set_editable(false);
        pal->add_attribute_raw(255, VisualAttribute(QORColour(0.0, 0.0, 0.0, 1.0, false)));
        return pal;
    }();
    return p;
}
