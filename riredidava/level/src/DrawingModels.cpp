#include "DrawingModels.h"

#include <memory>
#include <vector>

#include "AlertHandler.h"
#include "ColModMap.h"
#include "ColourCodes.h"
#include "Drawing.h"
#include "DrawingList.h"
#include "DrawingObjectProvider.h"
#include "FileReferenceCollections.h"
#include "FillLayerView.h"
#include "LevelAttributes.h"
#include "LevelPalettePolicy.h"
#include "LockedDrawing.h"
#include "ObjectProvider.h"
#include "PalTemplate.h"
#include "PalTemplateTable.h"
#include "QORMessage.h"

namespace {

PalTemplateDelegate* callbacks_of(const LevelPaletteContext& c) {
    return c.callbacks ? c.callbacks : level_palette_callbacks();
}

// The "Models" records of a drawing in list order.
std::vector<FileReferenceRecord> model_records(Drawing& d) {
    std::unique_ptr<QORFileReferenceList> list(d.file_reference().referrers(models_key()));
    std::vector<FileReferenceRecord> out;
    for (FileRefDictIter it(list.get()); it.more(); it.next())
        if (it.entry()) out.push_back(*it.entry());
    return out;
}

// n uses more (or less) of every model template of the table that has a file.
void take_uses(const PalTemplateTable* table, int n, bool acquire) {
    if (!table) return;
    for (PalTemplateTableIterator it(*table); it.valid(); it.next()) {
        PalTemplate* t = it.current();
        if (!t || !t->file()) continue;
        const QORFileReference ref(*t->file());
        for (int i = 0; i < n; ++i) {
            if (acquire) acquire_template(ref);
            else release_template(ref);
        }
    }
}

// The registrations of a drawing. Each took a use of every template of the
// table the drawing had then, and its release gives one back for the table it
// has then; a table swapped in between must carry as many uses.
int registrations(int id) {
    std::lock_guard<std::recursive_mutex> hold(ObjectProvider::cache_lock());
    ProviderEntry* e = id >= 0 && id < drawing_provider().entry_count() ? drawing_provider().entry_at(id) : nullptr;
    return e ? e->refs() : 0;
}

// Puts the table (owned) in place of the drawing's, moving the registrations'
// uses over; the old table's own use goes with it.
void swap_models(Drawing& d, int id, const PalTemplateTable* table) {
    const int n = registrations(id);
    take_uses(table, n, true);
    take_uses(d.inq_models(), n + 1, false);
    d.set_models(table, true);
}

MessageText name_of(Drawing& d) { return MessageText(d.inq_name()); }

// A lost colour-model map made again from the "Models" list.
ColModMap* rebuild_map(Drawing& d, const std::vector<FileReferenceRecord>& models) {
    auto map = std::make_unique<ColModMap>();
    if (models.size() == 1) {
        int slot = 1;
        for (int s = 1; s <= 254; ++s)
            if (d.model_slot_used(s)) {
                slot = s;
                break;
            }
        map->set_slot(slot, models[0].number, 1);
    } else {
        // Which slot each model had is lost: every one lands in slot 1, the last staying.
        for (const FileReferenceRecord& r : models) map->set_slot(1, r.number, 1);
    }
    map->set_dirty(true);
    ColModMap* kept = map.get();
    d.set_colour_model_map(std::move(map));
    kept->set_dirty(true);
    alert(QORMessage(models.size() == 1 ? "dplist/LostCMMOK" : "dplist/LostCMMBad", name_of(d)));
    return kept;
}
}  // namespace

void resolve_drawing_models(int id, const LevelPaletteContext& context, bool force) {
    LockedDrawingAs<Drawing> d(id);
    if (!d || (d->inq_models() && !force)) return;
    const std::vector<FileReferenceRecord> models = model_records(*d.get());
    ColModMap* map = d->load_colour_model_map();
    if (!map && !models.empty()) map = rebuild_map(*d.get(), models);
    auto* table = new PalTemplateTable();
    if (map) {
        for (ColModMap::Iterator it(*map); it.valid(); it.next()) {
            const int slot = it.slot();
            // Slot 0 is the system template's whatever the map says.
            if (slot == 0) continue;
            const FileReferenceRecord* found = nullptr;
            for (const FileReferenceRecord& r : models)
                if (r.number == map->model(slot)) found = &r;
            if (!found) {
                alert(QORMessage("dplist/LostModelRef", name_of(*d.get()), MessageText(QORString(map->model(slot), 0))));
                continue;
            }
            if (PalTemplate* t = acquire_template(found->referrer, context.cm, context.dependant, callbacks_of(context)))
                table->set(slot, t);
        }
    }
    if (table->count() == 0) table->set(1, default_ink_template());
    table->set(0, system_pal_template());
    swap_models(*d.get(), id, table);
}

int add_model_to_drawing(int id, const QORFileReference& model, const LevelPaletteContext& context) {
    int slot = 255;
    {
        LockedDrawingAs<Drawing> d(id);
        if (!d) return 255;
        for (const FileReferenceRecord& r : model_records(*d.get()))
            if (r.referrer.local_path() == model.local_path()) return 255;
        ColModMap* map = d->load_colour_model_map();
        if (!map) {
            d->set_colour_model_map(std::make_unique<ColModMap>());
            map = d->load_colour_model_map();
        }
        if (!map) return 255;
        QORFileReference& ref = d->file_reference();
        const int number = ref.add_referrer(models_key(), model);
        // The list is the drawing's record of its models: on disk at once, or
        // not taken at all.
        if (ref.save_side_data() != 0) {
            ref.remove_referrer(models_key(), model);
            return 255;
        }
        slot = map->add_model(number, 1);
        map->set_dirty(true);
    }
    resolve_drawing_models(id, context, true);
    return slot;
}

void copy_drawing_models(int from, int to, const LevelPaletteContext& context) {
    std::vector<FileReferenceRecord> models;
    {
        LockedDrawingAs<Drawing> d(from);
        if (!d) return;
        models = model_records(*d.get());
    }
    // The oldest first, so that the copy numbers them in the same order.
    for (auto r = models.rbegin(); r != models.rend(); ++r) add_model_to_drawing(to, r->referrer, context);
}

bool drawing_uses_model_slot(ProvidedDrawing& p, int slot) {
    auto* d = dynamic_cast<Drawing*>(&p);
    ColModMap* map = d ? d->load_colour_model_map() : nullptr;
    return map && map->model(slot) != ColModMap::kFree && map->flag(slot) != 0;
}

void forget_drawing_models(int id) {
    LockedDrawingAs<Drawing> d(id);
    if (!d) return;
    swap_models(*d.get(), id, nullptr);
    d->save();
}

namespace {
// Every drawing the provider holds loaded, locked in turn.
template <class F>
void each_loaded_drawing(F f) {
    std::vector<int> ids;
    {
        std::lock_guard<std::recursive_mutex> hold(ObjectProvider::cache_lock());
        for (auto c = live_drawings(); c->valid(); c->next())
            if (drawing_provider().has_object(c->position())) ids.push_back(c->position());
    }
    for (int id : ids) {
        LockedDrawingAs<Drawing> d(id);
        if (d) f(*d.get());
    }
}
}  // namespace

VisAttAbility attribute_usage(const PalTemplate* t, int index) {
    VisAttAbility use(false, false);
    if (!t) return use;
    each_loaded_drawing([&](Drawing& d) {
        for (int layer : {0, 1}) {
            std::unique_ptr<FillLayerView> view = d.layer_view(layer);
            if (!view || view->colour_rect(const_cast<PalTemplate*>(t), index).is_empty()) continue;
            (layer == 0 ? use.paint : use.ink) = true;
        }
    });
    return use;
}

void clear_attribute_usage(const PalTemplate* t, int index, const VisAttAbility& abilities) {
    const VisAttAbility use = attribute_usage(t, index);
    const bool paint = use.paint && !abilities.paint;
    const bool ink = use.ink && !abilities.ink;
    if (!paint && !ink) return;
    each_loaded_drawing([&](Drawing& d) {
        const PalTemplateTable* models = d.inq_models();
        if (!models || models->index_of(t) < 0) return;
        const int c = models->code(t, index);
        d.replace_colour(c, paint ? SysUnpainted : c, ink ? SysOriginalTrace : c, true, true);
    });
}

bool add_scanned_drawing(QORFileReference& folder, DrawingList& list, int index, Drawing* scanned,
                         const QORString& suffix, const LevelPaletteContext& context) {
    if (!scanned) return false;
    QORString name = folder.lookup_attribute(name_key());
    if (name.is_null()) name = "";
    name += " ";
    name += suffix;
    const int before = list.count();
    if (!list.add_new_drawing(index, name, folder.local_path(), scanned)) return false;
    const int at = index < 0 ? 0 : (index > before ? before : index);
    const int id = list.id_at(at);
    if (folder.local_path().extension() == ".crm") {
        // A reference drawing kept in its model's folder uses that model.
        add_model_to_drawing(id, folder, context);
    } else if (list.count() > 1) {
        copy_drawing_models(list.id_at(at == 0 ? 1 : 0), id, context);
    }
    resolve_drawing_models(id, context, true);
    return true;
}
