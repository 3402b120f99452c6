// The ink-and-paint level node ("Ink&Paint"): no inputs, one output of drawing
// data. It owns the level's column in the exposure sheet and the level's
// loaded state: the level folder, whose "Drawings" list names the drawings,
// the drawing list, the palette lists with their lookup table, the drawings by
// colour model, and whether drawings changed and must be written back.
#pragma once
#include <memory>

#include "CNodeLibraryClass.h"
#include "DWNode.h"
#include "InkPaintLevel.h"
#include "QORColour.h"
#include "QORString.h"
#include "Rectangle.h"

class BaseSceneAsset;
class ChangeManager;
class DopingSubColumn;
class DrawingList;
class ModelDrawingTable;
class PalTemplatePtrPaletteListPtrDict;
class PaletteLookupTable;
class PaletteSelectionList;
class PaletteSubColumn;
class QORAssetManager;
class QORFileReference;

class CNodeInkPaint : public DWNode, public InkPaintLevel {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeInkPaint)
public:
    // The stored class version; older streams carry extra values that are skipped.
    static constexpr int kVersion = 139;

    // A node without a level.
    CNodeInkPaint();
    // The node of a level: takes the folder and loads the level from it; the
    // asset (the scene's) names it. An undoped level's drawing track starts
    // without keys.
    CNodeInkPaint(QORFileReference* folder, BaseSceneAsset* asset, bool key_naming_pending, bool doped = true);
    // Same folder (a copy), the same drawings and palettes (one more use of
    // each), the same model drawing table (shared, with one more use of each
    // of its drawings), the same drawings-changed mark; no key naming. The
    // level is bound again from the copied track's remembered folder when the
    // copy joins a graph.
    CNodeInkPaint(const CNodeInkPaint& other);
    // The level is bound after the scene is read.
    explicit CNodeInkPaint(QORIStream& in);
    // Gives up its uses of the level's drawings and palettes.
    ~CNodeInkPaint() override;
    QORObject* copy() const override { return new (std::nothrow) CNodeInkPaint(*this); }
    // Also writes the level back (flush_drawings).
    void storer(QOROStream& out) const override;

    // After a scene is read: finds the level through the scene asset its
    // drawing track names and opens it, then every key finds its drawing.
    // True (the load stops) when the asset is given up, or the level's colour
    // models or referenced files are refused.
    bool bind_to_owner() override;
    // After every node is bound: the palette track takes up the level's models
    // and, once after a load, enters its keys' palettes in the repository.
    void refresh() override;
    // A copy binds its level again here. A level not yet among the scene's
    // assets is entered there, so that the scene finds it when read again.
    void added_to_graph() override;
    // The palette track's label; empty without one.
    QORString description() const override;

    // Reads the folder's "Drawings" list and opens the level's drawings and
    // palettes once its colour models pass their check; true (and no level)
    // when they do not. False also for a node without a folder.
    bool load_level();
    // Takes a new folder in place of the level it had and loads it, whatever
    // the check of its colour models answers (as the constructor does).
    void set_level(QORFileReference* folder);
    // Each drawing in turn checks the files its registration refers to (a
    // missing one is asked for); true, at once, when the file locator answers
    // after a drawing that the load is to stop. False when the
    // "SkipLoadChecks" setting is on.
    bool check_referenced_files();
    // Unless partial, first makes the drawings that keys name but the level
    // lacks. With changed or new drawings, stores the folder's "Drawings" list
    // from the drawing list; then saves the drawings. False when a write failed
    // (the drawings stay marked changed).
    bool flush_drawings(bool partial);
    // A new level asset for the folder the drawing track remembers, which
    // becomes the level folder and the track's asset.
    void relink_level() override;
    // Whether the graph's scene was opened reduced.
    bool reduced_open() const override;
    bool rebind_pending() const { return rebind_pending_ != 0; }

    CNodeOp* make_op(int output_index) override;
    // The level folder's path; empty without one.
    QORString source_description() const override;
    bool is_level() const { return true; }

    // The drawing-provider id of the frame's drawing (its drawing column's),
    // -1 for none.
    virtual int drawing_at(int frame) const;
    // The palette column's choice at the frame, null without one; not owned.
    virtual const PaletteSelectionList* palettes_at(int frame) const;
    // The drawing column's line-test colour; all zero without one.
    virtual QORColour colour_at() const;
    // (0, 0) to the size of the frame's drawing when it loads; else empty.
    BoundRect bounds_at(int frame) const;
    static BoundRect drawing_bounds(int drawing_id);
    // The frame's drawing's bitmap alignment as the node's placement; identity
    // without a drawing.
    Matrix44 transform_at(int frame) override;
    static Matrix44 drawing_matrix(int drawing_id);

    // The "Name" kept for the level folder; empty without a folder.
    QORString level_name() const override;
    // A new "Name" kept for the level folder, written with the level.
    void set_level_name(const QORString& name);

    // The level as its drawing and palette columns see it.
    bool has_drawing_list() const override { return drawing_list_ != nullptr; }
    QORString level_path() const override { return source_description(); }
    int drawing_count() const override;
    int drawing_id_at(int i) const override;
    QORString drawing_name_at(int i) const override;
    bool drawing_orientation_at(int i, int& orientation) const override;
    bool create_drawing(int at, const QORString& name) override;
    void unload_drawings() override;
    QORAssetManager* scene_assets() const override;

    const QORFileReference* level_folder() const { return level_folder_.get(); }
    DrawingList* drawing_list() const { return drawing_list_; }
    PalTemplatePtrPaletteListPtrDict* palette_lists() const override { return palette_lists_; }
    PaletteLookupTable* level_lookup() const { return lookup_.get(); }
    ModelDrawingTable* model_drawing_table() const { return model_table_.get(); }
    bool drawings_changed() const { return drawings_changed_ != 0; }
    void mark_drawings_changed() { drawings_changed_ = 1; }
    // Clears the drawings-changed mark and invalidates the node and all below it.
    void invalidate();
    // The registration-editing flag of the level's scene asset; false without one.
    bool asset_flag() const;
    void set_asset_flag(bool flag);
    bool key_naming_pending() const { return key_naming_pending_ != 0; }

    // The level members as they are, nothing copied: the level inspector swaps
    // levels in and out with the pair. set_level_state replaces the members
    // without deleting what they pointed to; the lookup and the model drawing
    // table, shared with copies of the node, are shared with the record too.
    struct LevelState {
        QORFileReference* folder = nullptr;
        DrawingList* drawing_list = nullptr;
        PalTemplatePtrPaletteListPtrDict* palette_lists = nullptr;
        std::shared_ptr<PaletteLookupTable> lookup;
        std::shared_ptr<ModelDrawingTable> model_table;
        int drawings_changed = 0;
    };
    LevelState level_state() const;
    void set_level_state(const LevelState& state);

    // The menu's factory: a level chosen through the installed level dialog
    // hooks, entered in the scene's assets; null without hooks or a choice.
    // more is set while further levels of the same choice follow.
    static CNode* make_from_dialog(CNodeGraph* graph, unsigned char* more);

    // The level a factory makes of a chosen folder (taken) and its asset.
    using LevelMaker = CNodeInkPaint* (*)(QORFileReference* folder, BaseSceneAsset* asset);
    // A level chosen through the hooks in the given mode, made by make.
    static CNode* make_chosen_level(CNodeGraph* graph, unsigned char* more, int mode, LevelMaker make);

    // The history handed to the level loader, 50 steps deep.
    static ChangeManager& level_history();

private:
    // Gives up the level's uses and deletes its loaded state.
    void drop_level();
    // load_level; with refuse_unchecked clear the level opens even when its
    // colour models are refused.
    bool open_level(bool refuse_unchecked);
    DopingSubColumn* drawing_track() const;
    PaletteSubColumn* palette_track() const;
    // Enters the level folder in the scene's level assets unless the drawing
    // track's asset already is that folder.
    void enter_level_asset();

    std::unique_ptr<QORFileReference> level_folder_;
    DrawingList* drawing_list_ = nullptr;                   // owned
    PalTemplatePtrPaletteListPtrDict* palette_lists_ = nullptr;  // owned
    std::shared_ptr<PaletteLookupTable> lookup_;             // with its model table
    // Shared by the node and its copies; it keeps alive the lookup its
    // entries point at. Each holder has its own use of every drawing in it.
    std::shared_ptr<ModelDrawingTable> model_table_;
    int drawings_changed_ = 0;
    unsigned char key_naming_pending_ = 0;
    unsigned char rebind_pending_ = 0;
    // Set by a load: the read keys' palettes are not yet entered in the
    // repository (keys made later enter their own).
    bool retain_pending_ = false;
};
