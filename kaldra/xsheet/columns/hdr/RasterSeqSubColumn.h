// Raster-sequence tracks: each key cell names an image file, bound to an image
// asset of the scene so that the scene knows, checks and replaces every file
// it uses. The track never loads an image itself.
#pragma once
#include <memory>

#include "CellData.h"
#include "KeyCell.h"
#include "SubColumn.h"

class BaseSceneAsset;
class QORAssetManager;
class QORStringList;
class XSheet;

class RasterSeqCellData : public CellData {
    QOR_DECLARE_CLASS(RasterSeqCellData)
public:
    explicit RasterSeqCellData(BaseCell* owner = nullptr) : CellData(owner) {}
    RasterSeqCellData(const RasterSeqCellData& other);
    RasterSeqCellData& operator=(const RasterSeqCellData&) = delete;
    explicit RasterSeqCellData(QORIStream& in);
    ~RasterSeqCellData() override;
    void storer(QOROStream& out) const override;
    CellData* clone() const override { return new RasterSeqCellData(*this); }
    // Binds the file (unless the sheet is read-only); true when the user gave it up.
    bool file_check() override;

    void set_file_name(const QORString& path);
    // Drops the binding and binds again in the scene the cell is now in.
    void forget_asset();
    // Binds the data to an image asset of its scene when it has none yet; with
    // refresh, a replaced file marks the key changed.
    void resolve(bool refresh);
    void update_label();
    void add_file_name_to(QORStringList& list, bool unique) const;
    void mark_asset_used();

    const QORString* file_name() const { return file_name_.get(); }
    int asset_id() const { return asset_id_; }
    BaseSceneAsset* asset() const { return asset_; }

private:
    KeyCell* key() const;
    QORAssetManager* assets() const;

    std::unique_ptr<QORString> file_name_;
    int asset_id_ = -1;
    BaseSceneAsset* asset_ = nullptr;
};

class RasterSeqKeyCell : public KeyCell {
    QOR_DECLARE_CLASS(RasterSeqKeyCell)
public:
    explicit RasterSeqKeyCell(SubColumn* track = nullptr, int frame = -1, int id = 0) : KeyCell(track, frame, id) {}
    RasterSeqKeyCell(const RasterSeqKeyCell& other) = default;
    explicit RasterSeqKeyCell(QORIStream& in) : KeyCell(in) {}
    ~RasterSeqKeyCell() override;
    BaseCell* clone() const override { return new RasterSeqKeyCell(*this); }
    CellData* make_data() override { return new RasterSeqCellData(this); }
    int type_code() const override { return 4; }
    // Images are held or shown on one frame; never mixed.
    bool allows_interpolation(int mode) const override { return mode != kKeyInterpolate; }
};

class RasterSeqSubColumn : public SubColumn {
    QOR_DECLARE_CLASS(RasterSeqSubColumn)
public:
    RasterSeqSubColumn() = default;
    RasterSeqSubColumn(const RasterSeqSubColumn& other) = default;
    explicit RasterSeqSubColumn(QORIStream& in) : SubColumn(in) {}
    ~RasterSeqSubColumn() override;
    SubColumn* clone() const override { return new RasterSeqSubColumn(*this); }
    // Binds every cell again in the scene of the new parent.
    void set_parent(SubColumn* column) override;
    int type_code() const override { return 4; }
    KeyCell* new_key_cell(int id) override;
    void collect_file_names(QORStringList& list, bool unique) override;
    void mark_assets_used() override;

    // The image asset shown at the frame; null without a cell or an asset.
    BaseSceneAsset* asset_at(int frame);
    // The frame's image as the slot handle of one of the asset's bitmap
    // providers; -1 for no image.
    int image_slot(int frame, int provider);

    // How a track reaches the asset list of the scene that holds its sheet;
    // the scene document installs it. Without one cells stay unbound.
    using AssetManagerLookup = QORAssetManager* (*)(const XSheet& sheet);
    static void set_asset_manager_lookup(AssetManagerLookup lookup);
    static QORAssetManager* asset_manager_of(SubColumn* track);
};
