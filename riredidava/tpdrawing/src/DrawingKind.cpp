#include "DrawingKind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "AlertHandler.h"
#include "BitmapAlignment.h"
#include "ChangeManager.h"
#include "DrawFillRLERunArray.h"
#include "DrawOneBitRLERunArray.h"
#include "Drawing.h"
#include "DrawingInfo.h"
#include "GrayscaleHandle.h"
#include "GrayscaleLayer.h"
#include "QORLinkedList.h"
#include "QORMessage.h"
#include "RegionLyrContainer.h"
#include "DrawingMemberPath.h"
#include "FileUtils.h"
#include "QORFileReference.h"
#include "Settings.h"

namespace {
std::string with_extension(const QORString& path, const char* extension) {
    std::string p = path.c_str();
    const std::size_t sep = p.find_last_of("/\\");
    const std::size_t dot = p.find_last_of('.');
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) p.erase(dot);
    return p + extension;
}

}  // namespace

ProvidedDrawing* make_painted_drawing(const QORFileReference& reference, ChangeManager* manager) {
    return open_drawing(new QORFileReference(reference), manager);
}

bool drawing_exists(const QORString& path) {
    if (defaults_bool("SkipLoadChecks", false)) return true;
    if (is_directory(QORString(with_extension(path, ".drw").c_str()))) return true;
    return inq_flat_drawing_layout() && file_exists(QORString(with_extension(path, ".gra").c_str()));
}

Drawing* open_drawing_with_flags(QORFileReference* reference, const AlignInfo* align, ChangeManager* manager,
                                 const UCharLookUpTable* tone_table) {
    if (!reference) return nullptr;
    if (!drawing_exists(reference->local_path())) {
        delete reference;
        return nullptr;
    }
    return new Drawing(reference, manager, align, tone_table);
}

Drawing* open_drawing(QORFileReference* reference, ChangeManager* manager) {
    return open_drawing_with_flags(reference, nullptr, manager, nullptr);
}
