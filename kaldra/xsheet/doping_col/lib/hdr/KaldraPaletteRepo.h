// The palette repository of one open scene: per colour model (keyed by its
// folder path) the palettes the scene knows, how many key cells use each,
// which has an editing window open, the palette columns to tell about changes,
// and whether the model's palette records must be stored.
#pragma once
#include "QORLinkedList.h"
#include "QORObject.h"
#include "QORString.h"

class KeyCell;
class PalPalette;
class QORFileReference;

// One palette of a folder; its position in the folder is its index.
class KaldraPalette : public QORObject {
    QOR_DECLARE_CLASS(KaldraPalette)
public:
    explicit KaldraPalette(PalPalette* palette) : palette_(palette) {}
    explicit KaldraPalette(QORIStream& in);
    KaldraPalette(const KaldraPalette&) = delete;
    KaldraPalette& operator=(const KaldraPalette&) = delete;
    // Closes the entry's window.
    ~KaldraPalette() override;
    void storer(QOROStream& out) const override;

    int use_count() const { return use_count_; }
    void set_use_count(int n) { use_count_ = n; }
    PalPalette* palette() const { return palette_; }
    // The window editing the palette (the interface's), or null.
    QORObject* window() const { return window_; }
    void set_window(QORObject* window) { window_ = window; }
    void close_window();

private:
    int use_count_ = 0;
    PalPalette* palette_ = nullptr;  // the palette registry's
    QORObject* window_ = nullptr;
};

// A palette column told about the changes of one model's palettes; the
// palette column gives the hooks their meaning.
class KaldraPaletteFolderWatcher : public QORObject {
    QOR_DECLARE_CLASS(KaldraPaletteFolderWatcher)
public:
    KaldraPaletteFolderWatcher() = default;
    explicit KaldraPaletteFolderWatcher(QORIStream& in);
    void storer(QOROStream& out) const override;

    virtual void refresh() {}
    virtual void palette_added(PalPalette*) {}
    virtual void refresh_after_addition() {}
    virtual void palette_removed(PalPalette*) {}
    virtual void palette_edited(const QORString& /*model_key*/, int /*index*/) {}
    virtual void models_changed() {}
    // The key cells whose choice for the model was the position choose none.
    virtual void palette_deleted(const QORString& /*model_key*/, int /*position*/) {}
};

// The palettes of one colour model.
class KaldraPaletteFolder : public QORObject {
    QOR_DECLARE_CLASS(KaldraPaletteFolder)
public:
    explicit KaldraPaletteFolder(const QORString& model_key);
    // A read folder has no model reference and is clean.
    explicit KaldraPaletteFolder(QORIStream& in);
    KaldraPaletteFolder(const KaldraPaletteFolder&) = delete;
    KaldraPaletteFolder& operator=(const KaldraPaletteFolder&) = delete;
    ~KaldraPaletteFolder() override;
    void storer(QOROStream& out) const override;

    const QORString& model_key() const { return model_key_; }
    int palette_count() const { return palettes_.count(); }
    KaldraPalette* entry(int index) const;
    QORFileReference* model_reference() const { return model_reference_; }
    // Takes the reference.
    void set_model_reference(QORFileReference* reference);
    bool dirty() const { return dirty_; }
    void set_dirty(bool d) { dirty_ = d; }
    QORLinkedList& palettes() { return palettes_; }
    QORLinkedList& watchers() { return watchers_; }
    // Every watcher, in the order they were added.
    template <class F>
    void each_watcher(F&& f) const {
        ListWalker w(watchers_);
        while (w.next() != nullptr)
            if (auto* watcher = dynamic_cast<KaldraPaletteFolderWatcher*>(w.current())) f(*watcher);
    }
    // Writes the dirty palette, template and arrangement files and the model's
    // palette records; the folder stays dirty unless every write succeeded.
    // 0, or the first failure's stream error code.
    int store();

private:
    QORString model_key_;
    QORLinkedList palettes_{true};
    QORLinkedList watchers_;
    QORFileReference* model_reference_ = nullptr;  // owned
    bool dirty_ = false;
};

class KaldraPaletteRepo : public QORObject {
    QOR_DECLARE_CLASS(KaldraPaletteRepo)
public:
    KaldraPaletteRepo() = default;
    explicit KaldraPaletteRepo(QORIStream& in);
    KaldraPaletteRepo(const KaldraPaletteRepo&) = delete;
    KaldraPaletteRepo& operator=(const KaldraPaletteRepo&) = delete;
    ~KaldraPaletteRepo() override;
    void storer(QOROStream& out) const override;

    bool has_model(const QORString& key) const { return folder(key) != nullptr; }
    // Appends a new, empty folder.
    KaldraPaletteFolder* add_model(const QORString& key);
    KaldraPaletteFolder* folder(const QORString& key) const;
    // Takes the reference (deleted when the model has no folder).
    void set_model_reference(const QORString& key, QORFileReference* reference);
    QORFileReference* model_reference(const QORString& key) const;

    int palette_count(const QORString& key) const;
    // "Unknown" without a folder.
    QORString palette_name(const QORString& key, int index) const;
    PalPalette* palette_at(const QORString& key, int index) const;
    bool has_palette(const QORString& key, const QORString& name) const;
    void add_palette(const QORString& key, PalPalette* palette);
    // A copy of the source as the model's next "New-<n>" palette, announced to
    // the watchers: its index, -1 when it cannot be made, 0 without a folder.
    int new_palette(const QORString& key, const PalPalette& source);
    // "New-" and one more than the highest number of the model's palette files
    // so named; "Error" without a folder.
    QORString new_palette_name(const QORString& key) const;
    // Removes the first palette of the name other than the model's first.
    void remove_palette(const QORString& key, const QORString& name);
    void retain(const QORString& key, int index);
    // Closes the palette's window when its last use goes. A release of an
    // unused palette is a program error and leaves the count at 0.
    void release(const QORString& key, int index);
    void palette_added(const QORString& key, PalPalette* palette);
    void palette_edited(const QORString& key, int index);
    void models_changed(const QORString& key);
    void open_window(const QORString& key, int index, KeyCell* context);
    void close_windows(const QORString& key);
    // Makes a secondary palette primary.
    void promote(const QORString& key, PalPalette* palette);
    void add_watcher(const QORString& key, KaldraPaletteFolderWatcher* watcher);
    void remove_watcher(const QORString& key, KaldraPaletteFolderWatcher* watcher);

    bool is_dirty() const;
    // Stores every dirty folder that has a model reference; 0, or the first
    // failure's stream error code (that folder stays dirty).
    int store_records();

    int folder_count() const { return folders_.count(); }

private:
    QORLinkedList folders_{true};
};
