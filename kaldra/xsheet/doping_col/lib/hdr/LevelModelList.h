// What a palette column chooses from: the colour models a level's drawings use,
// each with the names of its palettes (LevelModelList of ModelPaletteList), and
// what one palette key holds, the chosen palette position per model
// (PaletteSelectionList). Positions are carried over by name when the model
// list is rebuilt.
#pragma once
#include <memory>
#include <vector>

#include "QORObject.h"
#include "QORString.h"

class BaseSceneAsset;
class PalPalette;
class PalTemplatePtrPaletteListPtrDict;
class QORAssetManager;

class ModelPaletteList : public QORObject {
    QOR_DECLARE_CLASS(ModelPaletteList)
public:
    static constexpr int kVersion = 148;

    // Takes the asset's number; the asset stays the scene's.
    ModelPaletteList(const QORString& name, BaseSceneAsset* asset, std::vector<QORString> palette_names);
    ModelPaletteList(const ModelPaletteList& other);
    ModelPaletteList& operator=(const ModelPaletteList& other);
    explicit ModelPaletteList(QORIStream& in);
    ~ModelPaletteList() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new (std::nothrow) ModelPaletteList(*this); }

    const QORString& model_name() const { return model_name_; }
    // Only streams of class versions 129 to 147 give it.
    const QORString& model_path() const { return model_path_; }
    int asset_number() const { return asset_number_; }
    BaseSceneAsset* asset() const { return asset_; }
    void set_asset(BaseSceneAsset* asset);
    int palette_count() const { return static_cast<int>(palette_names_.size()); }
    // "ERROR" outside the list.
    QORString palette_name(int j) const;
    // Ignored outside the list.
    void set_palette_name(int j, const QORString& name);
    // The first position of the name, else -1.
    int find_palette(const QORString& name) const;

private:
    QORString model_name_;
    QORString model_path_;
    int asset_number_ = -1;
    BaseSceneAsset* asset_ = nullptr;
    std::vector<QORString> palette_names_;
};

class LevelModelList : public QORObject {
    QOR_DECLARE_CLASS(LevelModelList)
public:
    static constexpr int kVersion = 135;

    // The models of a level's palette lists, leaving out the system and
    // "Default Ink" templates. A model of the previous list of the same name
    // keeps its asset; the others get a new colour-model asset.
    LevelModelList(const PalTemplatePtrPaletteListPtrDict* palette_lists, QORAssetManager* assets,
                   const LevelModelList* previous);
    LevelModelList(const LevelModelList& other);
    LevelModelList& operator=(const LevelModelList&) = delete;
    explicit LevelModelList(QORIStream& in);
    ~LevelModelList() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new (std::nothrow) LevelModelList(*this); }

    // Binds every unbound model to its colour-model asset, adding one for a
    // model known only by path, and runs the asset's lost-file check.
    void resolve_assets(QORAssetManager* assets);
    void mark_assets_used();
    // Lists read from streams older than 135 may name palettes by their
    // internal names: those become the palette files' names.
    void upgrade_palette_names();

    int count() const { return static_cast<int>(models_.size()); }
    int stream_version() const { return stream_version_; }
    ModelPaletteList* model(int i) const;
    QORString model_name_of(int i) const;
    // The path of the model's asset (of its stored path while unbound).
    QORString model_path_of(int i) const;
    int palette_count_of(int i) const;
    QORString palette_name_of(int i, int j) const;
    // The first model (palette of model i) with the name, else -1.
    int find_model(const QORString& name) const;
    int find_palette(int i, const QORString& name) const;

private:
    std::vector<std::unique_ptr<ModelPaletteList>> models_;
    int stream_version_ = kVersion;
};

class PaletteSelectionList : public QORObject {
    QOR_DECLARE_CLASS(PaletteSelectionList)
public:
    static constexpr int kVersion = 111;

    // n models, nothing chosen.
    explicit PaletteSelectionList(int n);
    // The same choices and cached palettes, none of them owned.
    PaletteSelectionList(const PaletteSelectionList& other);
    PaletteSelectionList& operator=(const PaletteSelectionList&) = delete;
    explicit PaletteSelectionList(QORIStream& in);
    // Deletes the owned cached palettes.
    ~PaletteSelectionList() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new (std::nothrow) PaletteSelectionList(*this); }
    bool is_equal(const QORObject* other) const override;

    int count() const { return static_cast<int>(entries_.size()); }
    // -1 (nothing chosen) outside the list.
    int selection(int i) const;
    // Drops model i's cached palette.
    void set_selection(int i, int index);
    PalPalette* palette(int i) const;
    bool owns_palette(int i) const;
    void set_palette(int i, PalPalette* palette, bool owned);
    // The choices carried from the old model list to the new one by model and
    // palette name (a model not found by name is looked up by its folder's
    // name); the caller owns the new list.
    PaletteSelectionList* remap(const LevelModelList* old_models, const LevelModelList& new_models) const;

private:
    struct Entry {
        int selection = -1;
        PalPalette* palette = nullptr;
        bool owned = false;
    };
    void drop_palette(Entry& e);

    std::vector<Entry> entries_;
};
