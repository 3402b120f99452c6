/*
 * Turns a cursor name into a QCursor by loading the PNG of that name from the data folder, once
 * for each name. The hot spot comes from a text table that is read after the first picture loads;
 * both caches then last for the process. Nothing here locks, and QPixmap belongs to the GUI
 * thread, so callers must stay on it.
 */
#include "CursorImages.h"

#include "FileUtils.h"

#include <QFile>
#include <QPixmap>
#include <QTextStream>

#include <map>
#include <string>

namespace {

struct Picture {
    QPixmap pixmap;
    QPoint hot_spot;
};

QString cursor_folder() { return QString::fromUtf8(data_directory()) + "/cursors/"; }

// Name to hot spot; a picture without a line gets its centre.
const std::map<std::string, QPoint>& hot_spots() {
    static const auto* table = [] {
        auto* t = new std::map<std::string, QPoint>;
        QFile file(cursor_folder() + "hotspots.txt");
        // A missing file leaves the table empty for good, and pictures then use their centres.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return t;
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.isEmpty() || line.startsWith('#')) continue;
            const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
            bool ok_x = false, ok_y = false;
            if (parts.size() != 3) continue;
            const int x = parts[1].toInt(&ok_x), y = parts[2].toInt(&ok_y);
            // A name listed twice keeps its last line.
            if (ok_x && ok_y) (*t)[parts[0].toStdString()] = QPoint(x, y);
        }
        return t;
    }();
    return *table;
}

}  // namespace

std::optional<QCursor> load_named_cursor(const char* name) {
    if (name == nullptr || *name == '\0') return std::nullopt;
    // Never freed: pixmaps must not outlive the application object at exit.
    static auto* loaded = new std::map<std::string, Picture>;
    auto it = loaded->find(name);
    if (it == loaded->end()) {
        const QString leaf = QString::fromUtf8(name);
        if (leaf.contains('/') || leaf.startsWith('.')) return std::nullopt;
        QPixmap pixmap;
        // A failed load is not remembered, so the file is tried again on the next call.
        if (!pixmap.load(cursor_folder() + leaf + ".png", "PNG")) return std::nullopt;
        const auto& spots = hot_spots();
        auto spot = spots.find(name);
        QPoint hot = spot != spots.end() ? spot->second : QPoint(pixmap.width() / 2, pixmap.height() / 2);
        // For a 32 by 32 picture, a listed spot of (40, 5) becomes (31, 5).
        hot.setX(std::clamp(hot.x(), 0, pixmap.width() - 1));
        hot.setY(std::clamp(hot.y(), 0, pixmap.height() - 1));
        it = loaded->emplace(name, Picture{pixmap, hot}).first;
    }
    return QCursor(it->second.pixmap, it->second.hot_spot.x(), it->second.hot_spot.y());
}

QCursor standard_arrow_cursor() { return QCursor(Qt::ArrowCursor); }
