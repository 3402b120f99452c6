/*
 * Ties the key cells of an image track to files known to an asset manager. Each cell's data holds
 * a file name, an asset id and the asset itself; resolve finds the asset from the id first and
 * from the name second, and brings the other two into line. The manager is reached from the data
 * through its key, track and sheet, by a lookup function that all tracks share. Data outside such
 * a chain keeps its name and id but gets no asset.
 */
#include "RasterSeqSubColumn.h"

#include <new>

#include "BaseCellList.h"
#include "BaseSceneAsset.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "QORAssetManager.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORStringList.h"
#include "XSheet.h"

namespace {

constexpr int kFileNameVersion = 97;

RasterSeqSubColumn::AssetManagerLookup asset_lookup = nullptr;

// The cell data of the ink-and-paint plug-in's doping tracks, by name only, so
// that the image cells, registered under it, still read as cell data.
ClassDescriptor* doping_cell_data() {
    // Runs once, on the first call, and takes a descriptor already registered under the name
    // before making one.
    static ClassDescriptor* d = [] {
        ClassManager* registry = ClassManager::instance();
        if (ClassDescriptor* known = registry->inq_descriptor("DopingCellData")) return known;
        return new ClassDescriptor("DopingCellData", "CellData", nullptr, -1, registry);
    }();
    return d;
}
// Static objects of one file are initialised in order, so the base class name is registered before
// the class definitions below refer to it.
[[maybe_unused]] ClassDescriptor* const doping_registered = doping_cell_data();

}  // namespace

QOR_DEFINE_CLASS(RasterSeqSubColumn, "SubColumn", -1)
QOR_DEFINE_CLASS(RasterSeqKeyCell, "KeyCell", -1)
QOR_DEFINE_CLASS(RasterSeqCellData, "DopingCellData", kFileNameVersion)

// ---- RasterSeqCellData

RasterSeqCellData::RasterSeqCellData(const RasterSeqCellData& other)
    : CellData(other),
      file_name_(other.file_name_ ? std::make_unique<QORString>(*other.file_name_) : nullptr),
      asset_id_(other.asset_id_),
      asset_(other.asset_) {}

RasterSeqCellData::RasterSeqCellData(QORIStream& in) : CellData(in) {
    if (in.error() != 0) return;
    in >> asset_id_;
    // Data of version 96 or below ends with the id; file_name_ then stays null until resolve takes
    // a path from the asset.
    if (in.error() != 0 || in.version() <= 96) return;
    QORObject* ob = in.read_object(QORString::descriptor());
    if (ob == nullptr) return;
    const bool back = in.last_read_was_back_reference();
    auto* name = dynamic_cast<QORString*>(ob);
    if (name == nullptr) {
        if (!back) delete ob;
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    // A string that something read before holds is copied, not taken.
    if (back)
        file_name_ = std::make_unique<QORString>(*name);
    else
        file_name_.reset(name);
}

RasterSeqCellData::~RasterSeqCellData() = default;

void RasterSeqCellData::storer(QOROStream& out) const {
    // The reading constructor looks for the name from version 97 on, so that version is noted for
    // what is written here.
    out.note_version(kFileNameVersion);
    CellData::storer(out);
    out << asset_id_ << static_cast<const QORObject*>(file_name_.get());
}

KeyCell* RasterSeqCellData::key() const {
    BaseCell* cell = owner();
    // The check makes the cast valid. For a cell that is no key the result is null, so assets
    // gives null too and resolve does nothing.
    return cell != nullptr && cell->is_key() ? static_cast<KeyCell*>(cell) : nullptr;
}

QORAssetManager* RasterSeqCellData::assets() const {
    KeyCell* k = key();
    return k ? RasterSeqSubColumn::asset_manager_of(k->subcolumn()) : nullptr;
}

void RasterSeqCellData::set_file_name(const QORString& path) {
    file_name_ = std::make_unique<QORString>(path);
    // Both must be cleared before resolve: it returns at once while asset_ is set, and a kept id
    // would fetch the former asset and overwrite the new name with its path.
    asset_id_ = -1;
    asset_ = nullptr;
    resolve(true);
    update_label();
}

// Keeps the file name, from which resolve can add the image to the manager of the sheet the track
// is in now.
void RasterSeqCellData::forget_asset() {
    asset_ = nullptr;
    asset_id_ = -1;
    resolve(true);
    update_label();
}

void RasterSeqCellData::resolve(bool refresh) {
    KeyCell* k = key();
    QORAssetManager* manager = assets();
    if (k == nullptr || manager == nullptr || asset_ != nullptr) return;
    if (asset_id_ >= 0) {
        asset_ = manager->asset_for(asset_id_, kImageAssets);
        // The replaced flag is taken down in either case; refresh decides only whether the key is
        // told of the change.
        if (asset_ != nullptr && asset_->replaced()) {
            if (refresh) k->changed();
            asset_->set_replaced(false);
        }
        if (asset_ != nullptr && !asset_->file().local_path().is_empty()) {
            file_name_ = std::make_unique<QORString>(asset_->file().local_path());
            return;
        }
        // An asset without a local path is let go and the file name decides. If there is no name
        // or add gives null, the old id stays.
        asset_ = nullptr;
    }
    if (file_name_ == nullptr || file_name_->is_empty()) return;
    asset_ = manager->add(*file_name_, kImageAssets);
    if (asset_ != nullptr) asset_id_ = asset_->id();
}

// Returns what the asset's own check says, or false when the cell has no asset.
bool RasterSeqCellData::file_check() {
    KeyCell* k = key();
    auto* sheet = k && k->subcolumn() ? dynamic_cast<XSheet*>(k->subcolumn()->xsheet()) : nullptr;
    // On a read-only sheet nothing new is resolved, but an asset already held is still checked.
    if (sheet == nullptr || !sheet->read_only()) resolve(false);
    if (asset_ == nullptr) return false;
    const bool given_up = asset_->check();
    // A located file is the one the cell names from now on.
    if (!given_up && !asset_->file().local_path().is_empty())
        file_name_ = std::make_unique<QORString>(asset_->file().local_path());
    return given_up;
}

void RasterSeqCellData::update_label() {
    if (asset_ != nullptr) set_label(asset_->name());
}

void RasterSeqCellData::add_file_name_to(QORStringList& list, bool unique) const {
    if (file_name_ != nullptr) list.add(*file_name_, unique);
}

void RasterSeqCellData::mark_asset_used() {
    if (asset_ != nullptr) asset_->set_in_use(1);
}

// ---- key cell and track

RasterSeqKeyCell::~RasterSeqKeyCell() = default;

RasterSeqSubColumn::~RasterSeqSubColumn() = default;

void RasterSeqSubColumn::set_asset_manager_lookup(AssetManagerLookup lookup) { asset_lookup = lookup; }

QORAssetManager* RasterSeqSubColumn::asset_manager_of(SubColumn* track) {
    if (track == nullptr || asset_lookup == nullptr) return nullptr;
    auto* sheet = dynamic_cast<XSheet*>(track->xsheet());
    return sheet ? asset_lookup(*sheet) : nullptr;
}

void RasterSeqSubColumn::set_parent(SubColumn* column) {
    // The base call comes first, because forget_asset finds the manager through the sheet the
    // track belongs to.
    SubColumn::set_parent(column);
    for (BaseCell* c = keys().head(); c; c = c->next())
        if (auto* data = dynamic_cast<RasterSeqCellData*>(c->stored_data())) data->forget_asset();
}

KeyCell* RasterSeqSubColumn::new_key_cell(int id) { return new RasterSeqKeyCell(this, -1, id); }

void RasterSeqSubColumn::collect_file_names(QORStringList& list, bool) {
    // Each file once, whatever the caller asks.
    for (BaseCell* c = keys().head(); c; c = c->next())
        if (auto* data = dynamic_cast<RasterSeqCellData*>(c->stored_data())) data->add_file_name_to(list, true);
}

void RasterSeqSubColumn::mark_assets_used() {
    for (BaseCell* c = keys().head(); c; c = c->next())
        if (auto* data = dynamic_cast<RasterSeqCellData*>(c->stored_data())) data->mark_asset_used();
}

BaseSceneAsset* RasterSeqSubColumn::asset_at(int frame) {
    BaseCell* c = cell_at(frame);
    auto* data = c ? dynamic_cast<RasterSeqCellData*>(c->data()) : nullptr;
    return data ? data->asset() : nullptr;
}

// Gives -1 alike for a frame without a cell, a cell without an asset and an asset that is no
// RasterAsset.
int RasterSeqSubColumn::image_slot(int frame, int provider) {
    auto* raster = dynamic_cast<RasterAsset*>(asset_at(frame));
    return raster ? raster->slot(provider) : -1;
}
