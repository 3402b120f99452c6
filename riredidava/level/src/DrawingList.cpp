/*
 * Keeps the ordered drawing ids of a level and carries changes to them through to the provider and
 * the files on disk. Ids index the drawing provider's entries; a drawing is locked while it is
 * read or changed, and the list hangs on loaded drawings as a dependant, which must be undone
 * before it dies. Taking a drawing out just parks its id, and flush later deletes the files. Names
 * and model references live in each drawing's side data, not in the list. The repair functions at
 * the end ask the installed resolver for new paths and rewrite those references.
 */
#include "DrawingList.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AlertHandler.h"
#include "Change.h"
#include "ChangeRecorder.h"
#include "Drawing.h"
#include "DrawingKind.h"
#include "DrawingModels.h"
#include "DrawingObjectProvider.h"
#include "FileLocator.h"
#include "FileReferenceCollections.h"
#include "FileReplacementResolver.h"
#include "FileUtils.h"
#include "LevelAttributes.h"
#include "LockedDrawing.h"
#include "NaturalNameOrder.h"
#include "ObjectProvider.h"
#include "ProvidedDrawing.h"
#include "QORMessage.h"
#include "UniqueDrawingPath.h"

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;

// The drawing an id's entry holds now, without loading or locking it.
ProvidedDrawing* held_drawing(int id) {
    Guard guard(ObjectProvider::cache_lock());
    if (id < 0 || id >= drawing_provider().entry_count()) return nullptr;
    ProviderEntry* e = drawing_provider().entry_at(id);
    return e ? dynamic_cast<ProvidedDrawing*>(e->object()) : nullptr;
}

// The drawing path an id's entry is keyed by; "" for no entry.
QORString entry_path(int id) {
    Guard guard(ObjectProvider::cache_lock());
    if (id < 0 || id >= drawing_provider().entry_count()) return QORString("");
    ProviderEntry* e = drawing_provider().entry_at(id);
    return e ? drawing_provider().key_text(e->key()) : QORString("");
}


// A stored reference may be known by its local or its universal path, so a match on either counts.
bool same_path(const QORFileReference& ref, const QORString& path) {
    return ref.local_path() == path || ref.universal_path() == path;
}

// The records of a list attribute, each with its number kept, in the order
// that rebuilds the list as it was (the last added is walked first).
std::vector<FileReferenceRecord> records_of(const QORFileReferenceList* list) {
    // The records are copies, so a caller can edit them and drop the edits by not storing them.
    std::vector<FileReferenceRecord> out;
    for (FileRefDictIter it(list); it.more(); it.next())
        if (it.entry()) out.push_back(*it.entry());
    std::reverse(out.begin(), out.end());
    return out;
}

// Expects the oldest record first, as records_of leaves them; another order would change the order
// of the stored list.
QORFileReferenceList list_of(const std::vector<FileReferenceRecord>& records) {
    QORFileReferenceList list;
    list.add_each(records);
    return list;
}

// Two cases stay apart: a drawing that cannot be locked gives the absent text, while one that
// locks but has no name attribute gives "".
QORString name_or(int id, const char* absent) {
    LockedDrawing d(id);
    if (!d) return QORString(absent);
    QORFileReference ref = drawing_reference(*d.get());
    const QORString name = ref.lookup_attribute(name_key());
    return name.is_null() ? QORString("") : name;
}
}  // namespace

QORString drawing_name(int id) { return name_or(id, "[Missing]"); }

QORFileReference drawing_reference(const ProvidedDrawing& d) {
    return QORFileReference(drawing_key_for_path(d.drawing_path()).bytes(), 0, false);
}

// Without a change manager there is no recorder, and dirty_changed then records nothing.
DrawingList::DrawingList(ChangeManager* cm) {
    if (cm) recorder_ = std::make_unique<ChangeRecorder>(*cm);
}

// The copy gets a recorder of its own on the same manager and hangs itself on the loaded drawings.
// The ids waiting in removed_ are not taken over, so flushing the copy does not delete files the
// original was asked to remove.
DrawingList::DrawingList(const DrawingList& other) : DirtyableOb(), ids_(other.ids_) {
    if (ChangeManager* cm = other.change_manager()) recorder_ = std::make_unique<ChangeRecorder>(*cm);
    for (int i = 0; i < ids_.size; ++i)
        if (DirtyableOb* d = held_drawing(ids_[i])) d->add_dependant(this);
}

DrawingList::~DrawingList() {
    // A drawing outlives its lists: it must not keep a pointer to this one.
    for (const intDArray* ids : {&ids_, &removed_})
        for (int i = 0; i < ids->size; ++i)
            if (DirtyableOb* d = held_drawing((*ids)[i])) d->remove_dependant(this);
}

ChangeManager* DrawingList::change_manager() const { return recorder_ ? recorder_->manager() : nullptr; }

void DrawingList::dirty_changed(bool dirty) {
    if (recorder_) recorder_->add_change(new DirtyFlagChange(this, dirty));
}

int DrawingList::id_at(int index) const { return index >= 0 && index < ids_.size ? ids_[index] : -1; }

// A negative index inserts at the front. With 3 ids, index -2 becomes 0 and index 9 becomes 3.
void DrawingList::insert(int index, int id) {
    set_dirty(true);
    // Past the end the array would grow with id 0, a real drawing's id: append.
    ids_.insert_at(index < 0 ? 0 : (index > ids_.size ? ids_.size : index), id);
}

// Writing the id already there leaves the list clean, which sort_by_name relies on.
void DrawingList::set_at(int index, int id) {
    if (index < 0 || index >= ids_.size || ids_[index] == id) return;
    ids_[index] = id;
    set_dirty(true);
}

// The drawing stays registered, its files stay on disk and this list stays its dependant until
// flush works through removed_.
void DrawingList::take_out(int index) {
    if (index < 0 || index >= ids_.size) return;
    removed_.append(ids_[index]);
    ids_.remove_at(index);
    set_dirty(true);
}

// The caller owns the list. Paths that get no id are skipped, so an index in the list can be lower
// than the path's position: if the second of three paths fails, the third lands at index 1. Ids
// are appended directly, which leaves the new list clean.
DrawingList* DrawingList::from_paths(const QORStringList& paths, int flags) {
    auto* list = new DrawingList(nullptr);
    for (ListIterator it = paths.begin(); paths.more(it);) {
        const int id = drawing_id_for_path(paths.current(it), flags);
        if (id < 0) continue;
        if (DirtyableOb* d = held_drawing(id)) d->add_dependant(list);
        list->ids_.append(id);
    }
    return list;
}

// The ids stay in the list, but its drawings no longer count on this list being told of changes.
void DrawingList::release_all() {
    for (int i = 0; i < ids_.size; ++i) {
        // The path is copied out so that the lock has ended before the registration is given back.
        QORString path;
        {
            LockedDrawing d(ids_[i]);
            if (!d) continue;
            if (DirtyableOb* o = d.get()) o->remove_dependant(this);
            path = d->drawing_path();
        }
        release_drawing_path(path);
    }
}

void DrawingList::reregister_all(int flags) {
    for (int i = 0; i < ids_.size; ++i) {
        QORString path;
        {
            LockedDrawing d(ids_[i]);
            if (!d) continue;
            path = d->drawing_path();
        }
        drawing_id_for_path(path, flags);
    }
}

QORString DrawingList::name_at(int index) const { return name_or(id_at(index), ""); }

// ENOENT when the drawing cannot be locked, otherwise 0 or the error of saving the side data.
int DrawingList::set_name_at(int index, const QORString& name) {
    LockedDrawing d(id_at(index));
    if (!d) return ENOENT;
    QORFileReference ref = drawing_reference(*d.get());
    return store_text_attribute(ref, name_key(), name);
}

// Takes over the drawing: it is deleted here when it fails before registration, and afterwards the
// registration is given back instead. A null drawing means that the path names an existing one.
// The id enters the list last, so a failure at any step leaves the list unchanged.
bool DrawingList::add_drawing(int index, const QORString& name, const QORString& path, Drawing* drawing) {
    if (path.is_empty()) {
        delete drawing;
        return false;
    }
    int id = -1;
    if (drawing) {
        drawing->relocate(path);
        // A new drawing is on disk before the level names it.
        if (!drawing->save()) {
            delete drawing;
            return false;
        }
        id = register_drawing_object(drawing);
        if (id < 0) {
            delete drawing;
            release_drawing_path(path);
            return false;
        }
    } else {
        id = drawing_id_for_path(path, 1);
    }
    if (id < 0) {
        // A failed registration keeps the reference it took; it is given back.
        release_drawing_path(path);
        return false;
    }
    ProvidedDrawing* d = lock_drawing(id);
    if (d) {
        QORFileReference ref = drawing_reference(*d);
        // A null d stands for both failures below, not loaded and not named.
        if (store_text_attribute(ref, name_key(), name) != 0) d = nullptr;
    }
    unlock_drawing(id);
    if (!d) {
        // Neither loaded nor named: the registration is given back.
        release_drawing_path(path);
        return false;
    }
    if (DirtyableOb* o = held_drawing(id)) o->add_dependant(this);
    insert(index, id);
    return true;
}

bool DrawingList::flush() {
    bool ok = true;
    for (int i = 0; i < ids_.size; ++i) {
        LockedDrawing d(ids_[i]);
        // commit_fill stands before ok in the test, so one failure does not keep the later
        // drawings from being committed.
        if (auto* drawing = dynamic_cast<Drawing*>(d.get())) ok = drawing->commit_fill() && ok;
    }
    for (int i = 0; i < removed_.size; ++i) {
        const int id = removed_[i];
        if (DirtyableOb* o = held_drawing(id)) o->remove_dependant(this);
        // The path from the entry's key: a drawing that no longer loads still goes.
        const QORString path = entry_path(id);
        // The path has to be read before the release, since it comes from the provider's entry.
        if (path.is_empty()) continue;
        release_drawing_path(path);
        if (!delete_drawing_files(path)) ok = false;
    }
    // Emptied even when a deletion failed: the result reports it, but the next flush does not try
    // again.
    removed_.set_size(0);
    return ok;
}

// Sets *stopped only to true, so the caller must clear it first. The stop request is looked at
// after each drawing, outside its lock, and is ignored when stopped is null.
void DrawingList::reload_registration(bool* stopped) {
    for (int i = 0; i < ids_.size; ++i) {
        {
            LockedDrawing d(ids_[i]);
            if (auto* drawing = dynamic_cast<Drawing*>(d.get())) drawing->load_reg_array(true);
        }
        if (stopped != nullptr && current_file_locator()->stop_requested()) {
            *stopped = true;
            return;
        }
    }
}

// The path is made fit for a file but the stored name is kept as given: "Plan 1" is saved as
// "Plan_1.drw" and still shown as "Plan 1". An unusable name gives an empty path, on which
// add_drawing deletes the drawing and answers false.
bool DrawingList::add_new_drawing(int index, const QORString& name, const QORString& folder, Drawing* drawing) {
    const QORString path = unique_drawing_path(name, folder);
    return add_drawing(index, name, path, drawing);
}

QORString DrawingList::listed_name(int index) const { return drawing_name(id_at(index)); }

// Answers the number of drawings when every name is accepted, not -1.
int DrawingList::find_first_rejected(const std::function<bool(const QORString&)>& accepts) const {
    for (int i = 0; i < ids_.size; ++i)
        if (!accepts(listed_name(i))) return i;
    return ids_.size;
}

// Accepts every name but the wanted one, so the first rejected is the match. In a list of 3, an
// absent name gives 3, unlike find_by_id, which gives -1.
int DrawingList::find_by_name(const QORString& name) const {
    return find_first_rejected([&](const QORString& n) { return n != name; });
}

int DrawingList::find_by_id(int id) const {
    for (int i = 0; i < ids_.size; ++i)
        if (ids_[i] == id) return i;
    return -1;
}

void DrawingList::sort_by_name() {
    std::vector<std::pair<std::string, int>> items;
    items.reserve(static_cast<std::size_t>(ids_.size));
    // Names and ids are paired up before anything is written, because listed_name reads the ids
    // that the last loop overwrites.
    for (int i = 0; i < ids_.size; ++i) items.emplace_back(listed_name(i).c_str(), ids_[i]);
    stable_sort_by_name(items.begin(), items.end(), [](const auto& item) { return std::string_view(item.first); });
    // Only moved positions are written: going from 4, 6, 9 to 4, 9, 6 touches indexes 1 and 2, and
    // a list already in order stays clean.
    for (std::size_t i = 0; i < items.size(); ++i) set_at(static_cast<int>(i), items[i].second);
}

// Asks once for a new path and puts it into every listed drawing that names the missing model. On
// cancel, or when the answer is empty or the same path, no drawing is touched and the reference
// returned still names the missing file.
QORFileReference DrawingList::replace_model(const QORString& missing, bool* cancelled) {
    bool stop = false;
    const QORString taken =
        current_file_replacement_resolver()->replacement_for(missing, QORString("Replace model"), &stop);
    if (cancelled) *cancelled = stop;
    if (stop) {
        alert2(QORMessage("drawpal/ModelNotFound", missing), QORMessage("drawpal/LostModel"));
        return QORFileReference(missing, 0, false);
    }
    if (!taken.is_empty() && taken != missing) {
        for (int i = 0; i < ids_.size; ++i) {
            LockedDrawing d(ids_[i]);
            if (!d) continue;
            QORFileReference ref = drawing_reference(*d.get());
            std::unique_ptr<QORFileReferenceList> models(ref.referrers(models_key()));
            std::vector<FileReferenceRecord> records = records_of(models.get());
            bool changed = false;
            for (FileReferenceRecord& r : records) {
                if (!same_path(r.referrer, missing)) continue;
                // Only the path changes. The record keeps its number, by which the drawing's
                // colour-model map finds the model for a slot.
                r.referrer.set_path(taken, false);
                changed = true;
            }
            if (!changed) continue;
            const QORFileReferenceList rewritten = list_of(records);
            store_list_attribute(ref, models_key(), &rewritten);
            // Comes after the new list is stored, so that the next resolution reads the new path
            // and not the old one.
            forget_drawing_models(ids_[i]);
        }
    }
    return QORFileReference(stop || taken.is_empty() ? missing : taken, 0, false);
}

// True means the user cancelled. Repairs made before that stay, as each was stored when it was
// made.
bool DrawingList::find_reference_drawings(bool* models_replaced) {
    // Every model of every drawing, each once, in the order first met.
    std::vector<QORString> models;
    std::set<std::string> seen;
    for (int i = 0; i < ids_.size; ++i) {
        LockedDrawing d(ids_[i]);
        if (!d) continue;
        QORFileReference ref = drawing_reference(*d.get());
        std::unique_ptr<QORFileReferenceList> list(ref.referrers(models_key()));
        for (FileRefDictIter it(list.get()); it.more(); it.next()) {
            const QORFileReference* m = it.value();
            if (m && seen.insert(m->local_path().c_str()).second) models.push_back(m->local_path());
        }
    }
    // Runs on the collected paths, not on the drawings' lists, because replace_model rewrites
    // those lists.
    for (const QORString& path : models) {
        QORFileReference model(path, 0, false);
        if (!file_exists(path)) {
            bool cancelled = false;
            model = replace_model(path, &cancelled);
            if (cancelled) return true;
            if (models_replaced) *models_replaced = true;
        }
        bool cancelled = false;
        repair_reference_drawings(model, &cancelled);
        if (cancelled) return true;
    }
    return false;
}

// Returns 0 when nothing needed storing and also on cancel, so a caller must look at *cancelled to
// tell them apart.
int repair_reference_drawings(QORFileReference& model, bool* cancelled) {
    if (cancelled) *cancelled = false;
    std::unique_ptr<QORFileReferenceList> list(model.referrers(drawings_key()));
    std::vector<FileReferenceRecord> records = records_of(list.get());
    bool changed = false;
    for (FileReferenceRecord& r : records) {
        if (file_exists(r.referrer.local_path())) continue;
        bool stop = false;
        const QORString taken = current_file_replacement_resolver()->replacement_for(
            r.referrer.local_path(), QORString("Find reference drawing"), &stop);
        if (stop) {
            if (cancelled) *cancelled = true;
            // Paths already chosen for earlier records are dropped here, as the list is stored
            // only after the whole loop.
            return 0;
        }
        if (taken.is_empty() || taken == r.referrer.local_path()) continue;
        r.referrer.set_path(taken, false);
        changed = true;
    }
    if (!changed) return 0;
    const QORFileReferenceList rewritten = list_of(records);
    return store_list_attribute(model, drawings_key(), &rewritten);
}
