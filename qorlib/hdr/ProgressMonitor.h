// The progress monitor of long operations: they report a text naming the work
// and poll the current monitor with a progress value; a true answer tells them to
// stop. The application's monitor (a window) derives from this.
// User-interface thread only.
#pragma once
#include "QORString.h"

class QORLinkedList;

class ProgressMonitor {
public:
    ProgressMonitor() = default;
    ProgressMonitor(const ProgressMonitor&) = delete;
    ProgressMonitor& operator=(const ProgressMonitor&) = delete;

    // Called whenever the text changes.
    virtual void show_text(const QORString& text);
    // reset; and no monitor is current any more when this one was.
    virtual ~ProgressMonitor();
    // True when the operation should stop.
    virtual bool poll(int progress) = 0;
    virtual void spare_hook(int value);

    void report(const QORString& text);
    // Deletes the owned objects and the text, then shows "".
    void reset();
    void make_current();

    const QORString* text() const { return text_; }
    // Objects the monitor owns while an operation runs; null until set.
    QORLinkedList* items() const { return items_; }
    // Takes the list (owning its objects) in place of the present one.
    void set_items(QORLinkedList* items);

private:
    QORLinkedList* items_ = nullptr;
    QORString* text_ = nullptr;
};

void clear_current_progress_monitor();
ProgressMonitor* current_progress_monitor();
