// The program's named cursor pictures: data/cursors/<name>.png with the hot
// spots listed in data/cursors/hotspots.txt. Each picture is loaded once; every
// cursor made from a name shares it. User-interface thread only.
#pragma once
#include <QCursor>

#include <optional>

// The cursor of a name; nothing when the picture cannot be loaded.
std::optional<QCursor> load_named_cursor(const char* name);
// The platform's standard arrow.
QCursor standard_arrow_cursor();
