// Reads arbitrary bytes as an object stream from memory: through the header
// reader (every tag, compressed kinds included), and as bare binary and text
// bodies. Whatever the bytes, reading must end in an error code or in objects,
// never a crash, a hang, a leak or an allocation the bytes do not justify.
//
// The harness is the holder of what it reads, as any caller is: it deletes each
// object it receives and, like the holders of lists that do not own their
// objects, the new objects such lists hand over to it. What is left after that
// is a leak of the reader.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ByteBuffer.h"
#include "ByteReader.h"
#include "ClassManager.h"
#include "HeaderIStream.h"
#include "LZWSource.h"
#include "ProcessEnv.h"
#include "QORLinkedList.h"
#include "QORObject.h"
#include "TypeDecBinary.h"
#include "TypeDecTextNoSpc.h"

namespace {

// Who read each new object: the object whose read constructor asked for it,
// null for the harness itself.
struct Holders {
    std::vector<QORObject*> building;  // the object each open read_object is making
    std::unordered_map<QORObject*, QORObject*> holder;

    void clear() {
        building.clear();
        holder.clear();
    }

    // True when ob ends up with the harness. An object read into a list that
    // does not own it belongs to the holder of that list; lists and their links
    // only hold, so it passes up through them (an owning list owns its own
    // objects, not those of a list it holds) to the first other object, which
    // owns it, or to the harness. A link read on its own, outside a list, hands
    // what it holds to the harness too. An object of unknown origin (read in
    // place) is taken to own what it holds.
    bool handed_to_harness(QORObject* ob) const {
        QORObject* h = nullptr;
        if (!holder_of(ob, h) || !skip_links(h)) return false;
        if (h == nullptr) return true;  // held through a link read on its own
        if (dynamic_cast<QORLinkOb*>(ob) != nullptr) return false;  // links belong to their list
        auto* list = dynamic_cast<QORLinkedList*>(h);
        if (list == nullptr || list->owns()) return false;  // its holder owns it
        for (std::size_t steps = 0; steps <= holder.size(); ++steps) {
            if (!holder_of(h, h) || !skip_links(h)) return false;
            if (h == nullptr) return true;
            if (dynamic_cast<QORLinkedList*>(h) == nullptr) return false;
        }
        return false;
    }

private:
    bool holder_of(QORObject* ob, QORObject*& h) const {
        auto it = holder.find(ob);
        if (it == holder.end()) return false;
        h = it->second;
        return true;
    }
    bool skip_links(QORObject*& h) const {
        for (std::size_t steps = 0; h != nullptr && dynamic_cast<QORLinkOb*>(h) != nullptr; ++steps) {
            if (steps > holder.size() || !holder_of(h, h)) return false;
        }
        return true;
    }
};

// A decoder that notes, for every new object read, which object read it.
template <class Decoder>
class HolderNotingDecoder : public Decoder {
public:
    template <class... Args>
    HolderNotingDecoder(Holders& holders, Args... args) : Decoder(args...), holders_(holders) {}

    QORObject* read_object(ClassDescriptor* requested) override {
        QORObject* reader = holders_.building.empty() ? nullptr : holders_.building.back();
        holders_.building.push_back(nullptr);
        QORObject* ob = Decoder::read_object(requested);
        holders_.building.pop_back();
        if (ob != nullptr && !this->last_read_was_back_reference()) holders_.holder.insert_or_assign(ob, reader);
        return ob;
    }

    QORObject* register_object(QORObject* ob) override {
        // The first object registered in a read is the one it makes; later
        // ones are its members read in place.
        if (!holders_.building.empty() && holders_.building.back() == nullptr) holders_.building.back() = ob;
        return Decoder::register_object(ob);
    }

private:
    Holders& holders_;
};

// The header stream with its body decoder replaced by the noting kind.
class HolderNotingHeaderStream : public HeaderIStream {
public:
    HolderNotingHeaderStream(ByteSource* source, Holders& holders) : HeaderIStream(source, false) {
        if (error() != 0 || decoder_ == nullptr) return;
        TypeDecoder* body = decoder_.get();
        const int version = body->version();
        if (auto* binary = dynamic_cast<TypeDecBinary*>(body)) {
            decoder_ = std::make_unique<HolderNotingDecoder<TypeDecBinary>>(holders, binary->source(),
                                                                             binary->class_count());
        } else {
            decoder_ = std::make_unique<HolderNotingDecoder<TypeDecTextSpaced>>(holders, body->source());
        }
        decoder_->set_version(version);
    }
};

void read_all(QORIStream& in, Holders& holders) {
    for (int i = 0; i < 64 && in.error() == 0; ++i) {
        holders.clear();
        QORObject* ob = in.read_object(QORObject::descriptor());
        if (ob != nullptr && in.error() == 0) {
            std::vector<QORObject*> handed;
            for (const auto& entry : holders.holder) {
                if (entry.first != ob && holders.handed_to_harness(entry.first)) handed.push_back(entry.first);
            }
            for (QORObject* h : handed) delete h;
        }
        delete ob;
        if (in.error() != 0) break;
        // Values between records, as storers mix them.
        switch (i % 4) {
        case 0: {
            int v;
            in >> v;
            break;
        }
        case 1: {
            double d;
            in >> d;
            break;
        }
        case 2: {
            ByteBuffer b;
            in >> b;
            break;
        }
        default: {
            char text[32];
            in >> text;
            break;
        }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const char* argv[] = {"fuzz_stream_reader", nullptr};
    set_cmdline_args(1, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const int n = static_cast<int>(size);
    Holders holders;
    {
        ByteReader source(data, n);
        HolderNotingHeaderStream in(&source, holders);
        if (auto* lzw = dynamic_cast<LZWSource*>(in.inner_source())) lzw->set_output_limit(4 << 20);
        read_all(in, holders);
    }
    {
        ByteReader source(data, n);
        HolderNotingDecoder<TypeDecBinary> in(holders, &source, ClassManager::instance()->count());
        in.set_version(HeaderIStream::kApplicationVersion);
        read_all(in, holders);
    }
    {
        ByteReader source(data, n);
        HolderNotingDecoder<TypeDecTextSpaced> in(holders, &source);
        in.set_version(HeaderIStream::kApplicationVersion);
        read_all(in, holders);
    }
    return 0;
}
