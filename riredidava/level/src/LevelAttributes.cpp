#include "LevelAttributes.h"

#include <mutex>
#include <set>
#include <string>

#include "AlertHandler.h"
#include "QORMessage.h"
#include "QORStream.h"

namespace {
const QORString& key(const char* text) {
    // Interned for the process: the keys outlive every static that uses them.
    return *new QORString(text);
}
int saved(QORFileReference& owner) { return owner.save_side_data(); }
}  // namespace

const QORString& name_key() {
    static const QORString& k = key("Name");
    return k;
}
const QORString& models_key() {
    static const QORString& k = key("Models");
    return k;
}
const QORString& palettes_key() {
    static const QORString& k = key("Palettes");
    return k;
}
const QORString& secondary_palettes_key() {
    static const QORString& k = key("SecondaryPalettes");
    return k;
}
const QORString& system_palettes_key() {
    static const QORString& k = key("SystemPalettes");
    return k;
}
const QORString& drawings_key() {
    static const QORString& k = key("Drawings");
    return k;
}

int store_list_attribute(QORFileReference& owner, const QORString& key, const QORFileReferenceList* list) {
    owner.set_referrers(key, list);
    return saved(owner);
}

int store_text_attribute(QORFileReference& owner, const QORString& key, const QORString& value) {
    owner.set_attribute(key, value);
    return saved(owner);
}

bool report_damaged_side_data(const QORFileReference& owner, bool once) {
    // A reference of its own reads the file unless its side data is held
    // already, which a damaged file never leaves behind; the owner's may have
    // been copied from one loaded before and so never have read it.
    QORFileReference probe(owner.local_path(), owner.kind(), false);
    (void)probe.lookup_attribute(name_key());
    const bool damaged = probe.side_file_damaged();
    if (once) {
        static std::mutex lock;
        static std::set<std::string> reported;
        std::lock_guard hold(lock);
        const std::string file = owner.side_file_path().c_str();
        if (!damaged) reported.erase(file);
        if (!damaged || !reported.insert(file).second) return damaged;
    }
    if (!damaged) return false;
    QORMessage text("stream/ReadingError", MessageText(owner.side_file_path()));
    QORStream::stream_error_text(STREAM_BAD_READ_BASIC_OBJECT_ERROR, text);
    alert(text);
    return true;
}
