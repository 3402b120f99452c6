/*
 * Registers the maker of OnOffKeyCellView under "OnOffKeyCell" on first construction; the static
 * local keeps later constructions from registering it again.
 */
#include "UniversalModuleRegistrar.h"

#include "SampleViews.h"
#include "XSheetViewRegistry.h"

UniversalModuleRegistrar::UniversalModuleRegistrar() {
    [[maybe_unused]] static const bool registered = [] {
        register_key_cell_view(new KeyCellViewFunction([](BaseCell* c, SubColumnView* owner, int) -> KeyCellView* {
            return new OnOffKeyCellView(c, owner);
        }), "OnOffKeyCell");
        return true;
    }();
}
