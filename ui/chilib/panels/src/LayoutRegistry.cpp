/*
 * Stores layouts in registration order and looks them up by a linear scan on the name, so the
 * earliest of several equal names wins.
 */
#include "LayoutRegistry.h"

#include "ProgramError.h"

namespace {
constexpr const char* kSource = "\\ui\\chilib\\panels\\src\\LayoutRegistry";
}

void LayoutRegistry::add(std::unique_ptr<PanelLayout> layout) {
    if (layout) layouts_.push_back(std::move(layout));
}

PanelLayout* LayoutRegistry::find(const QORString& name) const {
    const int i = index_of(name);
    return i < 0 ? nullptr : layouts_[static_cast<size_t>(i)].get();
}

int LayoutRegistry::index_of(const QORString& name) const {
    for (size_t i = 0; i < layouts_.size(); ++i)
        if (layouts_[i]->name() == name) return static_cast<int>(i);
    return -1;
}

bool LayoutRegistry::replace(const PanelLayout& snapshot) {
    PanelLayout* target = find(snapshot.name());
    if (target == nullptr) {
        program_error_stream(kSource, 30) << "No registered layout named '" << snapshot.name().c_str()
                                          << "' to replace.\n";
        return false;
    }
    // Assigning into the existing object, instead of swapping in another, keeps pointers to the
    // layout valid, along with its users and undo history.
    target->assign(snapshot);
    return true;
}

LayoutRegistry& layout_registry() {
    static LayoutRegistry registry;
    return registry;
}
