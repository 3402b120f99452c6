/*
 * Builds two fixed templates on first use, each behind the locked delegate, and defines constant
 * references to the system slots. Those references run system_pal_template during static
 * initialisation, so the template exists before main and a manager may have to be bound later.
 */
#include <mutex>

#include "ColourCodes.h"

namespace {
std::mutex& binding_lock() {
    static std::mutex m;
    return m;
}
}  // namespace

PalTemplate* system_pal_template(ChangeManager* cm) {
    static PalTemplate* t = [cm] {
        auto* s = new PalTemplate(cm, locked_template_delegate());
        struct Row {
            int slot;
            const char* name;
            bool paint, ink;
        };
        static const Row rows[] = {
            {0, "Unpainted", true, false},   {1, "Transparent", true, true}, {2, "Original Trace", false, true},
            {3, "Region Line", false, false}, {4, "Reg Off", false, true},    {5, "Reg Over", false, true},
            {6, "Reg Under", false, true},    {255, "Opaque", true, true},
        };
        // Filled with put_info, since add_info does nothing without a recorder and would otherwise
        // leave undo steps.
        for (const Row& r : rows) s->put_info(r.slot, PalLColInfo(r.name, VisAttAbility(r.paint, r.ink)));
        s->set_file(QORFileReference());
        s->set_builtin_name("[System]");
        return s;
    }();
    if (cm) {
        // The check and the bind must happen under one lock, or two threads could both find no
        // manager. The first manager passed stays.
        std::lock_guard<std::mutex> hold(binding_lock());
        if (!t->inq_change_manager()) t->bind_change_manager(cm);
    }
    return t;
}

// The manager counts only on the call that builds the template; later calls return the same object
// whatever they pass.
PalTemplate* default_ink_template(ChangeManager* cm) {
    static PalTemplate* t = [cm] {
        static PalTemplateDelegate* own = locked_template_delegate();
        auto* d = new PalTemplate(cm, own);
        d->put_info(255, PalLColInfo("Default Ink", VisAttAbility(false, true)));
        return d;
    }();
    return t;
}

const PalLColRef sys_unpainted_ref(system_pal_template(), 0);
const PalLColRef sys_transparent_ref(system_pal_template(), 1);
const PalLColRef sys_original_trace_ref(system_pal_template(), 2);
const PalLColRef sys_region_line_ref(system_pal_template(), 3);
const PalLColRef sys_reg_off_ref(system_pal_template(), 4);
const PalLColRef sys_reg_over_ref(system_pal_template(), 5);
const PalLColRef sys_reg_under_ref(system_pal_template(), 6);
const PalLColRef sys_opaque_ref(system_pal_template(), 255);
const PalLColRef sys_transparent_alt_ref(system_pal_template(), 1);
const PalLColRef sys_original_trace_alt_ref(system_pal_template(), 2);
