// The palette repositories of the open scenes, one per scene, made when a
// scene is built or read and deleted with it; the scene's saving stores its
// palette records through it. Used on the user-interface thread only.
#pragma once
#include <map>
#include <memory>

#include "KaldraPaletteRepo.h"

class PaletteRepoRegistry {
public:
    static PaletteRepoRegistry& instance();

    // A new, empty repository unless the scene has one.
    void add(const QORObject* scene);
    // Deletes the scene's repository (closing its palette windows).
    void remove(const QORObject* scene);
    KaldraPaletteRepo* find(const QORObject* scene) const;
    // Writes the scene's changed palette records; 0, or the first failure's
    // stream error code (what failed stays unstored). 0 without a repository.
    int store(const QORObject* scene);
    bool has_unstored_changes(const QORObject* scene) const;

private:
    PaletteRepoRegistry() = default;
    std::map<const QORObject*, std::unique_ptr<KaldraPaletteRepo>> repos_;
};
