// The palette track of an ink-and-paint level's column (and of a Palette
// node's): each key chooses, from its frame on, one palette per colour model
// of the level; frames between keys whose palettes differ get palettes blended
// from the two. The track keeps the level's model list, keeps the scene's
// palette repository in step with the level's palettes, counts its keys' uses
// of palettes there and hears of palette changes from it.
#pragma once
#include <memory>
#include <vector>

#include "CellData.h"
#include "KaldraPaletteRepo.h"
#include "KeyCell.h"
#include "QORString.h"
#include "SubColumn.h"

class InkPaintLevel;
class LevelModelList;
class PalPalette;
class PaletteKeyCell;
class PaletteSelectionList;
class PaletteSubColumn;

class PaletteCellData : public CellData {
    QOR_DECLARE_CLASS(PaletteCellData)
public:
    static constexpr int kVersion = 106;

    explicit PaletteCellData(BaseCell* owner = nullptr);
    // A new key's choice: none when a key follows it, else the previous key's
    // (its palettes not owned), else nothing chosen for each of the models.
    explicit PaletteCellData(PaletteKeyCell* key);
    // The blended palettes of an in-between frame.
    explicit PaletteCellData(InbetweenCell* cell);
    PaletteCellData(const PaletteCellData& other);
    explicit PaletteCellData(QORIStream& in);
    ~PaletteCellData() override;
    void storer(QOROStream& out) const override;
    CellData* clone() const override { return new PaletteCellData(*this); }

    PaletteSelectionList* selection() const { return selection_.get(); }
    // Takes the list.
    void set_selection(PaletteSelectionList* s);
    // The chosen position of model i; -1 without a choice.
    int selected_palette(int i) const;
    // Asks the interface to choose the position for model i as an undo step.
    void announce_new_palette(int i, int position, const QORString& model_key);
    // Carries the choice over to a new model list (none: the choice goes).
    void adopt_models(const LevelModelList* old_models, const LevelModelList* new_models);

private:
    void tell_cell();

    std::unique_ptr<PaletteSelectionList> selection_;
};

class PaletteKeyCell : public KeyCell {
    QOR_DECLARE_CLASS(PaletteKeyCell)
public:
    explicit PaletteKeyCell(SubColumn* track = nullptr, int frame = -1, int id = 0) : KeyCell(track, frame, id) {}
    PaletteKeyCell(const PaletteKeyCell& other) = default;
    explicit PaletteKeyCell(QORIStream& in) : KeyCell(in) {}
    ~PaletteKeyCell() override;
    BaseCell* clone() const override { return new PaletteKeyCell(*this); }
    CellData* make_data() override { return new PaletteCellData(this); }
    int type_code() const override { return 18; }
    BaseCell* make_inbetween(int k) override;

    PaletteCellData* palette_data() const { return dynamic_cast<PaletteCellData*>(stored_data()); }
    PaletteSubColumn* palette_track() const;
    // Enters one use of each chosen palette (palette 0 for no choice) in the
    // repository, for every model the repository knows.
    void retain_palettes();
    // The palette of model i: the one cached in the choice, else the level's
    // palette at the chosen position (0 for none); null without a level.
    PalPalette* palette_of(int i) const;
};

// The cell of a frame between two palette keys; its data is blended.
class PaletteInbetweenCell : public InbetweenCell {
public:
    PaletteInbetweenCell(KeyCell* key, int k) : InbetweenCell(key, k) {}
    BaseCell* clone() const override { return new PaletteInbetweenCell(*this); }
    CellData* make_data() override { return new PaletteCellData(static_cast<InbetweenCell*>(this)); }
};

// The track's hook in the repository folder of one model.
class PaletteColumnWatcher : public KaldraPaletteFolderWatcher {
public:
    explicit PaletteColumnWatcher(PaletteSubColumn* track) : track_(track) {}
    void refresh() override;
    void palette_added(PalPalette* p) override;
    void palette_removed(PalPalette* p) override;
    void models_changed() override;
    void palette_edited(const QORString& model_key, int index) override;
    void palette_deleted(const QORString& model_key, int position) override;

private:
    PaletteSubColumn* track_;
};

class PaletteSubColumn : public SubColumn {
    QOR_DECLARE_CLASS(PaletteSubColumn)
public:
    static constexpr int kVersion = 159;

    PaletteSubColumn();
    // The keys, a copy of the model list, the blend space and the label; no watchers.
    PaletteSubColumn(const PaletteSubColumn& other);
    explicit PaletteSubColumn(QORIStream& in);
    ~PaletteSubColumn() override;
    void storer(QOROStream& out) const override;

    SubColumn* clone() const override { return new PaletteSubColumn(*this); }
    int type_code() const override { return 18; }
    KeyCell* make_key_at(int f) override;
    KeyCell* new_key_cell(int id) override;
    // A key entering the track retains its palettes, whether made, pasted or
    // put back by an undo; leaving it releases them.
    void insert_key_cell(KeyCell* key, int f) override;
    KeyCell* remove_key_cell(KeyCell* key) override;
    void detaching() override;
    void attached() override;
    void mark_assets_used() override;

    // The chosen palettes at the frame: a key's own, or the blend between keys.
    // On the thread that owns the sheet only: the first ask for a frame
    // between keys makes its blend, and every lookup moves the track's cursor.
    // Renders ask while their evaluation is prepared, never while generating.
    PaletteSelectionList* palettes_at(int frame);
    // The label the sheet shows: the first key's palette names.
    QORString palette_label();
    // The folder path of model i; "Unknown" without models.
    QORString model_key(int i) const;
    // The size of the first key's choice; -1 without one.
    int model_count() const;
    // The scene's palette repository; null outside a scene.
    virtual KaldraPaletteRepo* repository() const;
    // The level the track's node shows, found along first inputs.
    virtual InkPaintLevel* level() const;

    LevelModelList* models() const { return models_.get(); }
    // Takes the list.
    void set_models(LevelModelList* m);
    bool hsv() const { return hsv_ != 0; }
    void set_hsv(bool on);
    bool label_valid() const { return label_valid_ != 0; }
    void invalidate_label() { label_valid_ = 0; }

    void sync_models();
    void rebuild_models();
    // The repository's refresh: the models again, then the views.
    void refresh_from_repository();
    void retain_all();
    void resolve_models();
    void add_palette_to_level(PalPalette* p);
    void remove_palette_from_level(PalPalette* p);
    void add_watchers();
    void remove_watchers();

private:
    void merge_palettes(InkPaintLevel& level);
    void adopt_models(const LevelModelList* old_models, const LevelModelList* new_models);

    // The scene of the sheet, when there is one.
    const QORObject* scene() const;

    // One per model: the folder it is entered in, when it is.
    struct Watcher {
        QORString key;
        std::unique_ptr<PaletteColumnWatcher> watcher;
        bool entered = false;
    };
    std::vector<Watcher> watchers_;
    bool has_watchers_ = false;
    const QORObject* watcher_scene_ = nullptr;
    std::unique_ptr<LevelModelList> models_;
    unsigned char hsv_ = 0;
    QORString label_{"UnKnown"};
    unsigned char label_valid_ = 0;
    // The label object as read, alive while the stream may still name it.
    std::unique_ptr<QORObject> read_label_;
};
