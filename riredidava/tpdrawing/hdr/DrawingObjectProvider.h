// The one provider of painted drawings, keyed by drawing path: a drawing is
// loaded on first lock, its layer data dropped when the cache needs room while
// nobody uses it, and it is deleted with its last reference. Callers hold an
// int id (-1 for none) and bracket each use with lock_drawing/unlock_drawing.
// Safe from two threads: every call runs under the providers' shared lock.
#pragma once
#include <memory>

#include "ObjectProvider.h"
#include "QORString.h"

class ChangeManager;
class ProvidedDrawing;

class DrawingObjectProvider : public ObjectProvider {
public:
    DrawingObjectProvider() = default;
    ~DrawingObjectProvider() override;

    QORObject* create_object(ProviderEntry& entry) override;
    // Drops only the layer data; the drawing stays in its entry.
    void discard_object(QORObject*& object) override;
    bool can_evict(const QORObject* object) override;
    void set_entry_object(ProviderEntry& entry, QORObject* object) override;
    QORString key_text(const ObjectProviderID& key) override;
};

DrawingObjectProvider& drawing_provider();

// The key of a path: its extension replaced by (or, without one, given) ".drw",
// with the terminating NUL.
ObjectProviderID drawing_key_for_path(const QORString& path);

ProvidedDrawing* lock_drawing(int id);
int unlock_drawing(int id);
int drawing_id_for_path(const QORString& path, int flags);
void release_drawing_path(const QORString& path);
int drawing_id_if_registered(const QORString& path);
// Registers the drawing's own path (flags 1) and hands the drawing to the entry.
int register_drawing_object(ProvidedDrawing* drawing);

void set_drawing_change_manager(ChangeManager* manager);
ChangeManager* drawing_change_manager();

std::unique_ptr<LiveEntryCursor> live_drawings();

// The loader behind create: a drawing through the drawing maker, or null after
// the alert "drawpal/MissingDrawing".
ProvidedDrawing* load_drawing_for_provider(ProviderEntry& entry);
// The alert "drawpal/MissingDrawing" of a drawing that is missing or cannot be
// read, naming the drawing by its key.
void report_missing_drawing(const QORString& path);
