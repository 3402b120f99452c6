/*
 * Keeps the links between numbered inputs in the key cells of a column, with a type and a
 * composite flag for each input, and makes edits to them undoable. An undoable edit works on a
 * copy, wraps the old and new state in a Change and hands it to run, which toggles it and files it
 * on the column; a separate commit_track_changes closes the group. The changes act through
 * set_links, set_arrays, set_modified and the raw setters, which do no undo work of their own.
 * Reading a frame goes from cell_at to links_of, which falls back to default_links_ where the cell
 * has no links to give.
 */
#include "RegColumn.h"

#include <atomic>
#include <typeinfo>

#include "Change.h"
#include "ElementTraits.h"
#include "QORClass.h"
#include "QORColour.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "SheetChanges.h"
#include "SheetEdits.h"

QOR_DEFINE_CLASS(RegCellData, "CellData", -1)
QOR_DEFINE_CLASS(RegKeyCell, "KeyCell", -1)
QOR_DEFINE_CLASS(RegSubColumn, "SubColumn", RegSubColumn::kVersion)

namespace {

// More inputs than this is a damaged file.
constexpr int kMaxInputs = 1 << 16;

// Holds full copies of both link sets, so neither direction depends on what the cell holds at the
// time. Going through set_links means the key's length and the column are brought up to date on
// undo as well. The data is not owned and must outlive the change.
class LinksChange : public Change {
public:
    LinksChange(RegCellData* data, const ReggingLinks& before, const ReggingLinks& after)
        : Change(false), data_(data), before_(before), after_(after) {}
    void apply() override { data_->set_links(after_); }
    void revert() override { data_->set_links(before_); }

private:
    RegCellData* data_;
    ReggingLinks before_, after_;
};

// Undo sets the opposite of state_, which is right only if the flag really flipped; mark_modified
// makes sure of that before it creates one.
class MarkChange : public Change {
public:
    MarkChange(RegSubColumn* track, bool state) : Change(false), track_(track), state_(state) {}
    void apply() override { track_->set_modified(state_); }
    void revert() override { track_->set_modified(!state_); }

private:
    RegSubColumn* track_;
    bool state_;
};

// Types and flags travel in one change because they are parallel arrays and must be replaced
// together.
class ArraysChange : public Change {
public:
    ArraysChange(RegSubColumn* track, std::vector<int> old_types, std::vector<bool> old_flags,
                 std::vector<int> new_types, std::vector<bool> new_flags)
        : Change(false), track_(track), old_types_(std::move(old_types)), old_flags_(std::move(old_flags)),
          new_types_(std::move(new_types)), new_flags_(std::move(new_flags)) {}
    void apply() override { track_->set_arrays(new_types_, new_flags_); }
    void revert() override { track_->set_arrays(old_types_, old_flags_); }

private:
    RegSubColumn* track_;
    std::vector<int> old_types_;
    std::vector<bool> old_flags_;
    std::vector<int> new_types_;
    std::vector<bool> new_flags_;
};

// Serves both the type and the composite edit. The setting that is not being edited is passed with
// equal old and new values, and its raw setter then returns early.
class InputSettingChange : public Change {
public:
    InputSettingChange(RegSubColumn* track, int index, int old_type, bool old_flag, int new_type, bool new_flag)
        : Change(false), track_(track), index_(index), old_type_(old_type), new_type_(new_type),
          old_flag_(old_flag), new_flag_(new_flag) {}
    void apply() override {
        track_->set_input_type_raw(index_, new_type_);
        track_->set_composite_raw(index_, new_flag_);
    }
    void revert() override {
        track_->set_input_type_raw(index_, old_type_);
        track_->set_composite_raw(index_, old_flag_);
    }

private:
    RegSubColumn* track_;
    int index_, old_type_, new_type_;
    bool old_flag_, new_flag_;
};

// Nothing is committed here, so several changes can be filed before one commit_track_changes.
void run(Change* c, SubColumn* track) {
    c->toggle();
    file_track_change(track, c);
}

// Rests on the numeric order of the type constants: a type placed between these two joins the
// family.
bool is_target_family(int type) { return type >= kRegInkPaint && type <= kRegOverlay; }

}  // namespace

RegCellData::RegCellData(QORIStream& in) : CellData(in) {
    auto* read = dynamic_cast<ReggingLinks*>(in.read_object(ReggingLinks::descriptor()));
    if (read != nullptr) {
        links_ = ReggingLinks(*read);
        // A back reference names an object that was read earlier and may be in use elsewhere, so
        // only a newly read one is deleted once copied.
        if (!in.last_read_was_back_reference()) delete read;
    }
}

RegCellData::~RegCellData() = default;

// The base part goes first and the links follow as an object, the order in which the stream
// constructor reads them.
void RegCellData::storer(QOROStream& out) const {
    CellData::storer(out);
    out << static_cast<const QORObject*>(&links_);
}

// Null when the owner is missing or of another class, so callers test the answer.
RegKeyCell* RegCellData::key() const { return dynamic_cast<RegKeyCell*>(owner()); }

// Not undoable by itself; LinksChange calls it in both directions. Data without a key still takes
// the links, but then no length is updated and no column is told.
void RegCellData::set_links(const ReggingLinks& links) {
    links_ = ReggingLinks(links);
    SheetEdits::note();
    if (RegKeyCell* k = key()) {
        k->update_length();
        if (SubColumn* track = k->subcolumn()) track->changed_at(k->frame());
    }
}

QORString RegCellData::link_text(int i) const {
    if (i < 0 || i >= links_.count()) return QORString("");
    auto* track = key() != nullptr ? dynamic_cast<RegSubColumn*>(key()->subcolumn()) : nullptr;
    // Stands in for the names when the data has no key, the key is in no such column, or the
    // column has no names set.
    const QORStringDArray none(0);
    return links_.link_at(i).text(track != nullptr && track->names() != nullptr ? *track->names() : none);
}

void RegCellData::add_link_with_undo(int to, int from) {
    // The edit goes into a copy because change_links reads the data's present links as the state
    // to return to.
    ReggingLinks copy(links_);
    copy.add_link(to, from);
    if (RegKeyCell* k = key()) k->change_links(copy, "regnode/UndoAddReg", true);
}

void RegCellData::remove_link_with_undo(int i) {
    ReggingLinks copy(links_);
    copy.remove_link(i);
    if (RegKeyCell* k = key()) k->change_links(copy, "regnode/UndoRemoveReg", true);
}

RegKeyCell::~RegKeyCell() = default;

// The mark is filed before the links and ahead of the same commit. A null or empty undo_key leaves
// the changes filed but uncommitted, so the caller can add more.
void RegKeyCell::change_links(const ReggingLinks& links, const char* undo_key, bool mark) {
    RegCellData* data = reg_data();
    if (data == nullptr) return;
    if (mark)
        if (auto* track = dynamic_cast<RegSubColumn*>(subcolumn())) track->mark_modified(true);
    run(new LinksChange(data, data->links(), links), subcolumn());
    if (undo_key != nullptr && undo_key[0] != '\0') commit_track_changes(subcolumn(), undo_key);
}

// Answers 1 if links were lost and 0 if not, which rename adds up to a number of cells. The
// remapped copy is filed either way, but the column is marked as modified only on a loss.
int RegKeyCell::remap_links(const QORStringDArray& old_names, const QORStringDArray& new_names) {
    RegCellData* data = reg_data();
    if (data == nullptr) return 0;
    ReggingLinks copy(data->links());
    const bool removed = copy.remap(old_names, new_names);
    change_links(copy, "", removed);
    return removed ? 1 : 0;
}

// With 5 inputs and 2 drawings, inputs 0 and 1 start as kRegInkPaint with composite on, and 2 to 4
// as kRegEffect with it off. A negative count makes an empty column.
RegSubColumn::RegSubColumn(int input_count, int drawing_count) {
    const int n = input_count > 0 ? input_count : 0;
    for (int i = 0; i < n; ++i) {
        types_.push_back(i < drawing_count ? kRegInkPaint : kRegEffect);
        flags_.push_back(i < drawing_count);
    }
}

// names_ is copied as a pointer, so both columns read the same list and its owner must keep it
// alive. default_links_ and arrays_stamp_ are not taken over.
RegSubColumn::RegSubColumn(const RegSubColumn& other)
    : SubColumn(other), names_(other.names_), types_(other.types_), flags_(other.flags_),
      modified_(other.modified_) {}

RegSubColumn::RegSubColumn(QORIStream& in) : SubColumn(in) {
    const int version = in.version();
    int n = 0;
    in >> n;
    if (in.error() != 0) return;
    // Tested before the loop so that a bad count cannot make the arrays grow without limit.
    if (n < 0 || n > kMaxInputs) {
        in.set_error_if_none(kCollectionBadRecordError);
        return;
    }
    for (int i = 0; i < n && in.error() == 0; ++i) {
        int type = 0;
        in >> type;
        // An unknown type is an image input that nothing registers to.
        types_.push_back(type >= kRegInkPaint && type <= kRegEffect ? type : kRegEffect);
        // Streams up to version 137 carry no flag, so it is derived from the type, after an
        // unknown type has been replaced. Both arrays grow once per pass, so their lengths agree
        // even if reading fails midway.
        int flag = types_.back() <= kRegBGLines ? 1 : 0;
        if (version > 137) in >> flag;
        flags_.push_back(flag != 0);
    }
}

RegSubColumn::~RegSubColumn() = default;

void RegSubColumn::storer(QOROStream& out) const {
    out.note_version(kVersion);
    SubColumn::storer(out);
    out << static_cast<int>(types_.size());
    // Type then flag for each input, as the stream constructor expects. flags_ is indexed by the
    // length of types_, so it must never be shorter.
    for (size_t i = 0; i < types_.size(); ++i) out << types_[i] << (flags_[i] ? 1 : 0);
}

const QORColour* RegSubColumn::colour() const {
    // One static object shared by the columns, so the pointer stays valid and is not the caller's
    // to delete.
    static const QORColour grey(1.0 / 3, 1.0 / 3, 1.0 / 3, 1.0, false);
    return modified_ ? &grey : nullptr;
}

void RegSubColumn::set_names(const QORStringDArray* names) {
    // Only the pointer is kept: the list must live as long as the column uses it.
    names_ = names;
    default_links_ = ReggingLinks();
    SheetEdits::note();
}

const ReggingLinks& RegSubColumn::links_at(int frame) { return links_of(cell_at(frame)); }

const ReggingLinks& RegSubColumn::links_at(int frame, int& first, int& last) {
    return links_of(cell_at(frame, first, last));
}

// The answer refers to the cell's own links or to default_links_, so it follows later edits; copy
// it to keep a state. The null test must precede typeid, which throws when given a dereferenced
// null pointer.
const ReggingLinks& RegSubColumn::links_of(BaseCell* cell) const {
    CellData* shown = cell != nullptr ? cell->data() : nullptr;
    // Read at every frame: the usual exact type skips the full cast.
    auto* data = shown != nullptr && typeid(*shown) == typeid(RegCellData) ? static_cast<RegCellData*>(shown)
                                                                           : dynamic_cast<RegCellData*>(shown);
    return data != nullptr ? data->links() : default_links_;
}

void RegSubColumn::set_modified(bool flag) {
    modified_ = flag;
    if (flag) refresh();
}

void RegSubColumn::mark_modified(bool flag) {
    if (flag != modified_) run(new MarkChange(this, flag), this);
}

// Remaps the links of each key cell, then builds new arrays from defaults and carries old settings
// over by name. It does not commit, which is left to the caller, and answers how many cells lost
// links.
int RegSubColumn::rename(const QORStringDArray& old_names, const QORStringDArray& new_names, int drawing_count) {
    int lost = 0;
    for (KeyCell* k : list_key_cells())
        if (auto* key = dynamic_cast<RegKeyCell*>(k)) lost += key->remap_links(old_names, new_names);
    const int m = new_names.size > 0 ? new_names.size : 0;
    std::vector<int> types;
    std::vector<bool> flags;
    for (int i = 0; i < m; ++i) {
        types.push_back(i < drawing_count ? kRegInkPaint : kRegEffect);
        flags.push_back(i < drawing_count);
    }
    for (int j = 0; j < old_names.size; ++j) {
        for (int i = 0; i < m; ++i) {
            if (!(old_names.elements[j] == new_names.elements[i])) continue;
            // A setting moves only if the input stays on the same side of drawing_count. With
            // drawing_count 1, an old type 3 whose name is now at index 4 is carried over; at
            // index 0 it is not, and the default kRegInkPaint stays.
            if ((i < drawing_count) == (input_type(j) < 2)) {
                types[static_cast<size_t>(i)] = input_type(j);
                flags[static_cast<size_t>(i)] = composite(j);
            }
        }
    }
    // Filed last, since input_type and composite above must still read the old arrays.
    run(new ArraysChange(this, types_, flags_, types, flags), this);
    return lost;
}

int RegSubColumn::change_input_type(int index, int type) {
    if (index < 0 || index >= static_cast<int>(types_.size())) return 0;
    const int old = input_type(index);
    // A change of family drops the links to this input, and a change to or from kRegInkPaint drops
    // those from it. Going from kRegInkPaint to kRegOverlay stays in the family, so only links
    // from the input go.
    const bool family_changed = is_target_family(old) != is_target_family(type);
    const bool source_changed = (old == kRegInkPaint) != (type == kRegInkPaint);
    int cells = 0;
    if (family_changed || source_changed) {
        for (KeyCell* k : list_key_cells()) {
            auto* key = dynamic_cast<RegKeyCell*>(k);
            RegCellData* data = key != nullptr ? key->reg_data() : nullptr;
            if (data == nullptr) continue;
            ReggingLinks copy(data->links());
            bool removed = false;
            // Walks backwards so that a removal does not shift the links still to be tested.
            for (int i = copy.count() - 1; i >= 0; --i) {
                const RegDescriptor& d = copy.link_at(i);
                if ((family_changed && d.to == index) || (source_changed && d.from == index)) {
                    copy.remove_link(i);
                    removed = true;
                }
            }
            if (removed) {
                key->change_links(copy, "", true);
                ++cells;
            }
        }
    }
    run(new InputSettingChange(this, index, old, composite(index), type, composite(index)), this);
    // Does nothing if a cell above has already marked the column.
    if (type != old) mark_modified(true);
    commit_track_changes(this, "regnode/UndoRegInputTypeChange");
    return cells;
}

// Links do not depend on the composite flag, so no cell is touched here.
void RegSubColumn::change_composite(int index, bool flag) {
    if (index < 0 || index >= static_cast<int>(flags_.size())) return;
    const bool old = composite(index);
    run(new InputSettingChange(this, index, input_type(index), old, input_type(index), flag), this);
    if (flag != old) mark_modified(true);
    commit_track_changes(this, "regnode/UndoRegCompositeChange");
}

// The step under InputSettingChange, without undo. An equal value returns early, so it costs no
// new stamp and no invalidation.
void RegSubColumn::set_input_type_raw(int index, int type) {
    if (index < 0 || index >= static_cast<int>(types_.size()) || types_[static_cast<size_t>(index)] == type) return;
    types_[static_cast<size_t>(index)] = type;
    arrays_stamp_ = fresh_stamp();
    SheetEdits::note();
    invalidate_all();
}

void RegSubColumn::set_composite_raw(int index, bool flag) {
    if (index < 0 || index >= static_cast<int>(flags_.size()) || flags_[static_cast<size_t>(index)] == flag) return;
    flags_[static_cast<size_t>(index)] = flag;
    arrays_stamp_ = fresh_stamp();
    SheetEdits::note();
    invalidate_all();
}

void RegSubColumn::set_arrays(const std::vector<int>& types, const std::vector<bool>& flags) {
    types_ = types;
    flags_ = flags;
    // Keeps the arrays the same length: 3 types with 2 flags get a third flag of false, and
    // surplus flags are cut.
    flags_.resize(types_.size(), false);
    arrays_stamp_ = fresh_stamp();
    SheetEdits::note();
}

// One counter serves every column, so no two calls get the same stamp, even from different
// threads. The first is 1.
std::uint64_t RegSubColumn::fresh_stamp() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// An index out of range answers 0, which rename then counts on the drawing side, as 0 is below 2.
int RegSubColumn::input_type(int i) const {
    return i >= 0 && i < static_cast<int>(types_.size()) ? types_[static_cast<size_t>(i)] : 0;
}

bool RegSubColumn::composite(int i) const {
    return i >= 0 && i < static_cast<int>(flags_.size()) && flags_[static_cast<size_t>(i)];
}

// Works directly through set_links, so it files no undo and does not mark the column. Cells whose
// links are in range are not written, and the answer counts the others.
int RegSubColumn::drop_bad_links(int input_count) {
    int cells = 0;
    for (KeyCell* k : list_key_cells()) {
        auto* key = dynamic_cast<RegKeyCell*>(k);
        RegCellData* data = key != nullptr ? key->reg_data() : nullptr;
        if (data == nullptr) continue;
        ReggingLinks copy(data->links());
        if (copy.drop_out_of_range(input_count)) {
            data->set_links(copy);
            ++cells;
        }
    }
    return cells;
}
