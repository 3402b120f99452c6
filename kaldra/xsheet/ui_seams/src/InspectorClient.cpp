/*
 * Links inspector pages to the application through function pointers installed at run time. An
 * inspect() call reads the current list through its slot and hands it to refresh_page, while
 * forward and flag_window_update pass the client's window to the installed flagger. Each slot
 * starts null, and a null slot means an empty list or no flagging.
 */
#include "InspectorClient.h"

#include "KeyCell.h"
#include "KeyCellInspector.h"
#include "SubColumnInspector.h"

namespace {

// A function-local static is ready on first call, even when an install runs during another file's
// static initialisation.
InspectorWindowFlagger& flagger_slot() {
    static InspectorWindowFlagger flagger = nullptr;
    return flagger;
}

InspectedSubColumns& subcolumns_slot() {
    static InspectedSubColumns list = nullptr;
    return list;
}

InspectedSubColumns& column_list_slot() {
    static InspectedSubColumns list = nullptr;
    return list;
}

std::vector<SubColumn*> read(InspectedSubColumns list) { return list != nullptr ? list() : std::vector<SubColumn*>{}; }

}  // namespace

void install_inspector_window_flagger(InspectorWindowFlagger flagger) { flagger_slot() = flagger; }

void InspectorClient::forward(void* /*argument*/) { flag_window_update(); }

void InspectorClient::flag_window_update() {
    if (window_ != nullptr && flagger_slot() != nullptr) flagger_slot()(window_);
}

void SubColumnInspector::inspect() { refresh_page(inspected_subcolumns()); }

void install_inspected_subcolumns(InspectedSubColumns list) { subcolumns_slot() = list; }
void install_inspected_column_list(InspectedSubColumns list) { column_list_slot() = list; }
std::vector<SubColumn*> inspected_subcolumns() { return read(subcolumns_slot()); }
std::vector<SubColumn*> inspected_column_list() { return read(column_list_slot()); }

void KeyCellInspector::inspect() { refresh_page(inspected_key_cells()); }
