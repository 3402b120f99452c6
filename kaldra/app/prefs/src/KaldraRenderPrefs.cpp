/*
 * Keeps one integer setting and streams it to and from its own file. instance() reads the file
 * once and otherwise uses a default object, while save() makes the folder before it writes through
 * storer().
 */
#include "KaldraRenderPrefs.h"

#include "QORClass.h"
#include "FileSource.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "PrefsFolder.h"

QOR_DEFINE_CLASS(KaldraRenderPrefs, "QORObject", 130)

KaldraRenderPrefs::KaldraRenderPrefs(QORIStream& in) : QORObject(in) { in >> setting_; }

void KaldraRenderPrefs::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << setting_;
}

QORString KaldraRenderPrefs::file_path() {
    QORString path = kaldra_prefs_folder(false);
    path.add_path_component(QORString("RenderPrefs"));
    return path;
}

std::unique_ptr<KaldraRenderPrefs> KaldraRenderPrefs::read_file(const QORString& path) {
    HeaderIStream in(new FileSource(path.c_str(), FileSource::RegularFileOnly{}), true);
    if (in.error() != 0) return nullptr;
    std::unique_ptr<QORObject> ob(in.read_object(descriptor()));
    // The class check matters because the cast below is unchecked. On a wrong class or a stream
    // error, the smart pointer deletes what was read; release() passes ownership on after both
    // tests.
    if (in.error() != 0 || !dynamic_cast<KaldraRenderPrefs*>(ob.get())) return nullptr;
    return std::unique_ptr<KaldraRenderPrefs>(static_cast<KaldraRenderPrefs*>(ob.release()));
}

KaldraRenderPrefs& KaldraRenderPrefs::instance() {
    static std::unique_ptr<KaldraRenderPrefs> prefs;
    if (!prefs) prefs = read_file(file_path());
    if (!prefs) prefs = std::make_unique<KaldraRenderPrefs>();
    return *prefs;
}

bool KaldraRenderPrefs::save() {
    if (kaldra_prefs_folder(true).is_empty()) return false;
    return write_file(file_path());
}

bool KaldraRenderPrefs::write_file(const QORString& path) { return save_binary_object_file(path.c_str(), this); }
