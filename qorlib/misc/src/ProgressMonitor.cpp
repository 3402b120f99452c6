/*
 * Holds the text and item list of a progress display, both owned by the monitor, and an atomic
 * pointer to the one current monitor, which is not owned.
 */
#include "ProgressMonitor.h"

#include <atomic>
#include <new>

#include "QORLinkedList.h"

namespace {
std::atomic<ProgressMonitor*> current{nullptr};
}  // namespace

void ProgressMonitor::show_text(const QORString&) {}

ProgressMonitor::~ProgressMonitor() {
    reset();
    ProgressMonitor* self = this;
    // Clears the pointer only if it still names this object, so another monitor made current
    // meanwhile stays.
    current.compare_exchange_strong(self, nullptr);
}

void ProgressMonitor::spare_hook(int) {}

void ProgressMonitor::report(const QORString& text) {
    if (!text_) text_ = new (std::nothrow) QORString;
    if (!text_) return;
    *text_ = text;
    show_text(*text_);
}

void ProgressMonitor::reset() {
    if (items_) {
        items_->clear_and_delete();
        delete items_;
        items_ = nullptr;
    }
    delete text_;
    text_ = nullptr;
    show_text("");
}

void ProgressMonitor::make_current() { current.store(this); }

void ProgressMonitor::set_items(QORLinkedList* items) {
    // Without this test, passing the same list again would delete it and then keep the dangling
    // pointer.
    if (items_ == items) return;
    if (items_) {
        items_->clear_and_delete();
        delete items_;
    }
    items_ = items;
}

void clear_current_progress_monitor() { current.store(nullptr); }

ProgressMonitor* current_progress_monitor() { return current.load(); }
