// Arbitrary bytes read as the files of the preferences folder: the window
// layouts (any stream version, so the older shapes too), the preference
// object and the extension-to-folder map. Every layout read is then fitted to
// a screen and converted as a recall would. Whatever the bytes, reading must
// end in an error or in whole objects, never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>

#include "ByteReader.h"
#include "HeaderIStream.h"
#include "QORPrefs.h"
#include "QORStringSet.h"
#include "QORWindowLayouts.h"

namespace {

QORObject* read_one(const std::uint8_t* data, std::size_t size, ClassDescriptor* requested, bool& shared) {
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    shared = false;
    if (in.error() != 0) return nullptr;
    QORObject* ob = in.read_object(requested);
    if (ob && in.error() != 0) __builtin_trap();
    shared = in.last_read_was_back_reference();
    return ob;
}

void fit_all(QORWindowLayouts& sets) {
    for (int n = 0; n < QORWindowLayouts::kSets; ++n) {
        sets.for_each(n, [](const QORString& name, QORWindowLayout* l) {
            if (!l) __builtin_trap();
            (void)name.length();
            l->fit_to_screen(1280, 1024);
            l->to_pixels(800, 560);
            l->to_fractions(800, 560);
            if (const ExtendedLayoutInfo* info = l->extended_info()) (void)info->string_at(0).length();
        });
        for (const QORString& name : sets.order_of(n)) (void)sets.find_fitted(n, name, 1280, 1024);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bool shared = false;
    QORObject* ob = read_one(data, size, QORWindowLayouts::descriptor(), shared);
    if (auto* sets = dynamic_cast<QORWindowLayouts*>(ob)) fit_all(*sets);
    if (!shared) delete ob;

    ob = read_one(data, size, QORPrefs::descriptor(), shared);
    if (auto* p = dynamic_cast<QORPrefs*>(ob)) {
        if (p->units() < 1 || p->units() > 12) __builtin_trap();
    }
    if (!shared) delete ob;

    ob = read_one(data, size, QORStringSetToString::descriptor(), shared);
    if (auto* map = dynamic_cast<QORStringSetToString*>(ob)) {
        QORStringSet tif("tif");
        (void)map->lookup(tif).length();
    }
    if (!shared) delete ob;
    return 0;
}
