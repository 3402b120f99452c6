/*
 * Builds what a level needs for its colours: the set of palette lists by template, the numbered
 * template table with its lookup, and on request an index of the drawings that use each template.
 * open_level_palettes loads the level's own palettes first, then has collect_model_palettes add
 * those of the models its drawings refer to. Templates are numbered only after that, so the order
 * of the set decides their numbers. Drawings are locked just while they are read. The ids held by
 * the index are given back through release_index_drawings.
 */
#include "LevelPalettes.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ColourCodes.h"
#include "DrawingList.h"
#include "DrawingModels.h"
#include "DrawingObjectProvider.h"
#include "FileReferenceCollections.h"
#include "LevelAttributes.h"
#include "LevelPalettePolicy.h"
#include "ModelDrawingTable.h"
#include "ProvidedDrawing.h"
#include "VisAttSelection.h"

namespace {
const QORString kSystemName("[System]");

// A context without a policy or callbacks gets the shared ones of the process.
PaletteListener* policy_of(const LevelPaletteContext& c) { return c.policy ? c.policy : level_palette_policy(); }
PalTemplateDelegate* callbacks_of(const LevelPaletteContext& c) {
    return c.callbacks ? c.callbacks : level_palette_callbacks();
}

// The list's palettes go into the set under the list's name; the list itself goes.
void add_list(PalTemplatePtrPaletteListPtrDict& set, TemplatePaletteList* list) {
    add_palette_list(set, *list);
    delete list;
}

TemplatePaletteList* load_list(const QORFileReferenceList* refs, const QORString& name, int edit_mark,
                               const LevelPaletteContext& c, int kind) {
    return make_palette_list(refs, edit_mark, name, c.cm, c.dependant, policy_of(c), callbacks_of(c), kind);
}

bool holds(const PalTemplatePtrPaletteListPtrDict& set, const PalTemplate* t) { return set.find(t) != nullptr; }

// The "Models" references of a drawing folder, in list order.
std::vector<QORString> models_of(const QORString& drawing_path) {
    QORFileReference ref(drawing_path, 0, false);
    std::unique_ptr<QORFileReferenceList> list(ref.referrers(models_key()));
    std::vector<QORString> out;
    for (FileRefDictIter it(list.get()); it.more(); it.next())
        if (it.value()) out.push_back(it.value()->local_path());
    return out;
}

// Keeps the first occurrence of each path, in order: a, b followed by b, c gives a, b, c. The same
// seen set must be passed along with the same vector on every call.
void gather(std::vector<QORString>& into, std::set<std::string>& seen, const std::vector<QORString>& paths) {
    for (const QORString& p : paths)
        if (seen.insert(p.c_str()).second) into.push_back(p);
}

// Copies the path while the drawing is locked, so that no pointer to it is needed after the
// unlock. An id without a drawing gives an empty path, which the callers skip; the unlock runs in
// that case too.
QORString path_of(int id) {
    ProvidedDrawing* d = lock_drawing(id);
    const QORString path = d ? d->drawing_path() : QORString();
    unlock_drawing(id);
    return path;
}
}  // namespace

// Models come in the order in which the drawings first mention them, and one shared by several
// drawings appears once.
std::vector<QORString> level_model_paths(const DrawingList& list) {
    std::vector<QORString> models;
    std::set<std::string> seen;
    for (int i = 0; i < list.count(); ++i) {
        const QORString path = path_of(list.id_at(i));
        if (!path.is_empty()) gather(models, seen, models_of(QORString(drawing_key_for_path(path).bytes())));
    }
    return models;
}

// Made on the first call and kept for the process, so every call returns the same palette.
PalPalette* level_system_palette() {
    static PalPalette* p = make_system_palette(nullptr, true);
    return p;
}

// Adds the palettes of the models the drawings refer to, then the default palette if its template
// is still absent. A model whose template is already in the table is passed over, which lets the
// caller keep palettes it loaded itself. An existing set is extended and a null one is created.
void collect_model_palettes(const DrawingList& list, PalTemplatePtrPaletteListPtrDict*& set,
                            const PalTemplateTable& table, const LevelPaletteContext& context, bool secondary) {
    if (!set) set = make_palette_list_dict();
    for (int i = 0; i < list.count(); ++i) resolve_drawing_models(list.id_at(i), context, false);
    for (const QORString& path : level_model_paths(list)) {
        QORFileReference model(path, 0, false);
        // A null template is skipped without a release; once one is acquired, the loop body runs
        // on to release_template whether or not its palettes are loaded.
        PalTemplate* t = acquire_template(model, context.cm, context.dependant, callbacks_of(context));
        if (!t) continue;
        if (table.index_of(t) < 0) {
            const QORString name = model.lookup_attribute(name_key());
            // Damage would leave the model's palettes out, its colours black;
            // every level using the model, each time it opens, comes here.
            report_damaged_side_data(model, true);
            std::unique_ptr<QORFileReferenceList> primary(model.referrers(palettes_key()));
            TemplatePaletteList* l = load_list(primary.get(), name, 0, context, PalPalette::kPrimary);
            if (secondary) {
                std::unique_ptr<QORFileReferenceList> more(model.referrers(secondary_palettes_key()));
                load_palette_list(*l, more.get(), 0, context.cm, context.dependant, policy_of(context),
                                  callbacks_of(context), PalPalette::kSecondary);
            }
            add_list(*set, l);
            // System palettes are taken from models only until the set has the system template.
            // The first model that brings it supplies them, and a set that had it from the start
            // takes none.
            if (!holds(*set, system_pal_template())) {
                std::unique_ptr<QORFileReferenceList> system(model.referrers(system_palettes_key()));
                add_list(*set, load_list(system.get(), kSystemName, 0, context, PalPalette::kPrimary));
            }
        }
        release_template(model);
    }
    if (!holds(*set, default_ink_template())) {
        const QORString name("[Default Model]");
        add_palette(*set, default_palette(context.cm), &name);
    }
}

// The list and the set are used if given and made if null, the lookup is always replaced, and a
// null index means that no index is built. The template of the level's own first palette is marked
// as taken before the models are collected, so its model does not add its palettes on top.
void open_level_palettes(QORFileReference& level_folder, const QORStringList& drawing_paths,
                         const QORFileReferenceList* palettes, const QORFileReferenceList* system_palettes,
                         DrawingList*& list, PalTemplatePtrPaletteListPtrDict*& set, PaletteLookupTable*& lookup,
                         ModelDrawingTable** index, bool include_system, const LevelPaletteContext& context,
                         const LevelPaletteOptions& options, bool secondary) {
    // A damaged attribute file leaves the level without its drawings, palettes and name.
    const QORString level_name = level_folder.lookup_attribute(name_key());
    report_damaged_side_data(level_folder);
    if (!list) {
        // Only a list made here has its reference drawings looked up; one passed in is used as it
        // stands.
        list = DrawingList::from_paths(drawing_paths, options.registration_flags);
        list->find_reference_drawings(nullptr);
    }
    for (int i = 0; i < list->count(); ++i) resolve_drawing_models(list->id_at(i), context, false);

    TemplatePaletteList* own = load_list(palettes, level_name, options.edit_mark, context, PalPalette::kPrimary);
    if (!set) set = make_palette_list_dict();
    if (include_system) add_palette(*set, level_system_palette(), &kSystemName);

    PalTemplateTable taken;
    if (PalPalette* first = own->palette_at(0)) {
        PalTemplate* t = first->inq_template();
        // Flags are added to the kind already there, and none are removed. A nonzero kind is what
        // template_flags reports, so model_flags can open this template for editing.
        if (t && t->file()) t->file()->set_kind(t->file()->kind() | options.model_flags);
        PalArrangeMap* map = first->inq_arrange_map();
        if (map && map->file()) map->file()->set_kind(map->file()->kind() | options.map_flags);
        if (t && taken.index_of(t) < 0) taken.set(1, t);
    }
    add_list(*set, own);
    add_list(*set, load_list(system_palettes, kSystemName, options.edit_mark, context, PalPalette::kPrimary));

    collect_model_palettes(*list, set, taken, context, secondary);
    // Last resort, when neither the level nor a model has supplied a system palette.
    if (!holds(*set, system_pal_template())) add_palette(*set, level_system_palette(), &kSystemName);

    // The default model has a number only when the level's first drawing uses it.
    bool default_counts = false;
    if (list->count() > 0) {
        const int id = list->id_at(0);
        ProvidedDrawing* d = lock_drawing(id);
        default_counts = d && d->model_table() && d->model_table()->index_of(default_ink_template()) >= 0;
        unlock_drawing(id);
    }
    auto* table = new PalTemplateTable();
    table->set(0, system_pal_template());
    int next = 1;
    // Slot 0 is the system template and the others get 1 to 254 in set order, so 255 is not given
    // out. With 256 others, the last two get no number and therefore no lookup entry.
    for (const auto& e : set->entries()) {
        if (!e.model || e.model == system_pal_template()) continue;
        if (e.model == default_ink_template() && !default_counts) continue;
        if (next > 254) break;
        table->set(next++, e.model);
    }
    lookup = new PaletteLookupTable(table, true);
    // Only the first palette of each list goes into the lookup, and only if its template was given
    // a number above.
    for (const auto& e : set->entries())
        if (e.list && table->index_of(e.model) >= 0)
            if (PalPalette* p = e.list->palette_at(0)) lookup->add_palette(p, false);

    if (!index) return;
    *index = new ModelDrawingTable(table);
    ModelDrawingTable& drawings = **index;

    std::vector<QORString> models;
    std::set<std::string> seen;
    for (ListIterator it = drawing_paths.begin(); drawing_paths.more(it);) {
        const QORString path(drawing_key_for_path(drawing_paths.current(it)).bytes());
        gather(models, seen, models_of(path));
        // The id is requested anew for each template, so that every index entry has a registration
        // of its own. A drawing that uses two of five templates is registered five times and
        // released three times, which leaves one registration for each of its two entries.
        for (PalTemplateTableIterator t(*table); t.valid(); t.next()) {
            const int id = drawing_id_for_path(path, 0);
            if (id < 0) continue;
            ProvidedDrawing* d = lock_drawing(id);
            const PalTemplateTable* own_models = d ? d->model_table() : nullptr;
            // This is the template's number in the drawing's own table, which can differ from its
            // number in the level's table: 3 there may be 1 here. drawing_uses_model_slot needs
            // the drawing's own number.
            const int slot = own_models ? own_models->index_of(t.current()) : -1;
            const bool uses = d && slot >= 0 && drawing_uses_model_slot(*d, slot);
            unlock_drawing(id);
            if (uses) drawings.add(t.current(), id, lookup, false);
            else release_drawing_path(path);
        }
    }
    // Drawings that a model itself lists are indexed under its template without a test for use.
    // Each entry again keeps the registration taken for it.
    for (const QORString& path : models) {
        QORFileReference model(path, 0, false);
        PalTemplate* t = acquire_template(model, context.cm, context.dependant, callbacks_of(context));
        if (!t) continue;
        std::unique_ptr<QORFileReferenceList> refs(model.referrers(drawings_key()));
        std::vector<QORString> reference_drawings;
        for (FileRefDictIter it(refs.get()); it.more(); it.next())
            if (it.value()) reference_drawings.push_back(it.value()->local_path());
        for (const QORString& p : reference_drawings) {
            const int id = drawing_id_for_path(p, 0);
            if (id < 0) continue;
            resolve_drawing_models(id, context, false);
            drawings.add(t, id, lookup, false);
        }
        release_template(model);
    }
}

namespace {
// Calls f once for each index entry, not once for each drawing: a drawing listed under three
// templates is passed three times, matching the three registrations it holds. Entries whose
// drawing gives no path are skipped.
template <class F>
void each_indexed_drawing(const ModelDrawingTable& index, F f) {
    for (int m = 0; m < index.count(); ++m) {
        const ModelDrawingList* l = index.list_at(m);
        for (int i = 0; l && i < l->count(); ++i) {
            const QORString path = path_of(l->drawing_id_at(i));
            if (!path.is_empty()) f(path);
        }
    }
}
}  // namespace

// Gives back one registration for each entry, the counterpart of those kept by
// open_level_palettes. The index itself is not changed.
void release_index_drawings(const ModelDrawingTable& index) {
    each_indexed_drawing(index, [](const QORString& path) { release_drawing_path(path); });
}

// Registers each entry's path once more with the given flags. The returned ids are dropped, so the
// index keeps the ids it already has.
void reregister_index_drawings(const ModelDrawingTable& index, int flags) {
    each_indexed_drawing(index, [flags](const QORString& path) { drawing_id_for_path(path, flags); });
}
