/*
 * Loads, keeps and saves the start values of new cover sheets. The first call of instance() reads
 * the file through read_root or falls back to the built-in values; later calls return that same
 * object, so callers who change it change what the next cover sheet gets. save() writes to the
 * path from file_path, and the reading constructor takes the fields in storer's order.
 */
#include "CoverSheetDefaults.h"

#include <memory>

#include "AlertHandler.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "FileUtils.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "ProcessEnv.h"
#include "QORMessage.h"

QOR_DEFINE_CLASS(CoverSheetDefaults, "QORObject", 131)

CoverSheetDefaults::CoverSheetDefaults(QORIStream& in) : QORObject(in) {
    // Embedded members are read in place, so that back references find them.
    for (QORString& t : texts) {
        in.register_object(&t);
        if (!read_string(in, t) || in.error() != 0) return;
    }
    in >> frame_count >> length_unit >> frame_rate >> camera_type >> camera_ratio >> field_chart_type >>
        chart_units >> field_chart_ratio >> field_size;
    // Version 130 and older lack the offset; it keeps the built-in 5000.
    if (in.version() > 130) in >> apeg_offset;
}

void CoverSheetDefaults::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.note_version(131);
    for (const QORString& t : texts) out.store(t);
    out << frame_count << length_unit << frame_rate << camera_type << camera_ratio << field_chart_type
        << chart_units << field_chart_ratio << field_size << apeg_offset;
}

CoverSheetDefaults* CoverSheetDefaults::read_root(QORIStream& in) {
    if (in.error() != 0 || in.version() <= 62) return nullptr;
    std::unique_ptr<QORObject> ob(in.read_object(descriptor()));
    if (in.error() != 0 || in.last_read_was_back_reference()) {
        // A back reference points at an object that ob must not own, so it is released, not
        // deleted; on other errors ob deletes what was read.
        if (in.last_read_was_back_reference()) ob.release();
        return nullptr;
    }
    auto* defaults = dynamic_cast<CoverSheetDefaults*>(ob.get());
    // The caller takes ownership; an object of another class is deleted with ob.
    if (defaults != nullptr) ob.release();
    return defaults;
}

CoverSheetDefaults& CoverSheetDefaults::instance() {
    // Created once and not deleted, the object stays usable until the process ends.
    static CoverSheetDefaults* defaults = [] {
        CoverSheetDefaults* read = nullptr;
        const QORString path = file_path(false);
        if (file_exists(path)) {
            HeaderIStream in(path.c_str());
            read = read_root(in);
        }
        return read ? read : new CoverSheetDefaults();
    }();
    return *defaults;
}

bool CoverSheetDefaults::save() const {
    // The file sink replaces the old file only when everything was written.
    QOROFileStream out(file_path(true).c_str());
    out << static_cast<const QORObject*>(this);
    out.close();
    return out.error() == 0;
}

QORString CoverSheetDefaults::file_path(bool create) {
    static QORString path;
    // The path is built once and reused; create builds it again, since the folders may be missing
    // by then.
    if (path.is_empty() || create) {
        if (create) make_user_prefs_dir();
        QORString folder = user_prefs_dir();
        folder.add_path_component("Kaldra");
        if (create && !is_directory(folder) && make_directory(folder, 0755) != 0)
            alert(QORMessage("base/CantMakePrefsDir", MessageText(folder)));
        path = folder;
        path.add_path_component("Default.covsht");
    }
    return path;
}
