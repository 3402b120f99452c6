// The views of plain sub-columns, columns and the sheet join the registry at
// start-up; every class without a view of its own falls back on them.
#include "ColumnView.h"
#include "SubColumn.h"
#include "XSheet.h"
#include "XSheetView.h"
#include "XSheetViewRegistry.h"

namespace {

[[maybe_unused]] const bool registered = [] {
    register_subcolumn_view(new SubColumnViewFunction([](SubColumn* s, SubColumnView* parent) -> SubColumnView* {
        return new SubColumnView(s, parent);
    }), "SubColumn");
    register_subcolumn_view(new SubColumnViewFunction([](SubColumn* s, SubColumnView* parent) -> SubColumnView* {
        return new ColumnView(s, parent);
    }), "Column");
    register_subcolumn_view(new SubColumnViewFunction([](SubColumn* s, SubColumnView*) -> SubColumnView* {
        auto* sheet = dynamic_cast<XSheet*>(s);
        return sheet != nullptr ? new XSheetView(sheet) : nullptr;
    }), "XSheet");
    return true;
}();

}  // namespace
