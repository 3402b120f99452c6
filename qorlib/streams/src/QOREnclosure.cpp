/*
 * Keeps a whole object stream as a block of bytes in memory. Writing goes through output_stream,
 * whose EnclosureOStream fills a chain of blocks; closing it calls finish, which copies the chain
 * into a fresh data_ and deletes the stream. Reading goes through input_stream, a HeaderIStream
 * over data_ that is made once and kept until finish or the destructor drops it. Pointers from
 * either method are therefore dead once an output stream has been closed.
 */
#include "QOREnclosure.h"

#include <new>
#include <utility>

#include "ByteChain.h"
#include "ByteReader.h"
#include "HeaderIStream.h"
#include "PlainIStream.h"
#include "QORClass.h"
#include "TypeDecoder.h"
#include "TypeEncoder.h"  // the inline base constructor destroys an encoder when it fails

QOR_DEFINE_ABSTRACT_CLASS(Enclosure, "QORObject", 74)
QOR_DEFINE_CLASS(QOREnclosure, "Enclosure", 90)

namespace {
// Every allocation below uses nothrow: no exception leaves a stream call.
template <class T, class... A>
std::unique_ptr<T> make_nothrow(A&&... args) {
    return std::unique_ptr<T>(new (std::nothrow) T(std::forward<A>(args)...));
}
}  // namespace

// ---- EnclosureOStream

EnclosureOStream::EnclosureOStream(QOREnclosure* owner, ByteSink* sink, bool owns_sink, int index_size, int version)
    : owner_(owner) {
    begin_binary(sink, owns_sink, index_size, version);
}

// Deleting a stream that was not closed never reaches finish: the base destructor runs the base
// close only, and the enclosure keeps its old bytes.
EnclosureOStream::~EnclosureOStream() { owner_ = nullptr; }

void EnclosureOStream::close() {
    if (is_closed()) return;
    BinaryOStream::close();
    QOREnclosure* owner = owner_;
    owner_ = nullptr;
    // Deletes this stream: nothing may follow.
    if (owner != nullptr) owner->finish();
}

// ---- QOREnclosure

QOREnclosure::QOREnclosure() = default;

QOREnclosure::QOREnclosure(const QORString& name) : name_(name) {}

QOREnclosure::QOREnclosure(const QOREnclosure& other) : Enclosure(other), name_(other.name_) {
    if (other.data_) {
        data_ = make_nothrow<ByteBuffer>(*other.data_);
        // A copy of another size is incomplete and is dropped whole.
        if (data_ && data_->size() != other.data_->size()) data_.reset();
    }
}

QOREnclosure::QOREnclosure(QORIStream& in) : Enclosure(in) {
    if (in.version() < kNameVersion) {
        name_ = "Pre-Version 90 Enclosure";
    } else {
        QORObject* ob = in.read_object(QORString::descriptor());
        // A back reference is an object already handed out earlier, so it is neither kept nor
        // deleted here. A string read for the first time stays in name_as_read_, since later back
        // references can lead to it; an object of another type is deleted.
        const bool shared = ob != nullptr && in.last_read_was_back_reference();
        if (auto* s = dynamic_cast<QORString*>(ob)) name_ = *s;
        if (!shared) name_as_read_.reset(dynamic_cast<QORString*>(ob));
        if (!shared && ob != nullptr && !name_as_read_) delete ob;
    }
    if (in.error() != 0) return;
    int has_data = 0;
    in >> has_data;
    if (in.error() != 0 || has_data == 0) return;
    // The codec checks the block's length against the bytes there are.
    data_ = make_nothrow<ByteBuffer>();
    if (!data_) {
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
        return;
    }
    in >> *data_;
    if (in.error() != 0) data_.reset();
}

QOREnclosure::~QOREnclosure() {
    drop_input();
    // Its destructor still flushes into the chain writer, so the writer goes after it.
    output_.reset();
    chain_writer_.reset();
    data_.reset();
}

void QOREnclosure::storer(QOROStream& out) const {
    Enclosure::storer(out);
    out << static_cast<const QORObject*>(&name_);
    out << (data_ ? 1 : 0);
    if (data_) out << *data_;
}

QORObject* QOREnclosure::copy() const { return new (std::nothrow) QOREnclosure(*this); }

void QOREnclosure::drop_input() {
    input_.reset();
    reader_.reset();
}

QORIStream* QOREnclosure::input_stream() {
    if (input_) return input_.get();
    reader_ = data_ ? make_nothrow<ByteReader>(data_.get(), false)
                    : make_nothrow<ByteReader>(static_cast<const void*>(""), 0);
    if (!reader_) return nullptr;
    input_ = make_nothrow<HeaderIStream>(reader_.get(), false);
    if (!input_) {
        reader_.reset();
        return nullptr;
    }
    // Without data the caller gets a stream with its error set; null is returned only when memory
    // runs out.
    if (!data_) input_->set_error(STREAM_BAD_OPERATION_ERROR);
    return input_.get();
}

QOROStream* QOREnclosure::output_stream() {
    if (output_) return output_.get();
    chain_writer_ = make_nothrow<ChainWriter>(8192, 32768);
    if (!chain_writer_) return nullptr;
    // Index size 1 reserves no table, and version -1 lets close lower the number.
    output_ = make_nothrow<EnclosureOStream>(this, chain_writer_.get(), false, 1, -1);
    if (!output_) chain_writer_.reset();
    return output_.get();
}

ByteBuffer* QOREnclosure::data_copy() const {
    if (!data_) return nullptr;
    auto copy = make_nothrow<ByteBuffer>(*data_);
    if (!copy || copy->size() != data_->size()) return nullptr;
    return copy.release();
}

void QOREnclosure::finish() {
    if (!output_ || !chain_writer_) return;
    drop_input();
    // A stream that failed (memory ran out, a storer set an error) would leave
    // half a stream: the bytes that were there stay instead.
    if (output_->error() == 0) {
        const int size = chain_writer_->size();
        auto fresh = make_nothrow<ByteBuffer>();
        if (fresh && fresh->resize(size)) {
            ChainReader reader(chain_writer_->first_block(), false);
            // data_ is replaced only after every byte has arrived, so a failure leaves the old
            // bytes.
            if (reader.read(fresh->chars(), size) == size) data_ = std::move(fresh);
        }
    }
    // Deleting the stream runs the rest of its close; the chain goes after it.
    std::unique_ptr<EnclosureOStream> stream = std::move(output_);
    // output_ is already empty here, so a call of finish during the destructor would return at its
    // first check.
    stream.reset();
    chain_writer_.reset();
}
