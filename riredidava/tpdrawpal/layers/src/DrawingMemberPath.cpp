/*
 * Derives a companion file's path from a drawing's path. With the flat layout on, a file beside
 * the drawing wins if it exists; otherwise the path with a draw component is returned, unchecked.
 */
#include "DrawingMemberPath.h"

#include <atomic>

#include "FileUtils.h"

namespace {
std::atomic<bool> flat_layout{false};
}

void set_flat_drawing_layout(bool on) { flat_layout = on; }

bool inq_flat_drawing_layout() { return flat_layout; }

QORString drawing_member_path(const QORString& drawing, const char* extension) {
    const QORString ext(extension ? extension : "");
    QORString path(drawing);
    if (flat_layout) {
        path.replace_extension(ext);
        if (flat_layout && file_exists(path)) return path;
    }
    path.replace_extension(QORString(".drw"));
    path.add_path_component(QORString("draw"));
    path.replace_extension(ext);
    return path;
}
