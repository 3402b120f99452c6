// The "Palette" node: recolours the drawing data passing through it with the
// palettes chosen on its own palette column, in front of the palettes of the
// level wired into its input. The column is named after that level until the
// user names it otherwise.
#pragma once
#include <memory>

#include "CNodeLibraryClass.h"
#include "CNodeOp.h"
#include "DWNode.h"
#include "QORString.h"

class CNodeInkPaint;
class LevelModelList;
class PalTemplatePtrPaletteListPtrDict;
class PaletteSelectionList;
class PaletteSubColumn;

class CNodePalette : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodePalette)
public:
    // Older streams carry a model list after the node, and before that an integer.
    static constexpr int kVersion = 138;
    static constexpr int kPaletteTrack = 1;

    // With its "Palette" track, following the level's name.
    CNodePalette();
    // The column's tracks and the name-follows flag; no stored name, no old list.
    CNodePalette(const CNodePalette& other);
    explicit CNodePalette(QORIStream& in);
    ~CNodePalette() override;
    QORObject* copy() const override { return new (std::nothrow) CNodePalette(*this); }
    void storer(QOROStream& out) const override;

    // After a scene is read, and from the parameter hook.
    void refresh() override { refresh_column(); }
    void update_parameters() override { refresh_column(); }
    // A new or removed input may bring another level: its name and models.
    void inputs_changed() override;
    CNodeOp* make_op(int output_index) override;

    PaletteSubColumn* palette_column() const;
    // The level wired into input 0, found as the palette track finds it.
    CNodeInkPaint* linked_level() const;

    // Names the column after the level while it follows; a name given by hand
    // stops that until it equals the level's name again.
    void update_column_name();
    // The column's name and models taken up again (an old stream's model list
    // handed to the track), then named, synchronised and its palettes retained.
    void refresh_column();

    const QORString& column_name() const { return column_name_; }
    bool name_follows_level() const { return name_follows_ != 0; }
    const LevelModelList* legacy_models() const { return legacy_models_.get(); }

private:
    QORString current_column_name() const;

    QORString column_name_;
    unsigned char name_follows_ = 1;
    std::unique_ptr<LevelModelList> legacy_models_;
    // Set for a node read from a stream until its keys' palettes are retained.
    bool retain_pending_ = false;
};

class CNodePaletteOp : public CNodeOp {
public:
    explicit CNodePaletteOp(CNode* node);
    ~CNodePaletteOp() override;

    // The column's choice at the frame and the level's lists; a new lookup
    // table for the frame's drawing unless the data has one.
    void reset(CNode& node) override;
    // The chosen palettes pushed in front of the table, which then travels up
    // with the request: the level keeps it instead of building its own.
    void copy_request_data_to_inputs() override;
    bool always_evaluate() const override { return true; }

    const PaletteSelectionList* selection() const { return selection_.get(); }

private:
    std::unique_ptr<PaletteSelectionList> selection_;
    const PalTemplatePtrPaletteListPtrDict* palette_lists_ = nullptr;
};
