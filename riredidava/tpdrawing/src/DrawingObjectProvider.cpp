/*
 * Shares loaded drawings by path through one process-wide cache. A path is normalized to a key,
 * drawing_id_for_path turns it into an id and takes a use of it, and lock_drawing gives the object
 * for as long as it is locked. Each use is given back by release_drawing_path. When the cache
 * needs a drawing it calls back into load_drawing_for_provider, which builds it with the installed
 * maker. Compound steps run under the cache lock.
 */
#include "DrawingObjectProvider.h"

#include <atomic>
#include <cstring>
#include <string>

#include "AlertHandler.h"
#include "DrawingKind.h"
#include "PalTemplate.h"
#include "PalTemplateTable.h"
#include "ProvidedDrawing.h"
#include "QORFileReference.h"
#include "QORMessage.h"

namespace {
std::atomic<DrawingMaker> maker{nullptr};
std::atomic<ChangeManager*> change_manager{nullptr};

using Guard = std::lock_guard<std::recursive_mutex>;

ProvidedDrawing* as_drawing(QORObject* ob) { return dynamic_cast<ProvidedDrawing*>(ob); }

// One use more (or less) of the template of every model the drawing uses.
void for_each_model(const ProvidedDrawing* d, bool acquire) {
    // A null drawing is accepted and does nothing, so callers can pass the result of lock_drawing
    // unchecked.
    const PalTemplateTable* table = d ? d->model_table() : nullptr;
    if (!table) return;
    for (PalTemplateTableIterator it(*table); it.valid(); it.next()) {
        PalTemplate* t = it.current();
        if (!t || !t->file()) continue;
        if (acquire) acquire_template(*t->file());
        else release_template(*t->file());
    }
}
}  // namespace

// Passing null restores the default, since drawing_maker() then falls back to
// make_painted_drawing.
void set_drawing_maker(DrawingMaker m) { maker = m; }
DrawingMaker drawing_maker() {
    DrawingMaker m = maker;
    return m ? m : &make_painted_drawing;
}

DrawingObjectProvider::~DrawingObjectProvider() = default;

QORObject* DrawingObjectProvider::create_object(ProviderEntry& entry) { return load_drawing_for_provider(entry); }

void DrawingObjectProvider::discard_object(QORObject*& object) {
    // Only the layers go. The object and the pointer to it stay, so holders of the drawing keep a
    // valid one.
    if (ProvidedDrawing* d = as_drawing(object)) d->unload_layers();
}

bool DrawingObjectProvider::can_evict(const QORObject* object) {
    const auto* d = dynamic_cast<const ProvidedDrawing*>(object);
    // False for null and for objects that are not drawings.
    return d && d->can_unload_layers();
}

void DrawingObjectProvider::set_entry_object(ProviderEntry& entry, QORObject* object) {
    // The base class stores the object first; then the drawing learns its entry.
    ObjectProvider::set_entry_object(entry, object);
    if (ProvidedDrawing* d = as_drawing(object)) d->set_provider_entry(&entry);
}

QORString DrawingObjectProvider::key_text(const ObjectProviderID& key) {
    if (key.length() <= 0 || !key.bytes()) return QORString("");
    // The stored NUL is not part of the text.
    return QORString(std::string(key.bytes(), static_cast<std::size_t>(key.length()) - 1).c_str());
}

DrawingObjectProvider& drawing_provider() {
    // Lives for the process: drawings may be released from static destructors.
    static DrawingObjectProvider* p = new DrawingObjectProvider;
    return *p;
}

// Gives all spellings of a drawing one key: "/x/face", "/x/face.gra" and "/x/face.drw" all become
// "/x/face.drw", with length 12 including the NUL.
ObjectProviderID drawing_key_for_path(const QORString& path) {
    std::string p = path.c_str();
    const std::size_t sep = p.find_last_of("/\\");
    const std::size_t dot = p.find_last_of('.');
    const bool has_ext = dot != std::string::npos && (sep == std::string::npos || dot > sep);
    if (!has_ext) p += ".drw";
    else if (p.compare(dot, std::string::npos, ".drw") != 0) p.replace(dot, std::string::npos, ".drw");
    return ObjectProviderID(static_cast<int>(p.size() + 1), p.c_str());
}

// Each call with a valid id needs an unlock_drawing, even when the result is null.
ProvidedDrawing* lock_drawing(int id) {
    if (id < 0) return nullptr;
    return as_drawing(drawing_provider().lock_object(id));
}

int unlock_drawing(int id) {
    if (id < 0) return id;
    drawing_provider().unlock_object(id);
    return 0;
}

int drawing_id_for_path(const QORString& path, int flags) {
    DrawingObjectProvider& p = drawing_provider();
    // Held from acquire to unlock, so other threads under this lock cannot change the entry in
    // between. The mutex is recursive because register_drawing_object calls in here with it
    // already held.
    Guard guard(ObjectProvider::cache_lock());
    const int id = p.acquire(drawing_key_for_path(path));
    if (id < 0) return -1;
    ProvidedDrawing* d = lock_drawing(id);
    if (d) {
        d->add_reference_flags(flags);
        for_each_model(d, true);
    }
    unlock_drawing(id);
    return d ? id : -1;
}

int drawing_id_if_registered(const QORString& path) {
    DrawingObjectProvider& p = drawing_provider();
    Guard guard(ObjectProvider::cache_lock());
    const ObjectProviderID key = drawing_key_for_path(path);
    // A linear search in which the index is the id. It takes no use, so the id is only dependable
    // while the cache lock is held.
    for (int i = 0; i < p.entry_count(); ++i)
        if (p.entry_at(i)->key().equals(key)) return i;
    return -1;
}

void release_drawing_path(const QORString& path) {
    Guard guard(ObjectProvider::cache_lock());
    const int id = drawing_id_if_registered(path);
    if (id < 0) return;
    // The templates are released while the drawing is still locked, because its model table is
    // needed to find them; the drawing's own use goes last.
    for_each_model(lock_drawing(id), false);
    unlock_drawing(id);
    drawing_provider().release(id);
}

int register_drawing_object(ProvidedDrawing* drawing) {
    if (!drawing) return -1;
    Guard guard(ObjectProvider::cache_lock());
    // This looks the path up like any other request and takes a use; the given object then
    // replaces the entry's object. On a negative id the drawing is not handed over.
    const int id = drawing_id_for_path(drawing->drawing_path(), 1);
    if (id >= 0) drawing_provider().set_object(id, drawing);
    return id;
}

void set_drawing_change_manager(ChangeManager* manager) { change_manager = manager; }
ChangeManager* drawing_change_manager() { return change_manager; }

std::unique_ptr<LiveEntryCursor> live_drawings() {
    return std::make_unique<LiveEntryCursor>(drawing_provider());
}

ProvidedDrawing* load_drawing_for_provider(ProviderEntry& entry) {
    const QORString key = entry.provider()->key_text(entry.key());
    QORFileReference reference(key, 0, true);
    DrawingMaker m = drawing_maker();
    ProvidedDrawing* d = m ? m(reference, change_manager) : nullptr;
    // The user is told here, and the null result lets drawing_id_for_path answer -1.
    if (!d) report_missing_drawing(key);
    else d->set_provider_entry(&entry);
    return d;
}

void report_missing_drawing(const QORString& path) {
    // Goes through the key so that the message shows the normalized ".drw" name, whichever
    // spelling was passed.
    const QORString key(drawing_key_for_path(path).bytes());
    alert2(QORMessage("drawpal/MissingDrawing", MessageText(key)), QORMessage("drawpal/MissingDrawingTitle"));
}
