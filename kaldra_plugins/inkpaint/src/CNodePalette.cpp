/*
 * Implements a node whose column chooses palettes for a linked drawing level, and the operator
 * that applies the choice. Refreshes and input changes keep the column's name and models in step
 * with the level. For a frame, the operator's reset copies the selection and makes a lookup table
 * if the data has none; copy_request_data_to_inputs then adds the chosen palettes to that table
 * before the request goes on.
 */
#include "CNodePalette.h"

#include "CDataDrawing.h"
#include "CNodeInkPaint.h"
#include "Column.h"
#include "InkPaintPlugin.h"
#include "LevelModelList.h"
#include "LockedDrawing.h"
#include "PalTemplateTable.h"
#include "PaletteLookupTable.h"
#include "PaletteSubColumn.h"
#include "ProvidedDrawing.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "StreamRefs.h"
#include "TemplatePaletteList.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodePalette, ink_paint_plugin_start_up)

namespace {
// Streams older than this carry an integer before the model list.
constexpr int kIntDroppedVersion = 95;
}  // namespace

CNodePalette::CNodePalette() { add_sub_column(kPaletteTrack, new PaletteSubColumn(), QORString("Palette")); }

// The last set name, the models from an old stream and the pending retain are not copied;
// refresh_column works out the name and the flag afresh.
CNodePalette::CNodePalette(const CNodePalette& other) : DWNode(other), name_follows_(other.name_follows_) {}

CNodePalette::CNodePalette(QORIStream& in) : DWNode(in), retain_pending_(true) {
    if (in.error() != 0) return;
    const int v = in.version();
    // From kVersion on no model list is stored here, so reading further would consume data
    // belonging to whatever follows.
    if (v >= kVersion) return;
    if (v < kIntDroppedVersion) {
        int unused = 0;
        in >> unused;
        if (in.error() != 0) return;
    }
    // Held until refresh_column hands it to the track. A list whose reading failed is dropped
    // whole.
    legacy_models_ = read_owned_unique<LevelModelList>(in);
    if (in.error() != 0) legacy_models_.reset();
}

CNodePalette::~CNodePalette() = default;

// Nothing of this class's own is written. The noted version tells the reading constructor that no
// model list follows.
void CNodePalette::storer(QOROStream& out) const {
    out.note_version(kVersion);
    DWNode::storer(out);
}

CNodeOp* CNodePalette::make_op(int) { return new (std::nothrow) CNodePaletteOp(this); }

PaletteSubColumn* CNodePalette::palette_column() const {
    return dynamic_cast<PaletteSubColumn*>(get_sub_column(kPaletteTrack));
}

CNodeInkPaint* CNodePalette::linked_level() const {
    PaletteSubColumn* track = palette_column();
    return track != nullptr ? dynamic_cast<CNodeInkPaint*>(track->level()) : nullptr;
}

QORString CNodePalette::current_column_name() const {
    const QORString* n = column() != nullptr ? column()->name() : nullptr;
    return n != nullptr ? *n : QORString("");
}

void CNodePalette::inputs_changed() {
    update_column_name();
    if (PaletteSubColumn* track = palette_column()) track->sync_models();
}

// While the flag is set the column takes the level's name: a level renamed from A to B renames the
// column to B. If the user then types C, it differs from the last set name B, the flag is cleared
// and C stays. Should the level come to be called C as well, the flag is set again. With a level
// linked and an empty last name the flag survives, so the first link names the column.
void CNodePalette::update_column_name() {
    const CNodeInkPaint* level = linked_level();
    const QORString current = current_column_name();
    // Another name than the one last set is the user's.
    if (name_follows_ != 0 && current != column_name_ && (level == nullptr || !column_name_.is_empty()))
        name_follows_ = 0;
    const QORString level_name = level != nullptr ? level->name() : QORString("");
    if (name_follows_ != 0) {
        if (column() != nullptr) column()->set_name(level_name);
        column_name_ = level_name;
        return;
    }
    column_name_ = current;
    if (current == level_name) name_follows_ = 1;
}

void CNodePalette::refresh_column() {
    column_name_ = current_column_name();
    // Neither the flag nor the name is stored: a column that bears another
    // name than the level's was named by hand, and keeps that name.
    const CNodeInkPaint* level = linked_level();
    const QORString level_name = level != nullptr ? level->name() : QORString("");
    name_follows_ = column_name_.is_empty() || column_name_ == level_name ? 1 : 0;
    PaletteSubColumn* track = palette_column();
    // Releasing the list leaves null behind, so a second refresh does not set it again. It goes in
    // before resolve_models, which then works on it.
    if (legacy_models_ != nullptr && track != nullptr) track->set_models(legacy_models_.release());
    if (track != nullptr) track->resolve_models();
    update_column_name();
    if (track == nullptr) return;
    track->sync_models();
    // The graph refreshes twice after a load; the read keys' palettes are
    // counted in the repository once.
    if (retain_pending_) track->retain_all();
    // Not reached without a track, so the retain stays pending for a later refresh.
    retain_pending_ = false;
}

CNodePaletteOp::CNodePaletteOp(CNode* node) : CNodeOp(node) {}

CNodePaletteOp::~CNodePaletteOp() = default;

// The selection is the operator's own copy, but palette_lists_ is a pointer obtained from the
// level. Both are cleared first, so an early return leaves nothing of an earlier frame.
void CNodePaletteOp::reset(CNode& node) {
    selection_.reset();
    palette_lists_ = nullptr;
    auto* palette = dynamic_cast<CNodePalette*>(&node);
    auto* out = dynamic_cast<CDataDrawing*>(own_data());
    if (palette == nullptr || out == nullptr) return;
    const int frame = out->frame();
    if (PaletteSubColumn* track = palette->palette_column())
        if (const PaletteSelectionList* chosen = track->palettes_at(frame))
            selection_ = std::make_unique<PaletteSelectionList>(*chosen);
    CNodeInkPaint* level = palette->linked_level();
    if (level == nullptr) return;
    palette_lists_ = level->palette_lists();
    if (out->lookup() != nullptr) return;
    const int id = level->drawing_at(frame);
    out->set_drawing(id);
    if (id == -1) return;
    LockedDrawing d(id);
    if (d.get() != nullptr)
        out->set_lookup(
            new (std::nothrow) PaletteLookupTable(const_cast<PalTemplateTable*>(d.get()->model_table()), false));
}

void CNodePaletteOp::copy_request_data_to_inputs() {
    auto* out = dynamic_cast<CDataDrawing*>(own_data());
    PaletteLookupTable* table = out != nullptr ? out->lookup() : nullptr;
    if (table != nullptr && selection_ != nullptr) {
        // A palette held in the selection itself wins. Otherwise a position of 0 or more is looked
        // up in the level's list for the same row, and a negative one adds nothing.
        for (int i = 0; i < selection_->count(); ++i) {
            PalPalette* p = selection_->palette(i);
            const int position = selection_->selection(i);
            if (p == nullptr && position >= 0 && palette_lists_ != nullptr) {
                const TemplatePaletteList* list = level_palette_list(*palette_lists_, i);
                p = list != nullptr ? list->palette_at(position) : nullptr;
            }
            if (p != nullptr) table->add_palette(p, true);
        }
    }
    // Called last, so that the table is already filled when the request is passed on.
    CNodeOp::copy_request_data_to_inputs();
}
