/*
 * Registers the receiver's column page, the null joint's glyph factories and the on-off key cell
 * view once per process, while register_all() runs at each construction.
 */
#include "UniversalModuleRegistrar.h"

#include "NullJointGraphGlyph.h"
#include "ReceiverColumnUI.h"
#include "SampleViews.h"
#include "XSheetViewRegistry.h"

UniversalModuleRegistrar::UniversalModuleRegistrar() {
    [[maybe_unused]] static const bool registered = [] {
        register_node_column_ui(new NodeColumnUIFunction([]() -> XSNodeColumnUI* { return &ReceiverColumnUI::instance(); }),
                                "CNodeUniversalReceiver");
        NullJointGraphGlyph::register_factories();
        register_on_off_key_cell_view();
        return true;
    }();
    register_all();
}
