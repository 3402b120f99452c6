/*
 * Finds the clamp pair stored in a drawing's ".lut" member and turns it into a coverage lookup
 * table. The table function calls the reader, which derives the member's path from the drawing's
 * and takes a holder object from that stream. Absent or unusable clamps leave the pair at 0 and
 * 255, and the table then starts from the caller's default if one is given.
 */
#include "ClampHolder.h"

#include <iostream>
#include <memory>
#include <string_view>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "DrawingMemberPath.h"
#include "FileUtils.h"
#include "HeaderIStream.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORString.h"
#include "UCharLookUpTable.h"

QOR_DEFINE_CLASS(ClampHolder, "QORObject", 82)

ClampHolder::ClampHolder(QORIStream& in) : QORObject(in) {
    char c = 0;
    in.get(c);
    low_ = static_cast<unsigned char>(c);
    c = 0;
    in.get(c);
    high_ = static_cast<unsigned char>(c);
}

void ClampHolder::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.put(static_cast<char>(low_));
    out.put(static_cast<char>(high_));
}

QORString grayscale_clamps_path(const QORString& drawing_path) {
    const QORString leaf = drawing_path.leaf_name();
    // Leaves that begin with "draw" share one member per directory: "scene/drawing.tga" gives
    // "scene/draw.lut", and without a directory the result is just "draw.lut".
    if (std::string_view(leaf.c_str()).starts_with("draw")) {
        if (drawing_path.dir_name().is_empty()) return QORString("draw.lut");
        QORString path = drawing_path.dir_with_separator();
        path += "draw.lut";
        return path;
    }
    return drawing_member_path(drawing_path, ".lut");
}

bool read_grayscale_clamps(const QORString& drawing_path, unsigned char* low, unsigned char* high) {
    *low = 0;
    *high = 255;
    const QORString path = grayscale_clamps_path(drawing_path);
    // A missing member is the normal case; one that exists but cannot be read
    // as a holder is damaged.
    if (!file_exists(path)) return false;
    HeaderIStream in(path.c_str());
    QORObject* ob = in.error() == 0 ? in.read_object(ClampHolder::descriptor()) : nullptr;
    const bool shared = in.last_read_was_back_reference();
    // A back reference gives an object that this read did not create, so only a newly read one is
    // deleted here.
    std::unique_ptr<QORObject> owned(shared ? nullptr : ob);
    const auto* holder = dynamic_cast<const ClampHolder*>(ob);
    // A pair of 0 and 0 counts as damage too, though either value alone may be 0.
    if (holder && in.error() == 0 && (holder->low() != 0 || holder->high() != 0)) {
        *low = holder->low();
        *high = holder->high();
        return true;
    }
    std::cerr << "The grayscale clamps file " << path.c_str() << " was found to be damaged and was ignored.\n";
    return false;
}

UCharLookUpTable grey_coverage_table(const QORString& drawing_path, const UCharLookUpTable* default_table) {
    unsigned char low = 0;
    unsigned char high = 255;
    UCharLookUpTable table;
    if (read_grayscale_clamps(drawing_path, &low, &high)) table = UCharLookUpTable(low, high);
    else if (default_table) table = *default_table;
    // Inversion comes last, whichever table was chosen, so a default is passed in uninverted.
    table.invert();
    return table;
}
