// Drag and drop between windows and processes: what a drag carries as its
// receiver sees it, the receiver of a drop site's events, and the drag loop.
#pragma once
#include <string>
#include <utility>
#include <vector>

class QWidget;

// Drop effects (bits).
enum DropEffect { kDropNone = 0, kDropCopy = 1, kDropMove = 2, kDropLink = 4 };
// Key state bits of a drag.
enum DragKeys { kDragLeftButton = 1, kDragRightButton = 2, kDragShift = 4, kDragControl = 8 };

class DragData {
public:
    virtual ~DragData() = default;
    virtual bool has_format(const std::string& name) const = 0;
    // False when the drag does not carry the format.
    virtual bool data(const std::string& name, std::vector<unsigned char>& bytes) const = 0;
};

// Told about drags over a drop site, in the site's own coordinates.
class DropHandler {
public:
    virtual ~DropHandler() = default;
    // The effect the drop would have; kDropNone refuses it.
    virtual int drag_over(const DragData& data, int key_state, int x, int y) = 0;
    virtual bool drop(const DragData& data, int effect, int x, int y) = 0;
    virtual void drag_leave() = 0;
};

using DragFormats = std::vector<std::pair<std::string, std::vector<unsigned char>>>;

// Runs a drag of the formats to its end; the effect that happened.
class DragRunner {
public:
    virtual ~DragRunner() = default;
    virtual int run_drag(const DragFormats& formats, int allowed_effects) = 0;
};

// The Qt drag loop from a source widget.
class QtDragRunner : public DragRunner {
public:
    explicit QtDragRunner(QWidget* source) : source_(source) {}
    int run_drag(const DragFormats& formats, int allowed_effects) override;

private:
    QWidget* source_;
};

// Makes a widget a drop site whose drag events go to the handler (not owned).
// A handler that goes before its widgets takes itself off with
// remove_drop_handler.
void install_drop_site(QWidget* widget, DropHandler* handler);
void remove_drop_site(QWidget* widget);
void remove_drop_handler(DropHandler* handler);
