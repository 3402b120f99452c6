#include "CNodeInkPaint.h"

#include "BaseSceneAsset.h"
#include "BitmapAlignment.h"
#include "CNodeGraph.h"
#include "CNodeInkPaintOp.h"
#include "ChangeManager.h"
#include "ColourModelUpdate.h"
#include "Drawing.h"
#include "DopingSubColumn.h"
#include "LockedDrawing.h"
#include "PaletteSubColumn.h"
#include "DrawingList.h"
#include "DrawingObjectProvider.h"
#include "DrawingProvider.h"
#include "FileLocator.h"
#include "InkPaintPlugin.h"
#include "LevelAttributes.h"
#include "LevelPalettes.h"
#include "LevelDialogHooks.h"
#include "LevelModelCheck.h"
#include "ModelDrawingTable.h"
#include "PaletteLookupTable.h"
#include "ProvidedDrawing.h"
#include "QORAssetManager.h"
#include "QORFileReference.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORScene.h"
#include "QORStringList.h"
#include "Settings.h"
#include "TemplatePaletteList.h"
#include "XSheet.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeInkPaint, ink_paint_plugin_start_up)

namespace {

// Streams older than these carry a text, and before that an integer, after the node.
constexpr int kTextDroppedVersion = 135;
constexpr int kIntDroppedVersion = 95;

LevelDialogHooks*& hooks_slot() {
    static LevelDialogHooks* hooks = nullptr;
    return hooks;
}

// The table (taken) shared, keeping alive the lookup its entries point at.
std::shared_ptr<ModelDrawingTable> shared_model_table(ModelDrawingTable* table,
                                                      std::shared_ptr<PaletteLookupTable> lookup) {
    if (table == nullptr) return nullptr;
    return std::shared_ptr<ModelDrawingTable>(table, [lookup = std::move(lookup)](ModelDrawingTable* t) { delete t; });
}


}  // namespace

LevelDialogHooks* LevelDialogHooks::installed() { return hooks_slot(); }
void LevelDialogHooks::install(LevelDialogHooks* hooks) { hooks_slot() = hooks; }

CNodeInkPaint::CNodeInkPaint() = default;

CNodeInkPaint::CNodeInkPaint(QORFileReference* folder, BaseSceneAsset* asset, bool key_naming_pending, bool doped)
    : level_folder_(folder), key_naming_pending_(key_naming_pending ? 1 : 0) {
    open_level(false);
    // The drawing track binds to the level (and imports a doped level's
    // drawings) when the column joins a sheet.
    auto* drawings = new DopingSubColumn(doped);
    add_sub_column(1, drawings, QORString("Drawing"));
    add_sub_column(2, new PaletteSubColumn(), QORString("Palette"));
    check_referenced_files();
    if (asset != nullptr) drawings->set_asset_index(asset->id());
    drawings->find_all_drawings();
}

CNodeInkPaint::CNodeInkPaint(const CNodeInkPaint& other)
    : DWNode(other),
      level_folder_(other.level_folder_ != nullptr ? new (std::nothrow) QORFileReference(*other.level_folder_)
                                                   : nullptr),
      drawings_changed_(other.drawings_changed_) {
    if (other.drawing_list_ != nullptr) {
        drawing_list_ = new (std::nothrow) DrawingList(*other.drawing_list_);
        if (drawing_list_ != nullptr) drawing_list_->reregister_all(0);
    }
    if (other.palette_lists_ != nullptr) {
        palette_lists_ = copy_palette_list_dict(*other.palette_lists_);
        reacquire_palette_lists(palette_lists_);
    }
    // The lookup gets a model table of its own.
    if (other.lookup_ != nullptr && other.lookup_->models() != nullptr)
        lookup_.reset(new (std::nothrow)
                          PaletteLookupTable(*other.lookup_, new PalTemplateTable(*other.lookup_->models()), true));
    // The drawings by model are shared (their entries point at the other's
    // lookup, which the table keeps); the copy holds its own use of each.
    model_table_ = other.model_table_;
    if (model_table_ != nullptr) reregister_index_drawings(*model_table_, 0);
    // The copied track remembers the folder the copy is to be bound to.
    DopingSubColumn* track = drawing_track();
    rebind_pending_ = track != nullptr && track->relink() ? 1 : 0;
}

CNodeInkPaint::CNodeInkPaint(QORIStream& in) : DWNode(in) {
    if (in.error() != 0) return;
    const int v = in.version();
    if (v < kTextDroppedVersion) {
        QORString dropped;
        read_string(in, dropped);
        if (v < kIntDroppedVersion && in.error() == 0) {
            int unused = 0;
            in >> unused;
        }
    }
}

CNodeInkPaint::~CNodeInkPaint() {
    drop_level();
    // Renderings of drawings that went with this level are dropped.
    DrawingProviderSection section("CNodeInkPaint::~CNodeInkPaint");
    purge_unloaded(rendered_drawing_provider());
    purge_unloaded(rendered_drawing_provider_16());
}

void CNodeInkPaint::storer(QOROStream& out) const {
    out.note_version(kVersion);
    DWNode::storer(out);
    // Storing the node is when its level is written back.
    const_cast<CNodeInkPaint*>(this)->flush_drawings(false);
}

void CNodeInkPaint::drop_level() {
    if (model_table_ != nullptr) release_index_drawings(*model_table_);
    if (drawing_list_ != nullptr) drawing_list_->release_all();
    if (palette_lists_ != nullptr) release_palette_lists(palette_lists_);
    model_table_.reset();
    lookup_.reset();
    delete drawing_list_;
    drawing_list_ = nullptr;
    if (palette_lists_ != nullptr) delete_palette_list_dict(palette_lists_);
    palette_lists_ = nullptr;
}

bool CNodeInkPaint::load_level() { return open_level(true); }

bool CNodeInkPaint::open_level(bool refuse_unchecked) {
    if (level_folder_ == nullptr) return false;
    drop_level();
    std::unique_ptr<QORFileReferenceList> drawings(level_folder_->referrers(drawings_key()));
    QORStringList paths;
    // A moved or renamed level folder still lists its drawings where they
    // were: the locator finds them where the folder went.
    for (FileRefDictIter it(drawings.get()); it.more(); it.next())
        if (const QORFileReference* ref = it.value()) {
            bool missing = false;
            const QORString found = current_file_locator()->check(ref->local_path(), "Replace lost drawing", &missing);
            paths.add(found.is_empty() ? ref->local_path() : found);
        }
    if (refuse_unchecked && current_file_locator()->stop_requested()) return true;
    drawing_list_ = DrawingList::from_paths(paths, 0);
    if (drawing_list_ != nullptr && check_level_colour_models(*drawing_list_, 0, 0) && refuse_unchecked) {
        // A refused level leaves no uses of its drawings behind.
        drop_level();
        return true;
    }
    LevelPaletteContext context;
    context.cm = &level_history();
    PaletteLookupTable* lookup = nullptr;
    ModelDrawingTable* table = nullptr;
    open_level_palettes(*level_folder_, paths, nullptr, nullptr, drawing_list_, palette_lists_, lookup, &table, true,
                        context, LevelPaletteOptions(), false);
    lookup_.reset(lookup);
    model_table_ = shared_model_table(table, lookup_);
    return false;
}

void CNodeInkPaint::set_level(QORFileReference* folder) {
    drop_level();
    level_folder_.reset(folder);
    drawings_changed_ = 0;
    open_level(false);
}

bool CNodeInkPaint::check_referenced_files() {
    if (defaults_bool("SkipLoadChecks", false)) return false;
    // The locator is asked after each drawing whether the user chose to stop.
    bool stopped = false;
    if (drawing_list_ != nullptr) drawing_list_->reload_registration(&stopped);
    return stopped;
}

CNodeInkPaint::LevelState CNodeInkPaint::level_state() const {
    return LevelState{level_folder_.get(), drawing_list_, palette_lists_, lookup_, model_table_, drawings_changed_};
}

void CNodeInkPaint::set_level_state(const LevelState& state) {
    (void)level_folder_.release();
    level_folder_.reset(state.folder);
    drawing_list_ = state.drawing_list;
    palette_lists_ = state.palette_lists;
    lookup_ = state.lookup;
    model_table_ = state.model_table;
    drawings_changed_ = state.drawings_changed;
}

DopingSubColumn* CNodeInkPaint::drawing_track() const { return dynamic_cast<DopingSubColumn*>(get_sub_column(1)); }

namespace {

LevelAsset* level_asset_of(const CNodeInkPaint& node, const DopingSubColumn* track) {
    QORAssetManager* assets = track != nullptr ? node.scene_assets() : nullptr;
    return assets != nullptr ? dynamic_cast<LevelAsset*>(assets->asset_for(track->asset_index(), kLevelAssets)) : nullptr;
}

}  // namespace

bool CNodeInkPaint::asset_flag() const {
    const LevelAsset* asset = level_asset_of(*this, drawing_track());
    return asset != nullptr && asset->edit_registration();
}

void CNodeInkPaint::set_asset_flag(bool flag) {
    if (LevelAsset* asset = level_asset_of(*this, drawing_track())) asset->set_edit_registration(flag);
}

PaletteSubColumn* CNodeInkPaint::palette_track() const {
    return dynamic_cast<PaletteSubColumn*>(get_sub_column(2));
}

bool CNodeInkPaint::reduced_open() const { return graph() != nullptr && graph()->reduced_open(); }

bool CNodeInkPaint::bind_to_owner() {
    if (DWNode::bind_to_owner()) return true;
    // A node read without its column (a damaged scene) has nowhere to keep a palette track.
    if (column() != nullptr && get_sub_column(2) == nullptr)
        add_sub_column(2, new PaletteSubColumn(), QORString("Palette"));
    DopingSubColumn* track = drawing_track();
    rebind_pending_ = track != nullptr && track->relink() ? 1 : 0;
    retain_pending_ = true;
    const bool reduced = reduced_open();
    if (rebind_pending_ == 0 && !reduced && track != nullptr) {
        QORAssetManager* assets = scene_assets();
        BaseSceneAsset* asset = assets != nullptr ? assets->asset_for(track->asset_index(), kLevelAssets) : nullptr;
        if (asset != nullptr) {
            // The asset's check may ask for a moved level; giving it up stops the load.
            if (asset->check()) return true;
            drop_level();
            level_folder_ = std::make_unique<QORFileReference>(asset->file().local_path());
            if (check_colour_model_update(*level_folder_, 0, 0)) return true;
            if (load_level()) return true;
            if (check_referenced_files()) return true;
        }
    }
    if (!reduced && track != nullptr) {
        // Finding the keys' drawings while loading is no change to the sheet.
        const bool quiet = track->quiet();
        track->set_quiet(true);
        track->find_all_drawings();
        track->set_quiet(quiet);
    }
    return false;
}

void CNodeInkPaint::refresh() {
    PaletteSubColumn* palettes = palette_track();
    if (reduced_open() || palettes == nullptr) return;
    palettes->resolve_models();
    palettes->sync_models();
    // The graph refreshes twice after a load; the read keys' palettes are
    // counted in the repository once.
    if (retain_pending_) palettes->retain_all();
    retain_pending_ = false;
}

void CNodeInkPaint::added_to_graph() {
    DWNode::added_to_graph();
    if (rebind_pending_ != 0) {
        rebind_pending_ = 0;
        DopingSubColumn* track = drawing_track();
        // Bound here, the copy must not be bound again from the track when it
        // is read back.
        if (track != nullptr) track->take_relink();
        relink_level();
        const bool refused = load_level();
        // Refused, the level is gone: no key may keep a drawing of the level
        // the copy was made from.
        if (track != nullptr) track->find_all_drawings();
        if (refused) return;
    }
    enter_level_asset();
    if (PaletteSubColumn* palettes = palette_track()) palettes->sync_models();
    if (key_naming_pending_ != 0) {
        if (LevelDialogHooks* hooks = LevelDialogHooks::installed())
            if (DopingSubColumn* track = drawing_track())
                if (drawing_list_ != nullptr) hooks->set_up_key_naming(*track, *drawing_list_, true);
        key_naming_pending_ = 0;
    }
}

void CNodeInkPaint::enter_level_asset() {
    DopingSubColumn* track = drawing_track();
    QORAssetManager* assets = scene_assets();
    if (level_folder_ == nullptr || track == nullptr || assets == nullptr) return;
    const BaseSceneAsset* present = assets->asset_for(track->asset_index(), kLevelAssets);
    if (present != nullptr && present->file().local_path() == level_folder_->local_path()) return;
    if (BaseSceneAsset* asset = assets->add_reference(QORFileReference(level_folder_->local_path(), 0, true),
                                                      kLevelAssets))
        track->set_asset_index(asset->id());
}

void CNodeInkPaint::relink_level() {
    DopingSubColumn* track = drawing_track();
    if (track == nullptr || track->stored_path().is_null() || track->stored_path().is_empty()) return;
    QORString path = track->stored_path();
    QORAssetManager* assets = scene_assets();
    BaseSceneAsset* asset =
        assets != nullptr ? assets->add_reference(QORFileReference(path, 0, true), kLevelAssets) : nullptr;
    // The track names the new asset, so that the scene finds this level again
    // when it is read.
    if (asset != nullptr) {
        path = asset->file().local_path();
        track->set_asset_index(asset->id());
    }
    drop_level();
    level_folder_ = std::make_unique<QORFileReference>(path);
}

QORString CNodeInkPaint::description() const {
    PaletteSubColumn* palettes = palette_track();
    return palettes != nullptr ? palettes->palette_label() : QORString("");
}

bool CNodeInkPaint::flush_drawings(bool partial) {
    if (level_folder_ == nullptr || drawing_list_ == nullptr) return true;
    bool ok = true;
    bool created = false;
    if (!partial)
        if (DopingSubColumn* track = drawing_track()) created = track->create_missing_drawings();
    if (created || drawings_changed_ != 0) {
        QORFileReferenceList list;
        // Records are added at the head: from the last drawing, so that the list reads back in order.
        for (int i = drawing_list_->count() - 1; i >= 0; --i) {
            const int id = drawing_list_->id_at(i);
            ProvidedDrawing* d = lock_drawing(id);
            if (d != nullptr) {
                QORFileReference ref = drawing_reference(*d);
                list.add(FileReferenceRecord(*level_folder_, ref, drawings_key()));
                // A renamed drawing's "Name" lives in its side data, written with the list.
                if (ref.save_side_data() != 0) ok = false;
            }
            unlock_drawing(id);
        }
        if (store_list_attribute(*level_folder_, drawings_key(), &list) == 0) {
            drawing_list_->set_dirty(false);
            drawings_changed_ = 0;
        } else {
            ok = false;
        }
    }
    return drawing_list_->flush() && ok;
}

CNodeOp* CNodeInkPaint::make_op(int) { return new (std::nothrow) CNodeInkPaintOp(this); }

QORString CNodeInkPaint::source_description() const {
    return level_folder_ != nullptr ? level_folder_->local_path() : QORString("");
}

int CNodeInkPaint::drawing_at(int frame) const {
    auto* track = dynamic_cast<DopingSubColumn*>(get_sub_column(1));
    return track != nullptr ? track->drawing_at(frame) : -1;
}

// The palette track chooses; it makes a blend's palettes the first time a
// frame between two keys is asked for.
const PaletteSelectionList* CNodeInkPaint::palettes_at(int frame) const {
    auto* track = dynamic_cast<PaletteSubColumn*>(get_sub_column(2));
    return track != nullptr ? track->palettes_at(frame) : nullptr;
}

QORColour CNodeInkPaint::colour_at() const {
    auto* track = dynamic_cast<DopingSubColumn*>(get_sub_column(1));
    return track != nullptr ? track->colour_value() : QORColour();
}

BoundRect CNodeInkPaint::bounds_at(int frame) const { return drawing_bounds(drawing_at(frame)); }

BoundRect CNodeInkPaint::drawing_bounds(int drawing_id) {
    LockedDrawing d(drawing_id);
    if (d.get() == nullptr) return BoundRect();
    return BoundRect(QORRectangle(Vector2(0, 0), Vector2(d.get()->width(), d.get()->height())));
}

Matrix44 CNodeInkPaint::transform_at(int frame) { return drawing_matrix(drawing_at(frame)); }

Matrix44 CNodeInkPaint::drawing_matrix(int drawing_id) {
    LockedDrawing d(drawing_id);
    auto* drawing = dynamic_cast<Drawing*>(d.get());
    const BitmapAlignment* alignment = drawing != nullptr ? drawing->inq_alignment() : nullptr;
    return alignment != nullptr ? Matrix44(alignment->matrix(false)) : Matrix44();
}

QORString CNodeInkPaint::level_name() const {
    if (level_folder_ == nullptr) return QORString("");
    QORString name = level_folder_->lookup_attribute("Name");
    return name.is_null() ? QORString("") : name;
}

void CNodeInkPaint::set_level_name(const QORString& name) {
    if (level_folder_ != nullptr) level_folder_->set_attribute("Name", name);
}

void CNodeInkPaint::invalidate() {
    drawings_changed_ = 0;
    if (graph() != nullptr) graph()->invalidate_downstream(this);
}

CNode* CNodeInkPaint::make_from_dialog(CNodeGraph* graph, unsigned char* more) {
    return make_chosen_level(graph, more, 0, [](QORFileReference* folder, BaseSceneAsset* asset) {
        return new (std::nothrow) CNodeInkPaint(folder, asset, false);
    });
}

CNode* CNodeInkPaint::make_chosen_level(CNodeGraph* graph, unsigned char* more, int mode, LevelMaker make) {
    const bool asked_more = more != nullptr;
    if (more != nullptr) *more = 0;
    LevelDialogHooks* hooks = LevelDialogHooks::installed();
    if (hooks == nullptr) return nullptr;
    hooks->begin();
    QORFileReference* folder = nullptr;
    QORString path;
    bool further = false;
    CNode* node = nullptr;
    if (hooks->choose_level(folder, path, further, mode)) {
        XSheet* sheet = XSNode::sheet_of(graph);
        auto* scene = sheet != nullptr ? dynamic_cast<QORScene*>(sheet->scene()) : nullptr;
        QORAssetManager* assets = scene != nullptr ? scene->assets() : nullptr;
        BaseSceneAsset* asset =
            assets != nullptr ? assets->add_reference(QORFileReference(path, 0, true), kLevelAssets) : nullptr;
        node = make(folder, asset);
        if (node == nullptr) delete folder;
    } else {
        delete folder;
    }
    if (more != nullptr) *more = further ? 1 : 0;
    // Further levels of the same choice keep the interactive handler.
    if (!(asked_more && further)) hooks->end();
    return node;
}

ChangeManager& CNodeInkPaint::level_history() {
    static ChangeManager history(50);
    return history;
}
