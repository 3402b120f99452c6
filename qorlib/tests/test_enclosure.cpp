/*
 * Exercises QOREnclosure, a named object that holds a block of bytes, itself a complete stream of
 * other objects. Data goes in through the stream from output_stream, becomes the enclosure's bytes
 * when that stream is closed without error, and comes out through input_stream. The helpers fill
 * and read enclosures this way, and also write a whole enclosure into an outer text or binary
 * stream and read it back. The small classes at the top supply what the enclosure cannot: a shared
 * name, a failing storer and the older body. Many checks on ownership show a mistake only when run
 * under a memory checker.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "QORClass.h"
#include "QOREnclosure.h"
#include "QORString.h"
#include "fake_streams.h"
#include "support/CodecTestSupport.h"

// ---- classes written by the tests ----

// Two references it does not own: the tests free what they read.
class EnclosureTestPair : public QORObject {
    QOR_DECLARE_CLASS(EnclosureTestPair)
public:
    EnclosureTestPair() = default;
    // The base part is read first, then first and second in the order they are declared, which has
    // to match the order storer writes them.
    explicit EnclosureTestPair(QORIStream& in)
        : QORObject(in), first(in.read_object(QORObject::descriptor())), second(in.read_object(QORObject::descriptor())) {}
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out << first << second;
    }
    QORObject* first = nullptr;
    QORObject* second = nullptr;
};
QOR_DEFINE_CLASS(EnclosureTestPair, "QORObject", 60)

// Its storer fails the stream, as a storer that runs out of room would.
class EnclosureTestFailing : public QORObject {
    QOR_DECLARE_CLASS(EnclosureTestFailing)
public:
    EnclosureTestFailing() = default;
    explicit EnclosureTestFailing(QORIStream& in) : QORObject(in) {}
    // The error is set after an integer has gone out, so the stream fails with part of a record
    // already written.
    void storer(QOROStream& out) const override {
        out << 1;
        out.set_error(STREAM_BAD_OPERATION_ERROR);
    }
};
QOR_DEFINE_CLASS(EnclosureTestFailing, "QORObject", 60)

// The body of an enclosure as streams before version 90 hold it: no name.
class EnclosureTestOldBody : public QORObject {
    QOR_DECLARE_CLASS(EnclosureTestOldBody)
public:
    EnclosureTestOldBody() = default;
    explicit EnclosureTestOldBody(QORIStream& in) : QORObject(in) {}
    // The 1 is the flag that a block follows. Without the name in front, this is the layout the
    // enclosure reader has to accept for versions below 90.
    void storer(QOROStream& out) const override { out << 1 << block; }
    ByteBuffer block;
};
QOR_DEFINE_CLASS(EnclosureTestOldBody, "QORObject", 60)

namespace {

// Takes the length from the buffer, so zero bytes inside it are kept. A null buffer and an empty
// one both give an empty string, which is why tests that care about the difference check data()
// for null themselves.
std::string bytes_of(const ByteBuffer* b) {
    return b != nullptr ? std::string(b->chars(), static_cast<size_t>(b->size())) : std::string();
}

// A whole header stream, text or binary, written by f.
std::string stream_of(bool binary, const std::function<void(QOROStream&)>& f, int version = -1) {
    // The sink is declared outside both branches so that it outlives the stream writing to it. The
    // bytes are taken only after close.
    StringSink sink;
    if (binary) {
        BinaryOStream out(&sink, false, 1, version);
        f(out);
        out.close();
    } else {
        QOROFileStream out(&sink, false, 1, version);
        f(out);
        out.close();
    }
    return sink.bytes;
}

// The order of the members matters: reader points into bytes, and in points to reader, so each
// must be built after the one it uses. Keeping all three together also keeps the data alive while
// objects are read.
struct Reading {
    explicit Reading(const std::string& data)
        : bytes(data), reader(bytes.data(), static_cast<int>(bytes.size())), in(&reader, false) {}
    std::string bytes;
    ByteReader reader;
    HeaderIStream in;
};

// Fills e with a stream holding the given strings.
void fill_with(QOREnclosure& e, const std::vector<std::string>& texts) {
    QOROStream* out = e.output_stream();
    ASSERT_NE(out, nullptr);
    for (const std::string& t : texts) {
        QORString s(t.c_str());
        *out << &s;
    }
    out->close();  // the enclosure deletes it
}

// Reads on from wherever the enclosure's current input stream stands, so a second call on the same
// bytes does not start over. The end shows as a stream error or as a null object, and both stop
// the loop without adding an entry.
std::vector<std::string> strings_in(QOREnclosure& e) {
    std::vector<std::string> got;
    QORIStream* in = e.input_stream();
    if (in == nullptr) return got;
    while (in->error() == 0) {
        std::unique_ptr<QORObject> ob(in->read_object(QORString::descriptor()));
        auto* s = dynamic_cast<QORString*>(ob.get());
        if (s == nullptr) break;
        got.emplace_back(s->c_str());
    }
    return got;
}

// The empty string sits in the middle so that a reader taking it for the end would lose the last
// entry.
const std::vector<std::string> kStrings = {"alpha", "", "gamma delta"};

}  // namespace

TEST(Enclosure, ObjectsWrittenThroughTheOutputStreamReadBack) {
    QOREnclosure e("Cels");
    EXPECT_EQ(e.data(), nullptr);
    QOROStream* out = e.output_stream();
    // While a stream is open, asking again returns the same one. The call to fill_with below
    // therefore writes through this stream and closes it, after which out is no longer valid.
    EXPECT_EQ(e.output_stream(), out);
    fill_with(e, kStrings);
    ASSERT_NE(e.data(), nullptr);
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(bytes_of(e.data()).rfind("@QOR-BIN:", 0), 0u);
    QORIStream* in = e.input_stream();
    EXPECT_EQ(e.input_stream(), in);
    EXPECT_EQ(in->version(), 57);  // lowered at close to what the strings need
    EXPECT_EQ(strings_in(e), kStrings);
}

TEST(Enclosure, ReplacingTheBytesDiscardsTheInputStream) {
    QOREnclosure e("Cels");
    fill_with(e, {"first"});
    QORIStream* in = e.input_stream();
    // Reading one object moves the old stream past its start. If it were kept after the refill,
    // the strings read below would not begin with "second".
    std::unique_ptr<QORObject> ob(in->read_object(QORString::descriptor()));
    ASSERT_NE(ob, nullptr);
    fill_with(e, {"second", "third"});
    EXPECT_EQ(strings_in(e), (std::vector<std::string>{"second", "third"}));
}

TEST(Enclosure, AFailedStreamLeavesTheBytesThatWereThere) {
    QOREnclosure e("Cels");
    fill_with(e, {"kept"});
    const std::string before = bytes_of(e.data());
    QOROStream* out = e.output_stream();
    EnclosureTestFailing failing;
    *out << &failing;
    EXPECT_NE(out->error(), 0);
    // Closing is still required after an error, but the partial bytes are dropped instead of
    // replacing the old ones.
    out->close();
    EXPECT_EQ(bytes_of(e.data()), before);
    EXPECT_EQ(strings_in(e), std::vector<std::string>{"kept"});
    // The next stream starts afresh.
    fill_with(e, {"new"});
    EXPECT_EQ(strings_in(e), std::vector<std::string>{"new"});
}

TEST(Enclosure, WithoutBytesTheInputStreamIsInError) {
    QOREnclosure e("Empty");
    EXPECT_EQ(e.data_copy(), nullptr);
    QORIStream* in = e.input_stream();
    ASSERT_NE(in, nullptr);
    // The caller gets a stream object even when there is nothing to read, and learns of it through
    // error() rather than a null pointer.
    EXPECT_EQ(in->error(), STREAM_BAD_OPERATION_ERROR);
    EXPECT_EQ(in->read_object(QORString::descriptor()), nullptr);
}

TEST(Enclosure, StreamsLeftOpenGoWithTheEnclosure) {
    auto e = std::make_unique<QOREnclosure>("Open");
    fill_with(*e, {"x"});
    // Leaves an input stream open, so that the enclosure is destroyed holding one stream of each
    // kind.
    e->input_stream();
    QORString s("unfinished");
    *e->output_stream() << &s;
    e.reset();  // ASan: nothing leaks, nothing is freed twice
}

TEST(Enclosure, ACopyOwnsItsBytes) {
    QOREnclosure e("Cels");
    fill_with(e, kStrings);
    std::unique_ptr<QOREnclosure> c(dynamic_cast<QOREnclosure*>(e.copy()));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string(c->name()->c_str()), "Cels");
    EXPECT_EQ(bytes_of(c->data()), bytes_of(e.data()));
    // Equal contents at different addresses: the bytes were duplicated, not shared.
    EXPECT_NE(c->data()->data(), e.data()->data());
    std::unique_ptr<ByteBuffer> snapshot(e.data_copy());
    ASSERT_NE(snapshot, nullptr);
    EXPECT_NE(snapshot->data(), e.data()->data());

    fill_with(e, {"changed"});
    e.set_name("Renamed");
    EXPECT_EQ(strings_in(*c), kStrings);
    EXPECT_EQ(std::string(c->name()->c_str()), "Cels");
    // The snapshot is compared with the copy because e now holds other bytes. Both still carry the
    // contents from before the change.
    EXPECT_EQ(bytes_of(snapshot.get()), bytes_of(c->data()));

    QOREnclosure empty("None");
    std::unique_ptr<QOREnclosure> ec(dynamic_cast<QOREnclosure*>(empty.copy()));
    // Having no data is copied as no data, not as an empty buffer.
    EXPECT_EQ(ec->data(), nullptr);
    EXPECT_EQ(ec->data_copy(), nullptr);
}

TEST(Enclosure, StoredLayoutIsNameHasDataAndBlock) {
    QOREnclosure with("A");
    fill_with(with, {"x"});
    QOREnclosure without("B");
    fake::OStream a, b;
    with.storer(a);
    without.storer(b);
    // The name goes out as an object reference and is followed by the flag. The bytes of the block
    // leave no token in the fake stream, so they do not appear here.
    EXPECT_EQ(a.tokens, (std::vector<fake::Token>{fake::Ref{with.name()}, 1}));
    EXPECT_EQ(b.tokens, (std::vector<fake::Token>{fake::Ref{without.name()}, 0}));
}

TEST(Enclosure, RoundTripsInBothCodecs) {
    QOREnclosure full("Cels");
    fill_with(full, kStrings);
    QOREnclosure empty("Nothing");
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        // Both enclosures share one stream, so the second reads correctly only if the first
        // consumed exactly its own record.
        Reading r(stream_of(binary, [&](QOROStream& o) { o << &full << &empty; }));
        std::unique_ptr<QORObject> a(r.in.read_object(QOREnclosure::descriptor()));
        std::unique_ptr<QORObject> b(r.in.read_object(QOREnclosure::descriptor()));
        EXPECT_EQ(r.in.error(), 0);
        auto* fa = dynamic_cast<QOREnclosure*>(a.get());
        auto* fb = dynamic_cast<QOREnclosure*>(b.get());
        ASSERT_NE(fa, nullptr);
        ASSERT_NE(fb, nullptr);
        EXPECT_EQ(std::string(fa->name()->c_str()), "Cels");
        EXPECT_EQ(bytes_of(fa->data()), bytes_of(full.data()));
        EXPECT_EQ(strings_in(*fa), kStrings);
        EXPECT_EQ(std::string(fb->name()->c_str()), "Nothing");
        EXPECT_EQ(fb->data(), nullptr);
    }
}

TEST(Enclosure, StreamsBeforeVersion90HoldNoName) {
    EnclosureTestOldBody old;
    // The zero in the middle shows that the block is read by its length and not as a C string.
    old.block = ByteBuffer(3);
    old.block.chars()[0] = 'a';
    old.block.chars()[1] = '\0';
    old.block.chars()[2] = 'z';
    QOREnclosure current("Named");
    fill_with(current, {"x"});
    struct Case {
        int version;
        const QORObject* body;
        std::string name;
        std::string data;
    };
    // 89 and 90 lie on either side of the change of layout, and 60 is well below it. The expected
    // strings are given a length of 3, as the constructor would otherwise stop at the zero.
    const std::vector<Case> cases = {
        {89, &old, "Pre-Version 90 Enclosure", std::string("a\0z", 3)},
        {60, &old, "Pre-Version 90 Enclosure", std::string("a\0z", 3)},
        {90, &current, "Named", bytes_of(current.data())},
    };
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(binary ? "binary " : "text ") + std::to_string(c.version));
            // The body is stored directly rather than with <<, so the enclosure constructor can
            // read it even though the old body belongs to another class.
            Reading r(stream_of(binary, [&](QOROStream& o) { o.store(*c.body); }, c.version));
            // The layout is chosen by the stream's version, so the case means nothing unless the
            // header really carries the one asked for.
            ASSERT_EQ(r.in.version(), c.version);
            QOREnclosure e(r.in);
            EXPECT_EQ(r.in.error(), 0);
            EXPECT_EQ(std::string(e.name()->c_str()), c.name);
            EXPECT_EQ(bytes_of(e.data()), c.data);
        }
    }
}

TEST(Enclosure, CutShortRecordsGiveAnErrorAndNoObject) {
    QOREnclosure e("Cels");
    {
        QOROStream* out = e.output_stream();
        // Forty strings of 23 characters give a block of more than 920 bytes, so many of the cuts
        // fall inside it.
        for (int i = 0; i < 40; ++i) {
            QORString s("a string of some length");
            *out << &s;
        }
        out->close();
    }
    for (bool binary : {false, true}) {
        const std::string whole = stream_of(binary, [&](QOROStream& o) { o << &e; });
        // Tries each proper prefix, from no bytes at all up to one byte short of the whole.
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            SCOPED_TRACE(std::string(binary ? "binary cut " : "text cut ") + std::to_string(cut));
            Reading r(whole.substr(0, cut));
            std::unique_ptr<QORObject> ob(r.in.read_object(QOREnclosure::descriptor()));
            auto* read = dynamic_cast<QOREnclosure*>(ob.get());
            if (read == nullptr) {
                EXPECT_NE(r.in.error(), 0);
            } else {
                // Only the blanks at the end of a text record may be missing.
                EXPECT_EQ(std::string(read->name()->c_str()), "Cels");
                EXPECT_EQ(bytes_of(read->data()), bytes_of(e.data()));
            }
        }
    }
}

TEST(Enclosure, ABlockLongerThanTheStreamIsRefused) {
    QOREnclosure e("Cels");
    fill_with(e, kStrings);
    const std::string whole = stream_of(false, [&](QOROStream& o) { o << &e; });
    // In a text stream the length of the block stands between dollar signs, where it can be found
    // and replaced.
    const std::string length = "$" + std::to_string(e.data()->size()) + "$";
    const size_t at = whole.find(length);
    ASSERT_NE(at, std::string::npos);
    // The first length fits a 32-bit int but exceeds the data, the second is negative, and the
    // third is too large for a 32-bit int.
    for (const char* claimed : {"$2000000000$", "$-5$", "$99999999999$"}) {
        SCOPED_TRACE(claimed);
        std::string forged = whole;
        forged.replace(at, length.size(), claimed);
        Reading r(forged);
        std::unique_ptr<QORObject> ob(r.in.read_object(QOREnclosure::descriptor()));
        EXPECT_EQ(ob, nullptr);
        EXPECT_NE(r.in.error(), 0);
    }
}

// Later records may refer back to the name an enclosure read; the enclosure
// must neither free it under them nor free a name that belongs to another.
TEST(Enclosure, BackReferencesToTheNameStayValid) {
    QOREnclosure e("Shared");
    fill_with(e, {"x"});
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        {
            EnclosureTestPair pair;
            pair.first = &e;
            // This is the same object the enclosure stores as its name, so the second field is
            // written as a reference to something already in the stream.
            pair.second = e.name();
            Reading r(stream_of(binary, [&](QOROStream& o) { o << &pair; }));
            std::unique_ptr<QORObject> ob(r.in.read_object(EnclosureTestPair::descriptor()));
            auto* back = dynamic_cast<EnclosureTestPair*>(ob.get());
            ASSERT_NE(back, nullptr);
            // Only the enclosure is freed here. It read the name itself and so owns it, and
            // back->second must not be deleted as well.
            std::unique_ptr<QORObject> enclosure(back->first);
            auto* name = dynamic_cast<QORString*>(back->second);
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(std::string(name->c_str()), "Shared");
        }
        {
            EnclosureTestPair pair;
            pair.first = e.name();
            pair.second = &e;
            Reading r(stream_of(binary, [&](QOROStream& o) { o << &pair; }));
            std::unique_ptr<QORObject> ob(r.in.read_object(EnclosureTestPair::descriptor()));
            auto* back = dynamic_cast<EnclosureTestPair*>(ob.get());
            ASSERT_NE(back, nullptr);
            // In this order the name was read before the enclosure and belongs to the test. Locals
            // are destroyed in reverse, so the enclosure goes first and a name it wrongly freed
            // would be freed twice.
            std::unique_ptr<QORObject> name(back->first);
            std::unique_ptr<QORObject> enclosure(back->second);
            auto* read = dynamic_cast<QOREnclosure*>(enclosure.get());
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(std::string(read->name()->c_str()), "Shared");
            EXPECT_EQ(std::string(dynamic_cast<QORString*>(name.get())->c_str()), "Shared");
        }
    }
}

TEST(Enclosure, RegisteredUnderItsNames) {
    EXPECT_EQ(std::string(QOREnclosure::descriptor()->base_name().c_str()), "Enclosure");
    EXPECT_EQ(QOREnclosure::descriptor()->version(), 90);
    EXPECT_EQ(std::string(Enclosure::descriptor()->base_name().c_str()), "QORObject");
    EXPECT_EQ(Enclosure::descriptor()->version(), 74);
    // The base class is registered without a read function, unlike the derived one, which the
    // tests above read from streams.
    EXPECT_EQ(Enclosure::descriptor()->read_fn(), nullptr);
    QOREnclosure e;
    EXPECT_TRUE(e.is_a("Enclosure"));
}
