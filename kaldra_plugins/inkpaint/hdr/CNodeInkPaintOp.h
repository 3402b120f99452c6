// The worker of a level node in one evaluation: finds the frame's drawing,
// builds the lookup table that colours it from the palette column's choice and
// the level's palette lists, and readies its rendered form in the Drawing
// Provider of the requested depth so that the conversion to pixels finds it.
#pragma once
#include <utility>
#include <vector>

#include "CNodeOp.h"

class PalPalette;
class PaletteSelectionList;
class PalTemplatePtrPaletteListPtrDict;
class PaletteLookupTable;

class CNodeInkPaintOp : public CNodeOp {
public:
    explicit CNodeInkPaintOp(CNode* node) : CNodeOp(node) {}
    ~CNodeInkPaintOp() override;

    // The frame's drawing and, once per data, its lookup table; the colour.
    // Runs while the evaluation is prepared, on the thread that owns the
    // scene: the sheet's tracks are read and blends made only here.
    void reset(CNode& node) override;
    // The level's first palettes (found by reset) added behind the chosen ones,
    // then the rendered drawing prepared in the provider of the requested depth.
    void copy_request_data_to_inputs() override;
    // The placement as it stands becomes the data's request transform.
    void init_data(ProgressMonitor* progress) override;
    bool always_evaluate() const override { return true; }

    // The lookup table of a drawing's colour models, with the palettes that the
    // selection chooses pushed in front; null when the drawing does not load.
    static PaletteLookupTable* build_lookup(int drawing_id, const PaletteSelectionList* selection,
                                            const PalTemplatePtrPaletteListPtrDict* lists);

private:
    // By model number of the frame's drawing, the level's first palette.
    std::vector<std::pair<int, PalPalette*>> behind_;
};
