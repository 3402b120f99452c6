// The asset list of a scene: every file the scene uses, by category, each
// under an id unique within its category. Columns and nodes add their files
// and look them up by category and id. Read from the folder's file-reference
// side data, or from the "Assets" section of scenes of the earlier form.
#pragma once
#include <array>
#include <vector>

#include "BaseSceneAsset.h"
#include "QORObject.h"

class NameKeyDictionary;
class XSheetStoreController;

class QORAssetManager : public QORObject {
    QOR_DECLARE_CLASS(QORAssetManager)
public:
    QORAssetManager();
    QORAssetManager(const QORAssetManager&) = delete;
    QORAssetManager& operator=(const QORAssetManager&) = delete;
    // The earlier form: image, level and sound lists with their next ids.
    explicit QORAssetManager(QORIStream& in);
    // Deletes the lists and their assets.
    ~QORAssetManager() override;
    // The list cannot be stored this way; it is kept in the folder's side data.
    void storer(QOROStream& out) const override;

    virtual void mark_modified();
    virtual void clear_modified();
    bool is_modified() const;

    // A new asset for the file, entered under the category's next id; null for
    // a category outside 0..4.
    BaseSceneAsset* add(const QORString& path, int category);
    BaseSceneAsset* add_reference(const QORFileReference& file, int category);
    // Enters the asset under its category's next id; false (asset not taken)
    // when the category has no list.
    bool insert(BaseSceneAsset* asset);
    // Enters a new asset for the file under the id given; null when the id is
    // negative or taken, or the category has no list.
    BaseSceneAsset* insert_with_id(const QORFileReference& file, int category, int id);
    BaseSceneAsset* asset_for(int id, int category) const;
    // The category's assets in id order.
    std::vector<BaseSceneAsset*> assets(int category) const;
    int next_id(int category) const;
    int flags() const { return flags_; }

    // A new asset of the category's class for the reference (id 0).
    static BaseSceneAsset* make_asset(int category, const QORFileReference& file);
    static BaseSceneAsset* make_asset_for_path(const QORString& path, int category);

    // The asset list of the controller's scene folder: from its side data when
    // the folder has a "kvd" file, else from its "Assets" section. Never null;
    // a section that cannot be read leaves the controller failed.
    static QORAssetManager* read_scene_assets(XSheetStoreController& controller);
    // Records every asset, category by category, in the side data of folder
    // and writes that side data to file (the folder's "kvd" when file is
    // empty). 0 on success, else a stream error code.
    int write_scene_assets(const QORString& folder, const QORString& file) const;

private:
    // Checks a list read from a stream: every value an asset held once. False
    // (list emptied, nothing deleted) otherwise.
    bool take_read_list(int category, NameKeyDictionary* list);

    std::array<NameKeyDictionary*, kAssetCategoryCount> lists_{};
    std::array<int, kAssetCategoryCount> next_ids_{};
    int flags_ = 0;
};
