#include "CNodeInkPaintOp.h"

#include <new>

#include "CDataDrawing.h"
#include "CNodeInkPaint.h"
#include "ColourCodes.h"
#include "DrawingObjectProvider.h"
#include "DrawingProvider.h"
#include "LevelModelList.h"
#include "LockedDrawing.h"
#include "PalPalette.h"
#include "PalTemplateTable.h"
#include "PaletteLookupTable.h"
#include "ProvidedDrawing.h"
#include "RenderedDrawing.h"
#include "TemplatePaletteList.h"

namespace {

constexpr const char* kRequestLabel = " CNodeInkPaintOp::copy_request_data_to_inputs";


// The models every level shares are not among a level's own palette lists.
bool built_in(const PalTemplate* t) { return t == system_pal_template() || t == default_ink_template(); }

// The level's own lists in the order their models were entered.
std::vector<TemplatePaletteList*> level_lists(const PalTemplatePtrPaletteListPtrDict* lists) {
    std::vector<TemplatePaletteList*> out;
    if (lists == nullptr) return out;
    for (const auto& e : lists->entries())
        if (!built_in(e.model)) out.push_back(e.list);
    return out;
}

}  // namespace

CNodeInkPaintOp::~CNodeInkPaintOp() = default;

PaletteLookupTable* CNodeInkPaintOp::build_lookup(int drawing_id, const PaletteSelectionList* selection,
                                                  const PalTemplatePtrPaletteListPtrDict* lists) {
    if (drawing_id < 0) return nullptr;
    LockedDrawing d(drawing_id);
    if (d.get() == nullptr) return nullptr;
    auto* table = new (std::nothrow)
        PaletteLookupTable(const_cast<PalTemplateTable*>(d.get()->model_table()), false);
    if (table == nullptr || selection == nullptr) return table;
    const std::vector<TemplatePaletteList*> own = level_lists(lists);
    for (int i = 0; i < selection->count(); ++i) {
        PalPalette* p = selection->palette(i);
        const int n = selection->selection(i);
        // A blended palette of an in-between frame comes before the chosen one.
        if (p == nullptr && n >= 0 && i < static_cast<int>(own.size()) && own[static_cast<size_t>(i)] != nullptr)
            p = own[static_cast<size_t>(i)]->palette_at(n);
        if (p != nullptr) table->add_palette(p, true);
    }
    return table;
}

void CNodeInkPaintOp::reset(CNode& node) {
    auto* level = dynamic_cast<CNodeInkPaint*>(&node);
    auto* out = dynamic_cast<CDataDrawing*>(own_data());
    if (level == nullptr || out == nullptr) return;
    const int frame = out->frame();
    const int id = level->drawing_at(frame);
    const PalTemplatePtrPaletteListPtrDict* lists = level->palette_lists();
    // Data evaluated again keeps the table it has.
    if (out->lookup() == nullptr) {
        out->set_drawing(id);
        if (id >= 0) out->set_lookup(build_lookup(id, level->palettes_at(frame), lists));
    }
    out->set_colour(level->colour_at());
    // The level's first palettes are found here, so that requests passed on
    // again while generating read nothing of the level.
    behind_.clear();
    const PalTemplateTable* models = out->lookup() != nullptr ? out->lookup()->models() : nullptr;
    for (int m = 0; models != nullptr && lists != nullptr && m < 256; ++m) {
        PalTemplate* t = models->at(m);
        const TemplatePaletteList* list = t != nullptr ? lists->find(t) : nullptr;
        if (list != nullptr && list->count() > 0) behind_.emplace_back(m, list->palette_at(0));
    }
}

void CNodeInkPaintOp::copy_request_data_to_inputs() {
    auto* out = dynamic_cast<CDataDrawing*>(own_data());
    if (out == nullptr || out->lookup() == nullptr || out->drawing() < 0) return;
    PaletteLookupTable* table = out->lookup();
    const int id = out->drawing();
    LockedDrawing d(id);
    if (d.get() == nullptr) return;
    // The front palette wins a lookup: the level's first palette goes behind
    // the chosen ones, filling in only what they leave undefined.
    for (const auto& [m, p] : behind_) table->add_palette_back(m, p);
    DrawingProviderSection section(kRequestLabel);
    DrawingProvider& provider = out->sixteen_bit() ? rendered_drawing_provider_16() : rendered_drawing_provider();
    const int entry = find_or_add(provider, id, table, 0);
    if (entry < 0) return;
    if (RenderedDrawing* r = rendered_drawing(provider, entry)) {
        r->replace_palettes(*table, false);
        r->refresh();
        r->replace_palettes(*table, true);
        provider.unlock_object(entry);
    }
    provider.release(entry);
}

void CNodeInkPaintOp::init_data(ProgressMonitor*) {
    if (auto* out = dynamic_cast<CDataDrawing*>(own_data())) out->set_request_transform(out->transform());
}
