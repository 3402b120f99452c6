// Reads arbitrary bytes as the stored forms of the sound side of a scene; the
// first byte picks one: 0 a "SoundTrack.contents" stream, 1 a phoneme file,
// 2 "Phonemes.cfg", 3 a phoneme-to-drawing map (its stream's version picks
// names or numbers), 4 a sound column's track (versions 151 to 155). Reading
// must end in an error or a whole object, never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ByteReader.h"
#include "HeaderIStream.h"
#include "LZWSource.h"
#include "PhoneToKeyMap.h"
#include "PhonemeConfig.h"
#include "ProcessEnv.h"
#include "QORLinkedList.h"
#include "SoundSubColumn.h"
#include "SoundTrack.h"
#include "fuzz_scratch_folder.h"

namespace {

template <class T>
std::unique_ptr<T> read_one(const std::uint8_t* data, std::size_t size) {
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    if (auto* lzw = dynamic_cast<LZWSource*>(in.inner_source())) lzw->set_output_limit(4 << 20);
    if (in.error() != 0) return nullptr;
    QORObject* ob = in.read_object(T::descriptor());
    if (ob == nullptr || in.last_read_was_back_reference()) return nullptr;
    std::unique_ptr<QORObject> owned(ob);
    if (in.error() != 0) return nullptr;
    if (auto* t = dynamic_cast<T*>(ob)) {
        owned.release();
        return std::unique_ptr<T>(t);
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const char* argv[] = {"fuzz_sound_track", nullptr};
    set_cmdline_args(1, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    static const fuzz_scratch::Folder dir("sound");
    const std::uint8_t kind = data[0] % 5;
    ++data;
    --size;
    switch (kind) {
    case 0:
        if (auto t = read_one<SoundTrack>(data, size)) {
            // The stored names are leaf names: joined to the scratch folder they stay in it.
            if (t->file_name().index_of('/') >= 0 || t->phoneme_file_name().index_of('/') >= 0) __builtin_trap();
            t->set_folder(QORString((dir.path + "/").c_str()));
            t->phonemes();
        }
        break;
    case 1: {
        const std::string file = dir.path + "/p.phn";
        fuzz_scratch::put(file, data, size);
        SoundTrack t((dir.path + "/none.wav").c_str());
        t.set_folder(QORString((dir.path + "/").c_str()));
        t.set_phoneme_file_name("p.phn");
        t.set_offset(0.5f);
        if (QORLinkedList* marks = t.phonemes()) {
            for (QORLinkOb* l = marks->head(); l; l = l->next())
                if (static_cast<PhonemeMark*>(l->object())->name().length() > SoundTrack_PBC::kMaxPhonemeLength)
                    __builtin_trap();
        }
        break;
    }
    case 2:
        if (auto c = read_one<PhonemeConfig>(data, size)) c->user_phoneme_of("AA");
        break;
    case 3:
        if (auto m = read_one<PhoneToKeyMap>(data, size)) m->key_name(17);
        break;
    default:
        if (auto s = read_one<SoundSubColumn>(data, size)) s->label();
        break;
    }
    return 0;
}
