/*
 * Ties a cache handle to the operation's lifetime: acquired on construction, counted again for
 * each copy, released on destruction.
 */
#include "ColourProfileOp.h"

#include <new>

#include "ColourManager.h"

ColourProfileOp::ColourProfileOp(const QORString& profile_path)
    : ColourProfileOp(*ColourManager::instance(), profile_path) {}

ColourProfileOp::ColourProfileOp(ColourManager& manager, const QORString& profile_path) : manager_(&manager) {
    handle_ = manager.profile_handle_for(profile_path);
}

ColourProfileOp::ColourProfileOp(const ColourProfileOp& other)
    : PixOp(other), manager_(other.manager_), handle_(other.handle_) {
    // Each copy releases the handle in its own destructor, so it needs its own reference.
    if (handle_ >= 0) manager_->add_ref(handle_);
}

ColourProfileOp::~ColourProfileOp() {
    if (handle_ >= 0) manager_->release(handle_);
}

PixOp* ColourProfileOp::copy() const { return new (std::nothrow) ColourProfileOp(*this); }

bool ColourProfileOp::apply_in_place(QORPixmap* pixmap) {
    bool applied = false;
    if (handle_ >= 0) {
        if (CMSTransform* transform = manager_->lock_profile(handle_)) applied = transform->apply(pixmap);
        // Pairs with lock_profile, also when that gave no transform.
        manager_->unlock_object(handle_);
    }
    manager_->apply_inverse_gamma(pixmap);
    return applied;
}
