/*
 * Holds one palette repository per scene, keyed by the scene's address, so an entry has to be
 * removed before that address can serve another scene; lookups for an unregistered scene give
 * null, zero or false.
 */
#include "PaletteRepoRegistry.h"

PaletteRepoRegistry& PaletteRepoRegistry::instance() {
    static PaletteRepoRegistry registry;
    return registry;
}

void PaletteRepoRegistry::add(const QORObject* scene) {
    // A second add keeps the existing repository, since replacing it would destroy the one others
    // point to.
    if (scene == nullptr || repos_.count(scene) != 0) return;
    repos_[scene] = std::make_unique<KaldraPaletteRepo>();
}

void PaletteRepoRegistry::remove(const QORObject* scene) { repos_.erase(scene); }

KaldraPaletteRepo* PaletteRepoRegistry::find(const QORObject* scene) const {
    const auto it = repos_.find(scene);
    return it != repos_.end() ? it->second.get() : nullptr;
}

int PaletteRepoRegistry::store(const QORObject* scene) {
    KaldraPaletteRepo* repo = find(scene);
    return repo != nullptr ? repo->store_records() : 0;
}

bool PaletteRepoRegistry::has_unstored_changes(const QORObject* scene) const {
    KaldraPaletteRepo* repo = find(scene);
    return repo != nullptr && repo->is_dirty();
}
