/*
 * Finds the grayscale member file that holds a drawing under a given linear transform, and the
 * offset that goes with it. The target is either a drawing or another file whose sibling drawing
 * is used instead. The four linear matrix entries become a text key, looked up in the drawing's
 * ".xforms" dictionary to get a member number. An unknown key gets an unused number, so the
 * returned path may name a file that does not exist yet. An empty string means that the target or
 * its drawing is absent.
 */
#include "RegToGreyPath.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "ChangeManager.h"
#include "Dict.h"
#include "DrawingMemberPath.h"
#include "DrawingObjectProvider.h"
#include "FileUtils.h"
#include "HeaderIStream.h"
#include "Matrix.h"
#include "ProvidedDrawing.h"
#include "QORFileReference.h"
#include "Vector.h"

namespace {
// The extension with its dot, or empty. A dot in a folder name does not count, so "/x.d/face" has
// none.
std::string extension_of(const std::string& p) {
    const std::size_t sep = p.find_last_of("/\\");
    const std::size_t dot = p.find_last_of('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
    return p.substr(dot);
}

std::string without_extension(const std::string& p) {
    const std::string ext = extension_of(p);
    return p.substr(0, p.size() - ext.size());
}

// Callers put this between the base name and ".drw": base "/x/a" with kind 0 gives
// "/x/a~alpha.drw".
const char* sibling_suffix(int kind) {
    switch (kind) {
        case 0: return "~alpha";
        case 1: return "~features.lvl\\FEAT_1";
        default: return "~reg";
    }
}

// The origin of a registered sibling's bitmap alignment, in the alpha drawing's units.
Vector2 features_offset(const std::string& base) {
    const QORString alpha((base + "~alpha.drw").c_str());
    const QORString features((base + sibling_suffix(1) + ".drw").c_str());
    const int a = drawing_id_for_path(alpha, 0);
    const int f = drawing_id_for_path(features, 0);
    Vector2 d(0, 0);
    const ProvidedDrawing* ad = lock_drawing(a);
    const ProvidedDrawing* fd = lock_drawing(f);
    // If either drawing is unavailable the offset stays (0, 0).
    if (ad && fd) {
        const Vector2 ao = ad->alignment_origin();
        const Vector2 fo = fd->alignment_origin();
        const double r = ad->alignment_resolution();
        // With origins 30 apart in x and a resolution of 120, the x offset is 30 / 60 * 120 = 60.
        d = Vector2((fo.x - ao.x) / 60.0 * r, (fo.y - ao.y) / 60.0 * r);
    }
    // Negative ids pass through unlock_drawing harmlessly, so no test is needed. Unlocking
    // precedes the release of the uses taken above.
    unlock_drawing(f);
    unlock_drawing(a);
    release_drawing_path(features);
    release_drawing_path(alpha);
    return d;
}

std::unique_ptr<QORStringintDict> read_xforms(const QORString& drawing) {
    const QORString path = drawing_member_path(drawing, ".xforms");
    if (!file_exists(path)) return nullptr;
    HeaderIStream in(path.c_str());
    if (in.error() != 0) return nullptr;
    QORObject* ob = in.read_object(QORStringintDict::descriptor());
    const bool shared = in.last_read_was_back_reference();
    std::unique_ptr<QORObject> owned(shared ? nullptr : ob);
    auto* dict = dynamic_cast<QORStringintDict*>(ob);
    // A back reference is refused as well, because the caller receives sole ownership.
    if (!dict || in.error() != 0 || shared) return nullptr;
    owned.release();
    return std::unique_ptr<QORStringintDict>(dict);
}

// Number 0 is the plain member, stem + ".gra"; number 3 is stem + "x3.gra".
QORString numbered_member(const QORString& drawing, int n) {
    QORString path = drawing_member_path(drawing, nullptr);
    if (n != 0) {
        path += "x";
        path += std::to_string(n).c_str();
    }
    path += ".gra";
    return path;
}
}  // namespace

// The identity gives "1.00000,0.00000,0.00000,1.00000". Matrices that agree to five decimals share
// a key. The format must stay as it is, or keys in existing ".xforms" members would no longer
// match.
QORString transform_key(double m00, double m01, double m10, double m11) {
    // snprintf follows LC_NUMERIC; the key must not.
    char buffer[160];
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    // uselocale affects this thread only. The old locale is restored before the new one is freed,
    // since a locale in use must not be freed.
    locale_t old = c ? uselocale(c) : static_cast<locale_t>(0);
    std::snprintf(buffer, sizeof buffer, "%.5f,%.5f,%.5f,%.5f", m00, m01, m10, m11);
    if (c) {
        uselocale(old);
        freelocale(c);
    }
    return QORString(buffer);
}

QORString reg_to_grey_path(const Matrix33& m, const QORString& target, IntVector2* offset, int kind) {
    const std::string p = target.c_str();
    std::string ext = extension_of(p);
    // A target without extension and one ending in ".drw" both count as the drawing itself.
    if (ext.empty() || ext == ".drw") ext = ".gra";
    const bool is_drawing = ext == ".gra";
    const QORString candidate = is_drawing ? drawing_member_path(target, ".gra") : target;
    if (!file_exists(candidate)) return QORString("");

    QORString chosen = target;
    Vector2 d(0, 0);
    if (!is_drawing) {
        const std::string base = without_extension(p);
        const QORString sibling((base + sibling_suffix(kind) + ".drw").c_str());
        if (file_exists(drawing_member_path(sibling, ".gra"))) {
            chosen = sibling;
            // Only kind 1 needs a shift, as its bitmap may start elsewhere than the alpha
            // drawing's.
            if (kind == 1) d = features_offset(base);
        } else {
            chosen = QORString((base + "~alpha.drw").c_str());
        }
    }

    DrawingMaker make = drawing_maker();
    // Declared before the drawing so that it is destroyed after it, as the drawing is given a
    // pointer to it.
    ChangeManager history(1);
    std::unique_ptr<ProvidedDrawing> drawing(make ? make(QORFileReference(chosen, 0, true), &history) : nullptr);
    if (!drawing) return QORString("");

    const QORString key = transform_key(m.at(0, 0), m.at(0, 1), m.at(1, 0), m.at(1, 1));
    std::unique_ptr<QORStringintDict> index = read_xforms(chosen);
    if (!index) {
        index = std::make_unique<QORStringintDict>();
        // Without an index, the untransformed drawing is its own member 0. A sibling gets no such
        // entry, so there even the identity is given a number from 1 up.
        if (is_drawing) index->set(transform_key(1, 0, 0, 1), 0);
    }
    int n = 0;
    if (auto* e = index->find(key)) {
        n = e->value;
    } else {
        // The first free number: that member is then reported missing by the caller.
        for (n = 1; n < (1 << 20) && file_exists(numbered_member(chosen, n)); ++n) {
        }
    }
    const QORString result = numbered_member(chosen, n);

    if (offset) {
        const double w = drawing->width(), h = drawing->height();
        // The offset comes from the smallest transformed corner. For a 40 by 20 drawing turned by
        // m = (0, -1; 1, 0) without translation, x runs from -20 to 0 and y from 0 to 40, so the
        // offset is (20, 0).
        const Vector2 corners[] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
        double min_x = 0, min_y = 0;
        for (int i = 0; i < 4; ++i) {
            const double x = corners[i].x + d.x, y = corners[i].y + d.y;
            const double tx = m.at(0, 0) * x + m.at(0, 1) * y;
            const double ty = m.at(1, 0) * x + m.at(1, 1) * y;
            // The first corner sets the minimum; starting from 0 would be wrong when all corners
            // are positive.
            if (i == 0 || tx < min_x) min_x = tx;
            if (i == 0 || ty < min_y) min_y = ty;
        }
        *offset = IntVector2(static_cast<int>(std::floor(-(min_x + m.at(0, 2)))),
                             static_cast<int>(std::floor(-(min_y + m.at(1, 2)))));
    }
    return result;
}
