// A file a scene uses, kept in the scene's asset list by category and id: the
// file's reference, its name when added and whether a load check replaced it.
// Each category has its own class, which knows how to ask for the file again
// when it is lost.
#pragma once
#include <array>
#include <memory>

#include "QORFileReference.h"
#include "QORObject.h"
#include "QORString.h"

// Categories of scene assets; also the index of their lists in the asset manager.
enum SceneAssetCategory {
    kImageAssets = 0,
    kLevelAssets = 1,
    kSoundAssets = 2,
    kModelAssets = 3,
    kWorldAssets = 4,
    kAssetCategoryCount = 5,
};

// The key under which the file-reference side data lists a category's assets
// ("Images", "Levels", ...); null outside 0..4.
const char* asset_category_key(int category);

class BaseSceneAsset : public QORObject {
    QOR_DECLARE_CLASS(BaseSceneAsset)
public:
    BaseSceneAsset(int category, const QORFileReference& file);
    explicit BaseSceneAsset(QORIStream& in);
    ~BaseSceneAsset() override;
    void storer(QOROStream& out) const override;

    // True when the file was given up. The base has no file to check.
    virtual bool check();
    // The question put to the user about a lost file of this kind.
    virtual QORString prompt() const { return QORString(""); }

    int id() const { return id_; }
    void set_id(int id) { id_ = id; }
    int category() const { return category_; }
    const QORFileReference& file() const { return file_; }
    const QORString& name() const { return name_; }
    bool replaced() const { return replaced_; }
    void set_replaced(bool r) { replaced_ = r; }
    unsigned char in_use() const { return in_use_; }
    void set_in_use(unsigned char u) { in_use_ = u; }
    // Points the asset at another file, which replaces the one it had.
    void set_file(const QORString& path);

protected:
    // The check of the file-backed kinds: the current file locator's answer
    // becomes the file when it differs. True when the file was given up.
    bool check_with_locator();

private:
    int id_ = 0;
    int category_ = 0;
    QORFileReference file_;
    QORString name_;
    bool replaced_ = false;
    unsigned char in_use_ = 1;
    // The string objects read from a stream stay alive while the stream's
    // back-reference table may still name them.
    std::unique_ptr<QORObject> read_name_;
    std::unique_ptr<QORObject> read_path_;
};

class LevelAsset : public BaseSceneAsset {
    QOR_DECLARE_CLASS(LevelAsset)
public:
    explicit LevelAsset(const QORFileReference& file);
    explicit LevelAsset(QORIStream& in);
    void storer(QOROStream& out) const override;
    bool check() override { return check_with_locator(); }
    QORString prompt() const override { return QORString("Replace lost level"); }
    bool edit_registration() const { return edit_registration_; }
    void set_edit_registration(bool on) { edit_registration_ = on; }

private:
    bool edit_registration_ = false;
};

// Where raster assets register their files: the image layer's eight bitmap
// providers. Until the image layer installs them, raster assets hold no slots.
struct BitmapProviderHooks {
    static constexpr int kProviderCount = 8;
    // A slot handle of provider for the path, or -1.
    int (*register_path)(int provider, const QORString& path) = nullptr;
    void (*release)(int provider, int handle) = nullptr;
    // Whether the file behind a handle of provider can be read; null: not asked.
    bool (*readable)(int provider, int handle) = nullptr;
};
void set_bitmap_provider_hooks(const BitmapProviderHooks* hooks);

class RasterAsset : public BaseSceneAsset {
    QOR_DECLARE_CLASS(RasterAsset)
public:
    // Registers the file with every bitmap provider at once.
    explicit RasterAsset(const QORFileReference& file);
    // Read assets hold no slots until checked.
    explicit RasterAsset(QORIStream& in);
    ~RasterAsset() override;
    bool check() override;
    QORString prompt() const override { return QORString("Replace lost image"); }
    int slot(int provider) const;

private:
    void register_slots();
    void release_slots();
    // A file that is there but cannot be read would draw as nothing: alerted.
    void report_if_unreadable() const;

    std::array<int, BitmapProviderHooks::kProviderCount> slots_;
};

class SoundAsset : public BaseSceneAsset {
    QOR_DECLARE_CLASS(SoundAsset)
public:
    explicit SoundAsset(const QORFileReference& file) : BaseSceneAsset(kSoundAssets, file) {}
    explicit SoundAsset(QORIStream& in) : BaseSceneAsset(in) {}
    bool check() override { return check_with_locator(); }
    // Sound tracks and ".snd" sound files are asked for apart.
    QORString prompt() const override;
};

// Colour models are never stored through the asset list.
class ModelAsset : public BaseSceneAsset {
    QOR_DECLARE_CLASS(ModelAsset)
public:
    explicit ModelAsset(const QORFileReference& file) : BaseSceneAsset(kModelAssets, file) {}
    explicit ModelAsset(QORIStream& in);
    void storer(QOROStream& out) const override;
    bool check() override { return check_with_locator(); }
    QORString prompt() const override { return QORString("Replace lost color model"); }
};

class WorldAsset : public BaseSceneAsset {
    QOR_DECLARE_CLASS(WorldAsset)
public:
    explicit WorldAsset(const QORFileReference& file) : BaseSceneAsset(kWorldAssets, file) {}
    explicit WorldAsset(QORIStream& in) : BaseSceneAsset(in) {}
    bool check() override { return check_with_locator(); }
    QORString prompt() const override { return QORString("Replace world file"); }
};
