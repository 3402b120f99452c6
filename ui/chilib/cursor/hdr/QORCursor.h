// Shared cursors by fixed type number: one object per type, made on first
// request from the program's named cursor pictures and never deleted.
#pragma once
#include "QORObject.h"

#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <optional>

// What a cursor can be set for: an object with a platform window.
class CursorView {
public:
    virtual ~CursorView();
    virtual QWidget* cursor_window() const = 0;
};

class QORCursor : public QORObject {
    QOR_DECLARE_CLASS(QORCursor)
public:
    // Without a handle (a picture that could not be loaded) setting changes nothing.
    explicit QORCursor(std::optional<QCursor> handle);

    void set_for(const CursorView* view);
    // Records the window and shows this cursor on it.
    void set(QWidget* window);

    const std::optional<QCursor>& handle() const { return handle_; }
    bool has_been_set() const { return has_been_set_; }
    QWidget* window() const { return window_; }

private:
    std::optional<QCursor> handle_;
    bool has_been_set_ = false;
    QPointer<QWidget> window_;
};

// Types 0 (the arrow) to 79 give their shared cursor; 80 gives null; any other
// type reports "Unknown cursor requested." on the program-error stream and gives null.
QORCursor* cursor_for_type(int type);
// The picture name of types 1 to 79; null for the others.
const char* cursor_resource_name(int type);
