/*
 * Runs the palette track of a column: a key cell chooses one palette per model, and the cells
 * between two keys blend the palettes of both. Choices are indices into the track's
 * LevelModelList, so sync_models remaps every key before it swaps that list. Keys retain their
 * palettes in the scene's repository when inserted and release them when removed, and both sides
 * must count alike. The repository reports changes through watchers, which drop stale blends and
 * update the level or the models. The label is cached, and whatever may alter it clears
 * label_valid_.
 */
#include "PaletteSubColumn.h"
#include "StreamRefs.h"

#include <new>
#include <set>

#include "BaseCellList.h"
#include "CNode.h"
#include "CNodeChannel.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "ColumnUIServices.h"
#include "Fairing.h"
#include "InkPaintLevel.h"
#include "LevelModelList.h"
#include "PalPalette.h"
#include "PaletteRepoRegistry.h"
#include "QORFileReference.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORStreamErrManager.h"
#include "TemplatePaletteList.h"
#include "XSheet.h"

QOR_DEFINE_CLASS(PaletteCellData, "CellData", PaletteCellData::kVersion)
QOR_DEFINE_CLASS(PaletteKeyCell, "KeyCell", -1)
QOR_DEFINE_CLASS(PaletteSubColumn, "SubColumn", PaletteSubColumn::kVersion)

namespace {

// Stored forms gained their members at these class versions.
constexpr int kModelsVersion = 138;
constexpr int kHsvVersion = 141;
constexpr int kLabelVersion = 159;

const char* const kDefaultPalettes = "(Def. pals)";

PaletteCellData* palette_data_of(BaseCell* cell) {
    return cell != nullptr ? dynamic_cast<PaletteCellData*>(cell->data()) : nullptr;
}

// An owned object of class T read from the stream: a back reference is copied,
// since another object owns it. Null (error set) for an object of another class.
template <class T>
T* read_owned_copy(QORIStream& in) {
    // read_here holds the object if this read created it. When typed is null, it still frees
    // whatever was read, so an object of the wrong class does not leak.
    std::unique_ptr<QORObject> read_here;
    T* typed = read_value<T>(in, read_here);
    if (typed == nullptr) return nullptr;
    if (read_here == nullptr) return new (std::nothrow) T(*typed);  // another object owns it
    read_here.release();  // typed is that object: the caller takes it
    return typed;
}

}  // namespace

// ---- PaletteCellData

PaletteCellData::PaletteCellData(BaseCell* owner) : CellData(owner) {}

// Fills in the default choice for a key at the end of the track. It follows the previous palette
// key, and only without such a key does it start a fresh list with one entry per model of the
// track. A key that has a successor gets no selection here.
PaletteCellData::PaletteCellData(PaletteKeyCell* key) : CellData(key) {
    if (key == nullptr || key->next_key() != nullptr) return;
    if (auto* p = dynamic_cast<PaletteKeyCell*>(key->previous_key())) {
        const PaletteCellData* d = p->palette_data();
        // The copy borrows any palettes held by the previous key's entries and does not own them.
        if (d != nullptr && d->selection() != nullptr) selection_ = std::make_unique<PaletteSelectionList>(*d->selection());
        return;
    }
    PaletteSubColumn* track = key->palette_track();
    const int n = track != nullptr && track->models() != nullptr ? track->models()->count() : 0;
    if (n > 0) selection_ = std::make_unique<PaletteSelectionList>(n);
}

// Works out the palettes shown between two keys, one per model that the earlier key chooses for.
// The results are held as palettes of the entries; the blend itself is not a palette of the
// repository until make_key_at turns it into one.
PaletteCellData::PaletteCellData(InbetweenCell* cell) : CellData(cell) {
    auto* k = cell != nullptr ? dynamic_cast<PaletteKeyCell*>(cell->key()) : nullptr;
    const PaletteCellData* kd = k != nullptr ? k->palette_data() : nullptr;
    const int n = kd != nullptr && kd->selection() != nullptr ? kd->selection()->count() : 0;
    if (n <= 0) return;
    auto* k2 = dynamic_cast<PaletteKeyCell*>(k->next_key());
    PaletteSubColumn* track = k->palette_track();
    const bool hsv = track != nullptr && track->hsv();
    const auto t = static_cast<float>(cell->ratio());
    selection_ = std::make_unique<PaletteSelectionList>(n);
    for (int i = 0; i < n; ++i) {
        PalPalette* a = k->palette_of(i);
        PalPalette* b = k2 != nullptr ? k2->palette_of(i) : nullptr;
        PalPalette* result = nullptr;
        // Two different palettes are blended by the cell's ratio: with A and B at 0.25,
        // blend_palettes gets A, B and 0.25. If both keys show the same palette, or only one of
        // them has any, no blend is made and a copy is used.
        if (a != nullptr && b != nullptr && a != b) result = blend_palettes(*a, *b, t, hsv);
        // A failed blend keeps the earlier key's palette.
        if (result == nullptr && (a != nullptr || b != nullptr))
            result = new (std::nothrow) PalPalette(a != nullptr ? *a : *b, false);
        // The entry owns its palette and will delete it, which is why even an unblended palette
        // was copied above rather than borrowed from the key. With no palette on either side the
        // entry stays without one.
        if (result != nullptr) selection_->set_palette(i, result, true);
    }
}

PaletteCellData::PaletteCellData(const PaletteCellData& other)
    : CellData(other),
      selection_(other.selection_ != nullptr ? std::make_unique<PaletteSelectionList>(*other.selection_) : nullptr) {}

PaletteCellData::PaletteCellData(QORIStream& in) : CellData(in) {
    if (in.error() != 0) return;
    selection_.reset(read_owned_copy<PaletteSelectionList>(in));
}

PaletteCellData::~PaletteCellData() = default;

void PaletteCellData::storer(QOROStream& out) const {
    out.note_version(kVersion);
    CellData::storer(out);
    out << static_cast<const QORObject*>(selection_.get());
}

// Takes ownership of s and deletes the former selection, so pointers obtained earlier from
// selection() are no longer valid.
void PaletteCellData::set_selection(PaletteSelectionList* s) { selection_.reset(s); }

int PaletteCellData::selected_palette(int i) const { return selection_ != nullptr ? selection_->selection(i) : -1; }

// Passes the new palette on to the UI services, which get the key, the model index and the
// position. Data of an in-between cell is turned away by is_key(), which also makes the cast to
// KeyCell valid.
void PaletteCellData::announce_new_palette(int i, int position, const QORString&) {
    ColumnUIServices* services = ColumnUIServices::installed();
    BaseCell* o = owner();
    if (selection_ == nullptr || services == nullptr || o == nullptr || !o->is_key()) return;
    services->set_new_palette(*static_cast<KeyCell*>(o), i, position);
}

// Makes a changed selection known to the key first and then to its track at the key's frame. Data
// without an owner, or owned by a cell that is no key, has nobody to tell.
void PaletteCellData::tell_cell() {
    BaseCell* o = owner();
    if (o == nullptr || !o->is_key()) return;
    auto* key = static_cast<KeyCell*>(o);
    SubColumn* s = key->subcolumn();
    if (s == nullptr) return;
    key->changed();
    key->update_length();
    s->changed_at(key->frame());
}

// Fits the selection to a new model list. Without new models the selection is dropped, and an
// existing one is remapped by name; data that had none gets a fresh list if there is at least one
// model.
void PaletteCellData::adopt_models(const LevelModelList* old_models, const LevelModelList* new_models) {
    if (new_models == nullptr) {
        selection_.reset();
        tell_cell();
        return;
    }
    if (selection_ != nullptr) {
        std::unique_ptr<PaletteSelectionList> remapped(selection_->remap(old_models, *new_models));
        // The remapped list is taken over only if it differs, so a sync that changes nothing does
        // not report the key as changed.
        if (remapped != nullptr && !remapped->is_equal(selection_.get())) {
            selection_ = std::move(remapped);
            tell_cell();
        }
        return;
    }
    if (new_models->count() > 0) selection_ = std::make_unique<PaletteSelectionList>(new_models->count());
}

// ---- PaletteKeyCell

PaletteKeyCell::~PaletteKeyCell() = default;

BaseCell* PaletteKeyCell::make_inbetween(int k) { return new PaletteInbetweenCell(this, k); }

PaletteSubColumn* PaletteKeyCell::palette_track() const { return dynamic_cast<PaletteSubColumn*>(subcolumn()); }

// A model without a choice shows its first palette, so -1 is retained as 0: choices 2, -1 retain
// palette 2 of the first model and palette 0 of the second. remove_key_cell applies the same rule
// when it releases.
void PaletteKeyCell::retain_palettes() {
    PaletteSubColumn* track = palette_track();
    const PaletteCellData* d = palette_data();
    KaldraPaletteRepo* repo = track != nullptr ? track->repository() : nullptr;
    if (repo == nullptr || d == nullptr || d->selection() == nullptr) return;
    for (int i = 0; i < d->selection()->count(); ++i) {
        const QORString key = track->model_key(i);
        if (!repo->has_model(key)) continue;
        const int a = d->selected_palette(i);
        repo->retain(key, a < 0 ? 0 : a);
    }
}

// A palette held by the entry itself comes first; otherwise the index is looked up in the level's
// list for model i, with -1 read as 0. An index of 3 in a list of three palettes gives null rather
// than reading past the end.
PalPalette* PaletteKeyCell::palette_of(int i) const {
    const PaletteCellData* d = palette_data();
    const PaletteSelectionList* s = d != nullptr ? d->selection() : nullptr;
    if (s != nullptr && s->palette(i) != nullptr) return s->palette(i);
    PaletteSubColumn* track = palette_track();
    InkPaintLevel* level = track != nullptr ? track->level() : nullptr;
    const PalTemplatePtrPaletteListPtrDict* lists = level != nullptr ? level->palette_lists() : nullptr;
    const TemplatePaletteList* list = lists != nullptr ? level_palette_list(*lists, i) : nullptr;
    if (list == nullptr) return nullptr;
    const int a = s != nullptr ? s->selection(i) : -1;
    const int position = a < 0 ? 0 : a;
    return position < list->count() ? list->palette_at(position) : nullptr;
}

// ---- PaletteColumnWatcher

void PaletteColumnWatcher::refresh() { track_->refresh_from_repository(); }
void PaletteColumnWatcher::palette_added(PalPalette* p) { track_->add_palette_to_level(p); }
void PaletteColumnWatcher::palette_removed(PalPalette* p) { track_->remove_palette_from_level(p); }

// The rebuild has to come first. sync_models then remaps between two lists that carry the same
// names, so a choice can keep its index even when a model was renamed; remapping from the old
// names would lose it.
void PaletteColumnWatcher::models_changed() {
    track_->rebuild_models();
    track_->sync_models();
}

// Goes through the keys that choose this palette and marks the frames they cover as changed.
// Without any key, model_count() is -1 and the inner loop does not run.
void PaletteColumnWatcher::palette_edited(const QORString& model_key, int index) {
    const int n = track_->model_count();
    for (KeyCell* k : track_->list_key_cells()) {
        const auto* d = dynamic_cast<PaletteCellData*>(k->stored_data());
        if (d == nullptr) continue;
        for (int i = 0; i < n; ++i) {
            if (track_->model_key(i) != model_key || d->selected_palette(i) != index) continue;
            // Blends made from the old palette are stale.
            track_->flush_around(k);
            // A key at frame 10 with a length of 5 reports the range from 10 to 15.
            track_->changed_range(k->frame(), k->frame() + k->length());
        }
    }
    track_->invalidate_label();
}

// Puts each key that chose the deleted palette back to no choice, drops the blends around it and
// reports its frames.
void PaletteColumnWatcher::palette_deleted(const QORString& model_key, int position) {
    const int n = track_->model_count();
    KaldraPaletteRepo* repo = track_->repository();
    for (KeyCell* k : track_->list_key_cells()) {
        auto* d = dynamic_cast<PaletteCellData*>(k->stored_data());
        if (d == nullptr || d->selection() == nullptr) continue;
        for (int i = 0; i < n; ++i) {
            if (track_->model_key(i) != model_key || d->selected_palette(i) != position) continue;
            d->selection()->set_selection(i, -1);
            // With the choice now at -1, removing this key will release palette 0, so palette 0 is
            // retained here to keep the two in balance.
            if (repo != nullptr) repo->retain(model_key, 0);
            track_->flush_around(k);
            track_->changed_range(k->frame(), k->frame() + k->length());
        }
    }
    track_->invalidate_label();
}

// ---- PaletteSubColumn

PaletteSubColumn::PaletteSubColumn() = default;

// The models are copied deeply, but the watchers are left out, because each one holds a pointer to
// the track it was made for.
PaletteSubColumn::PaletteSubColumn(const PaletteSubColumn& other)
    : SubColumn(other),
      models_(other.models_ != nullptr ? std::make_unique<LevelModelList>(*other.models_) : nullptr),
      hsv_(other.hsv_),
      label_(other.label_),
      label_valid_(other.label_valid_) {}

// Members follow the stream's version: 140 has the models only, 150 adds the HSV flag, and 160 the
// label too. Each block checks for errors before going on, so nothing is taken from a stream that
// has already failed.
PaletteSubColumn::PaletteSubColumn(QORIStream& in) : SubColumn(in) {
    if (in.error() != 0) return;
    const int v = in.version();
    if (v >= kModelsVersion) {
        models_.reset(read_owned_copy<LevelModelList>(in));
        if (in.error() != 0) return;
    }
    if (v >= kHsvVersion) {
        int flag = 0;
        in >> flag;
        hsv_ = flag != 0 ? 1 : 0;
    }
    label_ = QORString("Unknown");
    if (v >= kLabelVersion && in.error() == 0) {
        // read_label_ is a member so that a label created by this read stays alive with the track.
        // label_valid_ is set only when the stream has a label; for older ones the text is left to
        // palette_label().
        const QORString* text = read_value<QORString>(in, read_label_);
        if (in.error() != 0) return;
        if (text != nullptr) label_ = *text;
        label_valid_ = 1;
    }
    if (in.error() != 0 || models_ == nullptr) return;
    // A key choosing for more models than the track has would read past them.
    for (KeyCell* k : list_key_cells()) {
        const auto* d = dynamic_cast<PaletteCellData*>(k->stored_data());
        if (d != nullptr && d->selection() != nullptr && d->selection()->count() > models_->count()) {
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            return;
        }
    }
}

// The repository is looked up by watcher_scene_, the scene under which the watchers were entered,
// since scene() depends on the sheet and may give another answer by now. If that scene's
// repository is already gone, there is nothing to leave.
PaletteSubColumn::~PaletteSubColumn() {
    // The repository may outlive the sheet: the watchers leave it here.
    KaldraPaletteRepo* repo = PaletteRepoRegistry::instance().find(watcher_scene_);
    for (Watcher& w : watchers_)
        if (repo != nullptr && w.entered) repo->remove_watcher(w.key, w.watcher.get());
}

const QORObject* PaletteSubColumn::scene() const {
    auto* sheet = dynamic_cast<XSheet*>(const_cast<PaletteSubColumn*>(this)->xsheet());
    return sheet != nullptr ? sheet->scene() : nullptr;
}

void PaletteSubColumn::storer(QOROStream& out) const {
    out.note_version(kVersion);
    SubColumn::storer(out);
    // The order must match the reading constructor: models, flag, label. A further member belongs
    // after these, with its own version constant, or older streams can no longer be read.
    out << static_cast<const QORObject*>(models_.get()) << static_cast<int>(hsv_ != 0 ? 1 : 0)
        << static_cast<const QORObject*>(&label_);
}

KeyCell* PaletteSubColumn::new_key_cell(int id) {
    label_valid_ = 0;
    return new PaletteKeyCell(this, -1, id);
}

// Makes a key at frame f that shows what the frame showed before. The data shown there is copied
// to the key, a blend is turned into palettes of the repository, the key is placed, and only then
// are the new palettes announced. The shown cell and its state are read at the start because the
// placement may drop that cell.
KeyCell* PaletteSubColumn::make_key_at(int f) {
    auto* key = static_cast<PaletteKeyCell*>(new_key());
    auto* p = static_cast<KeyCell*>(keys().find_before(f));
    BaseCell* shown = cell_at(f);
    const bool inbetween = cell_state_at(f) == kStateInbetween;
    PaletteCellData* shown_data = palette_data_of(shown);
    std::vector<int> made;
    if (shown_data != nullptr) {
        // The copied selection only borrows the palettes of the shown cell; that cell's data goes
        // on owning them.
        auto* data = new PaletteCellData(*shown_data);
        data->set_owner(key);
        key->set_data(data);
    }
    if (inbetween && shown_data != nullptr && shown_data->selection() != nullptr) {
        // The blend becomes real palettes of the models, made before the
        // insertion drops the in-between cells that own it.
        KaldraPaletteRepo* repo = repository();
        PaletteSelectionList* s = key->palette_data()->selection();
        const int n = s != nullptr ? s->count() : 0;
        for (int i = 0; i < n; ++i) {
            const PalPalette* blended = shown_data->selection()->palette(i);
            // Keeps one position per model, with -1 where no palette was made. If only the first
            // of two models has a blend and its palette lands at position 4, made holds 4, -1, and
            // only model 0 is announced below.
            made.push_back(repo != nullptr && blended != nullptr ? repo->new_palette(model_key(i), *blended) : -1);
            // Storing the same index again looks idle but drops the borrowed palette pointer,
            // which would dangle once the in-between cell is gone.
            s->set_selection(i, s->selection(i));
        }
    }
    place_new_key(key, p, f, inbetween);
    if (key->stored_data() == nullptr) {
        // Data made only once the key is placed: the insertion had nothing to retain.
        key->set_data(key->make_data());
        key->retain_palettes();
    }
    // Announced last, when the key sits on the track with its data. Without installed services the
    // new palettes stay in the repository and the key keeps its choice.
    if (inbetween) {
        for (int i = 0; i < static_cast<int>(made.size()); ++i)
            if (made[static_cast<std::size_t>(i)] >= 0)
                key->palette_data()->announce_new_palette(i, made[static_cast<std::size_t>(i)], model_key(i));
    }
    label_valid_ = 0;
    return key;
}

// Retains what the key chooses, to be given back by remove_key_cell. A key that has no data yet
// retains nothing here, and make_key_at makes up for that.
void PaletteSubColumn::insert_key_cell(KeyCell* key, int f) {
    SubColumn::insert_key_cell(key, f);
    if (auto* palette_key = dynamic_cast<PaletteKeyCell*>(key)) palette_key->retain_palettes();
    label_valid_ = 0;
}

KeyCell* PaletteSubColumn::remove_key_cell(KeyCell* key) {
    KaldraPaletteRepo* repo = repository();
    const auto* d = dynamic_cast<PaletteCellData*>(key->stored_data());
    if (repo != nullptr && d != nullptr && d->selection() != nullptr) {
        // The loop works on a copy because a release may lead the repository to call back, and
        // palette_deleted, for one, changes the key's own selection.
        const PaletteSelectionList choice(*d->selection());
        for (int i = 0; i < choice.count(); ++i) {
            const QORString k = model_key(i);
            if (!repo->has_model(k)) continue;
            const int a = choice.selection(i);
            // Must mirror retain_palettes: the same models are skipped and -1 counts as palette 0.
            // Any difference would leave a palette retained for good or released once too often.
            repo->release(k, a < 0 ? 0 : a);
        }
    }
    label_valid_ = 0;
    return SubColumn::remove_key_cell(key);
}

// Runs while the track can still reach its scene, as both the repository and the model keys are
// needed to close the windows. The watchers leave afterwards and are entered again by attached().
void PaletteSubColumn::detaching() {
    if (KaldraPaletteRepo* repo = repository()) {
        const int n = model_count();
        for (int i = 0; i < n; ++i) repo->close_windows(model_key(i));
    }
    remove_watchers();
}

void PaletteSubColumn::attached() { add_watchers(); }

void PaletteSubColumn::mark_assets_used() {
    if (models_ != nullptr) models_->mark_assets_used();
}

PaletteSelectionList* PaletteSubColumn::palettes_at(int frame) {
    PaletteCellData* d = palette_data_of(cell_at(frame));
    return d != nullptr ? d->selection() : nullptr;
}

// Models are known to the repository by path. A track without models gives "Unknown", and an index
// out of range gives an empty text.
QORString PaletteSubColumn::model_key(int i) const {
    return models_ != nullptr ? models_->model_path_of(i) : QORString("Unknown");
}

// Takes the count from the first key's selection, not from models_. The result is -1 if there is
// no key or it has no selection, so callers that loop up to it do nothing.
int PaletteSubColumn::model_count() const {
    KeyCell* first = first_key_cell();
    const auto* d = first != nullptr ? dynamic_cast<PaletteCellData*>(first->stored_data()) : nullptr;
    return d != nullptr && d->selection() != nullptr ? d->selection()->count() : -1;
}

// Null if the track is not on an XSheet or its scene has no registered repository, so callers have
// to check.
KaldraPaletteRepo* PaletteSubColumn::repository() const {
    const QORObject* s = scene();
    return s != nullptr ? PaletteRepoRegistry::instance().find(s) : nullptr;
}

// Follows the wiring upstream from the showing node, which may itself be the level. At each node
// it takes the last connection of the first input: with three connections, index 2 is followed. A
// node without an input or connection ends the search.
InkPaintLevel* PaletteSubColumn::level() const {
    CNode* node = showing_node();
    // A wiring that loops back never reaches a level.
    std::set<const CNode*> seen;
    // insert() reports false for a node met before, which ends the walk in a loop of nodes.
    while (node != nullptr && seen.insert(node).second) {
        if (auto* l = dynamic_cast<InkPaintLevel*>(node)) return l;
        CNodeChannel* input = node->input_count() > 0 ? node->input_channel(0) : nullptr;
        const int n = input != nullptr ? input->connection_count() : 0;
        if (n == 0) return nullptr;
        CNodeConnection* c = input->connection(n - 1);
        node = c != nullptr && c->source() != nullptr ? c->source()->node() : nullptr;
    }
    return nullptr;
}

// Takes ownership of m. The keys keep their indices as they are; remapping them is the work of
// adopt_models.
void PaletteSubColumn::set_models(LevelModelList* m) {
    models_.reset(m);
    label_valid_ = 0;
}

void PaletteSubColumn::set_hsv(bool on) {
    hsv_ = on ? 1 : 0;
    label_valid_ = 0;
    // The in-between cells hold blends made under the former setting, so they are dropped and made
    // anew when next needed.
    flush_all_inbetweens();
    invalidate_all();
}

// Fits every key to the new models but leaves models_ alone, which the caller replaces afterwards.
// The watchers are made on the first call that brings a model list, one per model.
void PaletteSubColumn::adopt_models(const LevelModelList* old_models, const LevelModelList* new_models) {
    for (KeyCell* k : list_key_cells())
        if (auto* d = dynamic_cast<PaletteCellData*>(k->stored_data())) d->adopt_models(old_models, new_models);
    if (new_models != nullptr && !has_watchers_) {
        has_watchers_ = true;
        KaldraPaletteRepo* repo = repository();
        watcher_scene_ = scene();
        for (int i = 0; i < new_models->count(); ++i) {
            if (repo == nullptr) {
                // Without a repository an empty slot is kept, so that a watcher's index still
                // equals its model's index; add_watchers skips such slots.
                watchers_.push_back(Watcher{QORString(""), nullptr, false});
                continue;
            }
            // The key comes from new_models because models_ is still the old list here, and
            // model_key(i) could name another model.
            watchers_.push_back(Watcher{new_models->model_path_of(i), std::make_unique<PaletteColumnWatcher>(this), true});
            repo->add_watcher(watchers_.back().key, watchers_.back().watcher.get());
        }
    }
    label_valid_ = 0;
}

// Exchanges palettes in both directions. If the level has A and B and the repository has B and C
// for a model, A goes to the repository and C to the level. The repository is searched by name,
// the level's list by object.
void PaletteSubColumn::merge_palettes(InkPaintLevel& level) {
    PalTemplatePtrPaletteListPtrDict* lists = level.palette_lists();
    KaldraPaletteRepo* repo = repository();
    if (lists == nullptr || repo == nullptr) return;
    for (int i = 0;; ++i) {
        TemplatePaletteList* list = level_palette_list(*lists, i);
        if (list == nullptr) break;
        const QORString key = list->model_path();
        if (!repo->has_model(key)) {
            repo->add_model(key);
            repo->set_model_reference(key, new QORFileReference(key, 0, true));
        }
        for (PalPalette* p : list->palettes())
            if (p != nullptr && !repo->has_palette(key, p->name())) repo->add_palette(key, p);
        for (int j = 0; j < repo->palette_count(key); ++j) {
            PalPalette* p = repo->palette_at(key, j);
            if (p != nullptr && !list->contains(p)) add_palette(*lists, p);
        }
    }
}

void PaletteSubColumn::sync_models() {
    InkPaintLevel* l = level();
    if (l != nullptr) {
        // Passing the present list as previous lets models of the same name keep the assets they
        // already have.
        auto fresh = std::make_unique<LevelModelList>(l->palette_lists(), l->scene_assets(), models_.get());
        merge_palettes(*l);
        // models_ must still be the old list at this point: the remap finds a choice's palette
        // name there and then looks for it in fresh. Moving fresh in first would lose the old
        // names.
        adopt_models(models_.get(), fresh.get());
        models_ = std::move(fresh);
    } else if (models_ != nullptr) {
        // Without a level there is nothing to choose from, so the keys drop their selections
        // before the list goes.
        adopt_models(models_.get(), nullptr);
        models_.reset();
    }
}

// Builds the list from the level with no previous one, so each asset is looked up by path again.
// The keys are not touched, and without a level the present list stays.
void PaletteSubColumn::rebuild_models() {
    InkPaintLevel* l = level();
    if (l == nullptr) return;
    models_ = std::make_unique<LevelModelList>(l->palette_lists(), l->scene_assets(), nullptr);
    label_valid_ = 0;
}

void PaletteSubColumn::refresh_from_repository() {
    sync_models();
    if (ColumnUIServices* services = ColumnUIServices::installed()) services->refresh_column_views(*this);
}

void PaletteSubColumn::retain_all() {
    for (KeyCell* k : list_key_cells())
        if (auto* pk = dynamic_cast<PaletteKeyCell*>(k)) pk->retain_palettes();
}

// The assets come first because the name upgrade reads the model files they point to. Without a
// level the manager is null, no asset is resolved, and the upgrade can use only the paths it
// already has.
void PaletteSubColumn::resolve_models() {
    if (models_ == nullptr) return;
    InkPaintLevel* l = level();
    models_->resolve_assets(l != nullptr ? l->scene_assets() : nullptr);
    models_->upgrade_palette_names();
}

void PaletteSubColumn::add_palette_to_level(PalPalette* p) {
    InkPaintLevel* l = level();
    PalTemplatePtrPaletteListPtrDict* lists = l != nullptr ? l->palette_lists() : nullptr;
    if (lists != nullptr && p != nullptr) add_palette(*lists, p);
    label_valid_ = 0;
}

void PaletteSubColumn::remove_palette_from_level(PalPalette* p) {
    InkPaintLevel* l = level();
    PalTemplatePtrPaletteListPtrDict* lists = l != nullptr ? l->palette_lists() : nullptr;
    if (lists != nullptr && p != nullptr) remove_palette(*lists, p);
    label_valid_ = 0;
}

// Enters the existing watchers under the current model paths, for instance after the track has
// moved to another sheet. It makes no new ones; that is left to adopt_models.
void PaletteSubColumn::add_watchers() {
    KaldraPaletteRepo* repo = repository();
    if (repo == nullptr) return;
    const int n = model_count();
    watcher_scene_ = scene();
    for (int i = 0; i < n && i < static_cast<int>(watchers_.size()); ++i) {
        Watcher& w = watchers_[static_cast<std::size_t>(i)];
        if (w.watcher == nullptr) continue;
        // A watcher still entered is taken out under its old key before the key is replaced,
        // otherwise it would be listed twice or could not be found again.
        if (w.entered) repo->remove_watcher(w.key, w.watcher.get());
        w.key = model_key(i);
        repo->add_watcher(w.key, w.watcher.get());
        w.entered = true;
    }
}

// The watchers themselves are kept and only marked as not entered, so add_watchers can enter them
// again. Clearing the flag also keeps the destructor from removing them a second time.
void PaletteSubColumn::remove_watchers() {
    KaldraPaletteRepo* repo = PaletteRepoRegistry::instance().find(watcher_scene_);
    for (Watcher& w : watchers_) {
        if (repo != nullptr && w.entered) repo->remove_watcher(w.key, w.watcher.get());
        w.entered = false;
    }
}

// Returns the cached text while it is valid, and also while the level is open in reduced form,
// even if the text is out of date. A new label is built from the first key alone, and a track with
// no key gets just the default text.
QORString PaletteSubColumn::palette_label() {
    InkPaintLevel* l = level();
    if (label_valid_ != 0 || (l != nullptr && l->reduced_open())) return label_;
    QORString text;
    if (first_key_cell() == nullptr) {
        text = QORString(kDefaultPalettes);
    } else {
        const auto* d = dynamic_cast<PaletteCellData*>(first_key_cell()->stored_data());
        const PaletteSelectionList* s = d != nullptr ? d->selection() : nullptr;
        KaldraPaletteRepo* repo = repository();
        QORString names("");
        const int n = s != nullptr ? s->count() : 0;
        for (int i = 0; i < n; ++i) {
            const int a = s->selection(i);
            // Models without a choice are left out. Choices 1, -1, 0 that name Day for the first
            // model and Night for the third give "Day, Night"; the title follows directly, then "
            // (HSV)" if the flag is set. If no model has a choice, the default text takes the
            // place of the names.
            if (a < 0) continue;
            if (!names.is_empty()) names += ", ";
            names += repo != nullptr ? repo->palette_name(model_key(i), a) : QORString("Unknown");
        }
        text = names.is_empty() ? QORString(kDefaultPalettes) : names;
        text += title();
        if (hsv_ != 0) {
            if (!text.is_empty()) text += " ";
            text += "(HSV)";
        }
    }
    label_ = text;
    label_valid_ = 1;
    return label_;
}
