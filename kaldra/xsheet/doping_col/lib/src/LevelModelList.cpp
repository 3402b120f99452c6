/*
 * Keeps the models of a level with the palette names of each, and beside them a list of which
 * palette is chosen per model. A LevelModelList comes either from the level's palette lists or
 * from a stream; a streamed one is completed by resolve_assets and then upgrade_palette_names,
 * because the second opens the model files that the first may have to locate. Entry i of a
 * PaletteSelectionList belongs to model i of the model list it was made for, so replacing the
 * model list calls for remap, which carries choices over by name. A negative index means nothing
 * was found or chosen.
 */
#include "LevelModelList.h"

#include "BaseSceneAsset.h"
#include "ColourCodes.h"
#include "PalPalette.h"
#include "PalTemplateTable.h"
#include "QORAssetManager.h"
#include "QORFileReference.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "StreamRefs.h"
#include "TemplatePaletteList.h"

QOR_DEFINE_CLASS(ModelPaletteList, "QORObject", ModelPaletteList::kVersion)
QOR_DEFINE_CLASS(LevelModelList, "QORObject", LevelModelList::kVersion)
QOR_DEFINE_CLASS(PaletteSelectionList, "QORObject", PaletteSelectionList::kVersion)

namespace {

// Streams of these versions name a model by asset number, or before that by path.
constexpr int kAssetNumberVersion = 148;
constexpr int kModelPathVersion = 129;
// Older lists may name palettes by their internal names.
constexpr int kCurrentNamesVersion = 135;

// The built-in models that a level's list leaves out: the system template at 0
// and "Default Ink" at 1.
const PalTemplateTable& built_in_models() {
    // The table is made on first use and not deleted, so a pointer to it stays good even while
    // other statics are torn down at exit.
    static const PalTemplateTable* table = [] {
        auto* t = new PalTemplateTable;
        t->set(0, system_pal_template());
        t->set(1, default_ink_template());
        return t;
    }();
    return *table;
}

// A count read from a stream; a negative one is bad data.
int read_count(QORIStream& in) {
    int n = 0;
    in >> n;
    // Only a count that was read without error is judged, and the first error is the one kept. A
    // stored -3 sets the error and returns 0, so the callers' loops do not run at all.
    if (in.error() == 0 && n < 0) in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
    return in.error() == 0 ? n : 0;
}

QORString file_attribute(const QORFileReference* ref, const char* name) {
    if (ref == nullptr) return QORString();
    QORFileReference r(*ref);
    return r.lookup_attribute(name);
}

// The "Name" of the palette file in the list whose "Name" or "IntName" is n;
// settled is false when neither names it.
QORString current_name(const QORFileReferenceList* list, const QORString& n, bool& settled) {
    // The first entry that matches by either attribute wins. An entry with "Name" Red and
    // "IntName" pal3 turns n = pal3 into Red, while n = Red comes back unchanged; both count as
    // settled.
    for (FileRefDictIter it(list); it.more(); it.next()) {
        const QORString name = file_attribute(it.value(), "Name");
        if (name == n) {
            settled = true;
            return n;
        }
        if (file_attribute(it.value(), "IntName") == n) {
            settled = true;
            return name;
        }
    }
    settled = false;
    return n;
}

}  // namespace

// An asset number of -1 marks a model without an asset. resolve_assets takes a negative number as
// the sign to look the model up by its path instead.
ModelPaletteList::ModelPaletteList(const QORString& name, BaseSceneAsset* asset, std::vector<QORString> palette_names)
    : model_name_(name),
      asset_number_(asset != nullptr ? asset->id() : -1),
      asset_(asset),
      palette_names_(std::move(palette_names)) {}

ModelPaletteList::ModelPaletteList(const ModelPaletteList& other)
    : QORObject(other),
      model_name_(other.model_name_),
      asset_number_(other.asset_number_),
      asset_(other.asset_),
      palette_names_(other.palette_names_) {}

// The asset pointer is shared with the source, not cloned. A path read from an older stream is not
// carried over, so a copy finds its model by asset or asset number.
ModelPaletteList& ModelPaletteList::operator=(const ModelPaletteList& other) {
    model_name_ = other.model_name_;
    model_path_ = QORString();
    asset_number_ = other.asset_number_;
    asset_ = other.asset_;
    palette_names_ = other.palette_names_;
    return *this;
}

// The version decides how the model is named after model_name_: version 150 reads an asset number,
// version 130 reads a path, and version 120 has neither, so the palette count follows the name
// directly.
ModelPaletteList::ModelPaletteList(QORIStream& in) : QORObject(in) {
    if (in.error() != 0) return;
    const int v = in.version();
    read_string(in, model_name_);
    if (v >= kAssetNumberVersion) {
        in >> asset_number_;
    } else if (v >= kModelPathVersion) {
        read_string(in, model_path_);
    }
    const int n = read_count(in);
    // Grown name by name: a count larger than the stream ends in its error.
    for (int j = 0; j < n && in.error() == 0; ++j) {
        QORString name;
        if (read_string(in, name)) palette_names_.push_back(name);
    }
}

ModelPaletteList::~ModelPaletteList() = default;

// The current form is written whatever version was read, and it has no place for model_path_. A
// model known only by its path therefore needs resolve_assets to give it an asset number before it
// is stored.
void ModelPaletteList::storer(QOROStream& out) const {
    out.note_version(kVersion);
    QORObject::storer(out);
    store_string(out, model_name_);
    out << asset_number_ << palette_count();
    for (const QORString& n : palette_names_) store_string(out, n);
}

// Passing null drops the pointer but leaves the number, so a later resolve_assets can still fetch
// the same asset.
void ModelPaletteList::set_asset(BaseSceneAsset* asset) {
    asset_ = asset;
    if (asset != nullptr) asset_number_ = asset->id();
}

// "ERROR" stands for a position out of range rather than for a palette. When remap meets it, the
// text is looked up like any name and gives -1 unless a palette really bears it.
QORString ModelPaletteList::palette_name(int j) const {
    return j >= 0 && j < palette_count() ? palette_names_[static_cast<size_t>(j)] : QORString("ERROR");
}

void ModelPaletteList::set_palette_name(int j, const QORString& name) {
    if (j >= 0 && j < palette_count()) palette_names_[static_cast<size_t>(j)] = name;
}

// With duplicate names the lowest position is returned, so a later palette of the same name cannot
// be reached through remap.
int ModelPaletteList::find_palette(const QORString& name) const {
    for (int j = 0; j < palette_count(); ++j)
        if (palette_names_[static_cast<size_t>(j)] == name) return j;
    return -1;
}

// Builds one entry per palette list, in the order of the iterator. A null palette_lists gives an
// empty list, and previous may be null when no earlier assets are to be reused.
LevelModelList::LevelModelList(const PalTemplatePtrPaletteListPtrDict* palette_lists, QORAssetManager* assets,
                               const LevelModelList* previous) {
    if (palette_lists == nullptr) return;
    for (PaletteListDictIter it(*palette_lists, &built_in_models(), nullptr); it.more(); it.next()) {
        const TemplatePaletteList* list = it.list();
        if (list == nullptr) continue;
        const QORString name = list->name();
        BaseSceneAsset* asset = nullptr;
        // A model of the same name in the previous list hands on its asset, and the manager is
        // asked to add the path only when that yields nothing.
        if (previous != nullptr) {
            const int a = previous->find_model(name);
            if (a >= 0) asset = previous->model(a)->asset();
        }
        if (asset == nullptr && assets != nullptr) asset = assets->add(list->model_path(), kModelAssets);
        std::vector<QORString> names;
        // A null palette still takes a slot, with an empty name, so that position j here stays
        // position j in the level's list, which is what a selection index refers to.
        for (PalPalette* p : list->palettes()) names.push_back(p != nullptr ? p->name() : QORString(""));
        models_.push_back(std::make_unique<ModelPaletteList>(name, asset, std::move(names)));
    }
}

// Each model is copied into a new object, so palette names can be changed in one list without
// touching the other; the assets stay shared.
LevelModelList::LevelModelList(const LevelModelList& other) : QORObject(other) {
    for (const auto& m : other.models_) models_.push_back(std::make_unique<ModelPaletteList>(*m));
}

// The version is kept because upgrade_palette_names needs it after reading has ended. An error
// stops the loop, and a model that came with it is discarded, while those read before it stay in
// the list.
LevelModelList::LevelModelList(QORIStream& in) : QORObject(in) {
    if (in.error() != 0) return;
    stream_version_ = in.version();
    const int n = read_count(in);
    for (int i = 0; i < n && in.error() == 0; ++i) {
        std::unique_ptr<ModelPaletteList> m = read_owned_unique<ModelPaletteList>(in, false);
        if (m != nullptr && in.error() == 0) models_.push_back(std::move(m));
    }
}

LevelModelList::~LevelModelList() = default;

void LevelModelList::storer(QOROStream& out) const {
    out.note_version(kVersion);
    QORObject::storer(out);
    out << count();
    for (const auto& m : models_) out << static_cast<const QORObject*>(m.get());
}

// Only models without an asset are looked up, so the call can be repeated as more assets become
// available. Those that cannot be found are left as they are.
void LevelModelList::resolve_assets(QORAssetManager* assets) {
    if (assets == nullptr) return;
    for (const auto& m : models_) {
        if (m->asset() != nullptr) continue;
        BaseSceneAsset* asset = m->asset_number() < 0 ? assets->add(m->model_path(), kModelAssets)
                                                      : assets->asset_for(m->asset_number(), kModelAssets);
        if (asset == nullptr) continue;
        m->set_asset(asset);
        // The flag is sampled before check() so that only a replacement made by that very call
        // marks the manager modified. An asset that had been replaced earlier changes nothing
        // here.
        const bool was_replaced = asset->replaced();
        asset->check();
        if (asset->replaced() && !was_replaced) assets->mark_modified();
    }
}

void LevelModelList::mark_assets_used() {
    for (const auto& m : models_)
        if (m->asset() != nullptr) m->asset()->set_in_use(1);
}

// Replaces internal palette names by the current ones, for streams older than version 135. It
// needs a path for each model, from its asset or from the stream, and skips a model that has none.
void LevelModelList::upgrade_palette_names() {
    if (stream_version_ >= kCurrentNamesVersion) return;
    for (int i = 0; i < count(); ++i) {
        const QORString path = model_path_of(i);
        if (path.is_empty()) continue;
        QORFileReference model(path);
        std::unique_ptr<QORFileReferenceList> primary(model.referrers("Palettes"));
        std::unique_ptr<QORFileReferenceList> secondary(model.referrers("SecondaryPalettes"));
        ModelPaletteList& m = *models_[static_cast<size_t>(i)];
        for (int j = 0; j < m.palette_count(); ++j) {
            const QORString n = m.palette_name(j);
            bool settled = false;
            QORString name = current_name(primary.get(), n, settled);
            // The secondary palettes are searched only if the primary ones do not know the name. A
            // name found in neither list is kept as read.
            if (!settled) name = current_name(secondary.get(), n, settled);
            if (settled) m.set_palette_name(j, name);
        }
    }
}

// The list keeps ownership, so the pointer is good only while the list lives and its models are
// not replaced.
ModelPaletteList* LevelModelList::model(int i) const {
    return i >= 0 && i < count() ? models_[static_cast<size_t>(i)].get() : nullptr;
}

QORString LevelModelList::model_name_of(int i) const {
    const ModelPaletteList* m = model(i);
    return m != nullptr ? m->model_name() : QORString("");
}

// The asset's file takes precedence; the path read from an older stream serves only until an asset
// is set.
QORString LevelModelList::model_path_of(int i) const {
    const ModelPaletteList* m = model(i);
    if (m == nullptr) return QORString("");
    return m->asset() != nullptr ? m->asset()->file().local_path() : m->model_path();
}

int LevelModelList::palette_count_of(int i) const {
    const ModelPaletteList* m = model(i);
    return m != nullptr ? m->palette_count() : 0;
}

QORString LevelModelList::palette_name_of(int i, int j) const {
    const ModelPaletteList* m = model(i);
    return m != nullptr ? m->palette_name(j) : QORString("ERROR");
}

int LevelModelList::find_model(const QORString& name) const {
    for (int i = 0; i < count(); ++i)
        if (models_[static_cast<size_t>(i)]->model_name() == name) return i;
    return -1;
}

int LevelModelList::find_palette(int i, const QORString& name) const {
    const ModelPaletteList* m = model(i);
    return m != nullptr ? m->find_palette(name) : -1;
}

// A negative n gives an empty list; cast directly to size_t, -1 would ask for an enormous one.
PaletteSelectionList::PaletteSelectionList(int n) : entries_(static_cast<size_t>(n > 0 ? n : 0)) {}

// The copy borrows the palette pointers and owns none of them, otherwise both destructors would
// delete the same palette. Borrowed palettes must not be used after the list that owns them has
// dropped them.
PaletteSelectionList::PaletteSelectionList(const PaletteSelectionList& other)
    : QORObject(other), entries_(other.entries_) {
    for (Entry& e : entries_) e.owned = false;
}

// Only the chosen indices are stored. Palettes held by an entry, such as blends, are not part of
// the stream, so every entry read starts with a null palette.
PaletteSelectionList::PaletteSelectionList(QORIStream& in) : QORObject(in) {
    if (in.error() != 0) return;
    const int n = read_count(in);
    for (int i = 0; i < n && in.error() == 0; ++i) {
        int s = -1;
        in >> s;
        if (in.error() == 0) entries_.push_back(Entry{s, nullptr, false});
    }
}

PaletteSelectionList::~PaletteSelectionList() {
    for (Entry& e : entries_) drop_palette(e);
}

void PaletteSelectionList::storer(QOROStream& out) const {
    out.note_version(kVersion);
    QORObject::storer(out);
    out << count();
    for (const Entry& e : entries_) out << e.selection;
}

// Palettes are compared by address, not by content, and ownership does not count. Two lists with
// equal indices but separate copies of a palette are therefore unequal.
bool PaletteSelectionList::is_equal(const QORObject* other) const {
    auto* o = dynamic_cast<const PaletteSelectionList*>(other);
    if (o == nullptr || o->count() != count()) return false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].selection != o->entries_[i].selection || entries_[i].palette != o->entries_[i].palette)
            return false;
    }
    return true;
}

int PaletteSelectionList::selection(int i) const {
    return i >= 0 && i < count() ? entries_[static_cast<size_t>(i)].selection : -1;
}

void PaletteSelectionList::drop_palette(Entry& e) {
    if (e.owned) delete e.palette;
    e.palette = nullptr;
    e.owned = false;
}

// Choosing an index also drops the palette held by the entry, even if the index stays the same.
// make_key_at relies on this to clear borrowed blends without changing the choice.
void PaletteSelectionList::set_selection(int i, int index) {
    if (i < 0 || i >= count()) return;
    Entry& e = entries_[static_cast<size_t>(i)];
    e.selection = index;
    drop_palette(e);
}

PalPalette* PaletteSelectionList::palette(int i) const {
    return i >= 0 && i < count() ? entries_[static_cast<size_t>(i)].palette : nullptr;
}

bool PaletteSelectionList::owns_palette(int i) const {
    return i >= 0 && i < count() && entries_[static_cast<size_t>(i)].owned;
}

// With owned set, the palette passes to this list on every path, even for an index out of range,
// where it is deleted at once so that the caller need not check.
void PaletteSelectionList::set_palette(int i, PalPalette* palette, bool owned) {
    if (i < 0 || i >= count()) {
        if (owned) delete palette;
        return;
    }
    Entry& e = entries_[static_cast<size_t>(i)];
    // Setting the palette already held must not go through drop_palette, which could delete the
    // very object being stored. Ownership can be gained here but not given up.
    if (e.palette == palette) {
        e.owned = e.owned || owned;
        return;
    }
    drop_palette(e);
    e.palette = palette;
    e.owned = owned;
}

// Returns a new list, owned by the caller, with one entry per new model. If the old models are A,
// B with choices 2, 0 and the new ones are B, A, entry 0 looks up the name of B's old palette 0
// and entry 1 that of A's old palette 2. A name that is gone gives -1. Palettes held by entries
// are not carried over.
PaletteSelectionList* PaletteSelectionList::remap(const LevelModelList* old_models,
                                                  const LevelModelList& new_models) const {
    auto* result = new (std::nothrow) PaletteSelectionList(new_models.count());
    if (result == nullptr || old_models == nullptr) return result;
    for (int i = 0; i < new_models.count(); ++i) {
        int a = old_models->find_model(new_models.model_name_of(i));
        // A model whose name is unknown to the old list gets a second try under its file name
        // without the extension.
        if (a < 0) {
            QORString leaf = new_models.model_path_of(i).leaf_name();
            leaf.replace_extension("");
            a = old_models->find_model(leaf);
        }
        const int b = selection(a);
        // selection() accepts a = -1, so the checks can follow it. The test against count() covers
        // an old model list that is longer than this selection.
        if (a < 0 || a >= count() || b < 0) continue;
        result->entries_[static_cast<size_t>(i)].selection =
            new_models.find_palette(i, old_models->palette_name_of(a, b));
    }
    return result;
}
