// A drawing that only counts what the provider asks of it, made by a maker
// that answers for paths whose leaf does not start with "missing".
#pragma once
#include <atomic>
#include <mutex>
#include <string>

#include "ObjectProvider.h"
#include "ProvidedDrawing.h"
#include "QORFileReference.h"

namespace fake_drawing {
inline std::atomic<int> made{0};
inline std::atomic<int> alive{0};

class Drawing : public ProvidedDrawing {
public:
    explicit Drawing(const QORString& path, int bytes = 0) : path_(path), bytes_(bytes) { ++alive; }
    ~Drawing() override { --alive; }
    ClassDescriptor* class_descriptor() const override { return QORObject::descriptor(); }
    void unload_layers() override {
        if (!loaded_) return;
        loaded_ = false;
        ++unloads;
        if (entry_) entry_->add_bytes(-bytes_);
    }
    bool can_unload_layers() const override { return loaded_; }
    // What drawing something does: its layers come back when needed. Two
    // threads may hold the same drawing; its own state is guarded like the cache.
    void use() {
        std::lock_guard<std::recursive_mutex> hold(ObjectProvider::cache_lock());
        if (loaded_) return;
        loaded_ = true;
        if (entry_) entry_->add_bytes(bytes_);
    }
    void set_provider_entry(ProviderEntry* entry) override {
        entry_ = entry;
        if (entry_ && loaded_ && bytes_) entry_->add_bytes(bytes_);
    }
    QORString drawing_path() const override { return path_; }
    void add_reference_flags(int flags) override { flags_ |= flags; }
    const PalTemplateTable* model_table() const override { return nullptr; }
    int width() const override { return 40; }
    int height() const override { return 20; }
    Vector2 alignment_origin() const override { return origin; }
    double alignment_resolution() const override { return 120; }
    Vector2 origin{0, 0};

    int flags_ = 0;
    int unloads = 0;
    bool loaded_ = true;

private:
    QORString path_;
    int bytes_;
    ProviderEntry* entry_ = nullptr;
};

inline int bytes_per_drawing = 0;

inline ProvidedDrawing* make(const QORFileReference& ref, ChangeManager*) {
    const std::string p = ref.local_path().c_str();
    if (p.find("/missing") != std::string::npos) return nullptr;
    ++made;
    return new Drawing(ref.local_path(), bytes_per_drawing);
}
}  // namespace fake_drawing
