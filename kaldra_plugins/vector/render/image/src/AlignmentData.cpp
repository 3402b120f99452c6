/*
 * Reads the record in two layouts chosen by the stream version and writes only the one that
 * versions from 30 on read. The storer has to keep that branch's order: name, flag as an int,
 * scale, source points, target points. An older record yields just its name and flag.
 */
#include "AlignmentData.h"

#include "ProgramError.h"
#include "QORClass.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(AlignmentData, "QORObject", -1)

namespace {
const char* const kSource = "kaldra_plugins/vector/render/image/src/AlignmentData";
constexpr int kOwnFormat = 1000;
}  // namespace

AlignmentData::AlignmentData(QORIStream& in) : QORObject(in) {
    const int v = in.version();
    // Stops at the first stream error. The points have to be consumed because the name follows
    // them.
    auto skip_points = [&] {
        for (int i = 0; i < 4 && in.error() == 0; ++i) (void)Vector2(in);
    };
    int f = 0;
    if (v >= 30) {
        name = QORString(in);
        in >> f >> scale;
        for (Vector2& p : source_points) p = Vector2(in);
        for (Vector2& p : target_points) p = Vector2(in);
    } else {
        if (v <= 6) {
            int own = 0;
            in >> own;
            if (in.error() == 0 && own != kOwnFormat) {
                program_error_stream(kSource, __LINE__)
                    << "AlignmentData::AlignmentData(QORIStream &strm) bad version nuber found\n";
                program_error_stream(kSource, __LINE__) << "bye bye\n";
            }
        }
        // Older layouts' points and numbers are not this record's: the defaults stay.
        skip_points();
        name = QORString(in);
        int ignored_int = 0;
        double ignored_double = 0;
        in >> f >> ignored_int >> ignored_double;
        // Versions 7 to 21 hold one more int: 21 reads it, 22 does not.
        if (v >= 7 && v <= 21) in >> ignored_int;
    }
    flag = f != 0;
    index = -1;
}

void AlignmentData::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(name);
    out << (flag ? 1 : 0) << scale;
    for (const Vector2& p : source_points) out.store(p);
    for (const Vector2& p : target_points) out.store(p);
}
