/*
 * Runs object streams from end to end: writes through a header stream into a memory sink or a
 * file, compares the exact bytes, then reads back headers and records in text, binary and
 * compressed form. The two small classes below exist for their class versions, which the writer
 * folds into the version in the header. Reading starts with the header, so mode, version and error
 * can be checked before a body is touched. Later tests cover the plain and standard streams, and
 * the table that numbers the addresses of written objects, along with its shared pool and its use
 * from two threads.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ByteReader.h"
#include "ClassManager.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "ObjectNumberingTable.h"
#include "PlainIStream.h"
#include "PlainOStream.h"
#include "ProcessEnv.h"
#include "QORClass.h"
#include "QORString.h"
#include "ResourceArbitrator.h"
#include "TypeDecBinary.h"
#include "TypeEncBinary.h"
#include "TypeEncTextNoSpc.h"
#include "support/CodecTestSupport.h"
#include "support/LzwTestEncoder.h"
#include "support/TempFolder.h"

// Classes whose versions decide the version a stream is closed with.
class ObjStreamV104 : public QORObject {
    QOR_DECLARE_CLASS(ObjStreamV104)
public:
    explicit ObjStreamV104(int v = 0) : value(v) {}
    // Reads in the same order as storer writes, base class first and then value. Change one side
    // only and the round-trip tests below fail.
    explicit ObjStreamV104(QORIStream& in) : QORObject(in) { in >> value; }
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out << value;
    }
    // The cast gives null for an object of another class or a null pointer, so both compare as
    // unequal instead of being read as this class.
    bool is_equal(const QORObject* other) const override {
        auto* o = dynamic_cast<const ObjStreamV104*>(other);
        return o != nullptr && o->value == value;
    }
    int value = 0;
};
// 104 is the number a header ends up with when an object of this class is the newest thing
// written. Expected bytes further down spell it out, so changing it here means changing them too.
QOR_DEFINE_CLASS(ObjStreamV104, "QORObject", 104)

class ObjStreamV91 : public QORObject {
    QOR_DECLARE_CLASS(ObjStreamV91)
public:
    ObjStreamV91() = default;
    // Reads nothing of its own, which matches the empty body between the braces in the expected
    // text record.
    explicit ObjStreamV91(QORIStream& in) : QORObject(in) {}
};
QOR_DEFINE_CLASS(ObjStreamV91, "QORObject", 91)

namespace {

// The class count is asked for at run time because it depends on which classes are registered in
// the test program. A number written here would break as soon as another class was added.
std::string count_text() { return std::to_string(ClassManager::instance()->count()); }

// Returns what a header stream leaves in its sink after f has written to it. The sink is declared
// outside the block so that it outlives the stream, and the bytes are taken only after close,
// which puts the final version into the header. With version -1 the stream settles the version
// itself from what was written; another value is kept as given.
template <class Stream>
std::string written(const std::function<void(QOROStream&)>& f, int index_size = 1, int version = -1) {
    StringSink sink;
    {
        Stream out(&sink, false, index_size, version);
        f(out);
        out.close();
    }
    return sink.bytes;
}

// A header stream over a copy of bytes, from an optional offset.
struct Reading {
    // The offset is set before the header stream is made, because making that stream already reads
    // the header from the reader's current place.
    explicit Reading(const std::string& data, int offset = 0)
        : bytes(data), reader(bytes.data(), static_cast<int>(bytes.size())) {
        reader.seek(offset);
        in = std::make_unique<HeaderIStream>(&reader, false);
    }
    // The order of these three members matters. The reader points into bytes and the stream points
    // at the reader, so they must be built in this order and destroyed in reverse.
    std::string bytes;
    ByteReader reader;
    std::unique_ptr<HeaderIStream> in;
};

// ---- writing headers ----

TEST(ObjectStreams, HeaderBytesAsWritten) {
    ObjStreamV104 v104(3);
    ObjStreamV91 v91;
    // A text record is a hash sign, the class name and an opening brace, then the members, then
    // the closing brace. The blank after 3 comes from the spaced text codec, which ends each
    // number with one.
    const std::string record104 = "#ObjStreamV104{\n3 \n}\n";
    // The version written is the highest one noted, and never less than 57 when the stream chooses
    // it: 91 and 104 together give 104, and nothing at all gives 057. A version passed in is not
    // raised or lowered by the classes, so 40 and 150 stay. In the last row the first number is
    // where the body starts: 15 bytes of tag line, 5 bytes for the two numbers and 43 stars make
    // 63.
    struct Case {
        const char* what;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"text, classes up to 104", written<QOROFileStream>([&](QOROStream& o) { o << &v91 << &v104; }),
         "@QOR-ASCII:104\n0 #ObjStreamV91{\n\n}\n" + record104},
        {"text, nothing written", written<QOROFileStream>([](QOROStream&) {}), "@QOR-ASCII:057\n0 "},
        {"text, only version 91", written<QOROFileStream>([&](QOROStream& o) { o << &v91; }),
         "@QOR-ASCII:091\n0 #ObjStreamV91{\n\n}\n"},
        {"text, note_version raises it", written<QOROFileStream>([](QOROStream& o) { o.note_version(120); }),
         "@QOR-ASCII:120\n0 "},
        {"text, version 40 has no index", written<QOROFileStream>([&](QOROStream& o) { o << &v104; }, 1, 40),
         "@QOR-ASCII:40\n" + record104},
        {"text, a given version stays", written<QOROFileStream>([&](QOROStream& o) { o << &v104; }, 1, 150),
         "@QOR-ASCII:150\n0 " + record104},
        {"binary", written<BinaryOStream>([](QOROStream& o) { o << 5; }),
         "@QOR-BIN:057\n" + count_text() + "\n\x80\x8A"},
        {"text, index of 3", written<QOROFileStream>([](QOROStream& o) { o << 7; }, 3),
         "@QOR-ASCII:057\n63 0 " + std::string(43, '*') + "7 "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.bytes, c.expected) << c.what;
}

// The first close patches the header and flushes once. After it both a second close and a further
// write must leave the sink alone, so the bytes and the flush count are compared with those saved
// after the first close.
TEST(ObjectStreams, ClosingTwiceWritesNothingMore) {
    StringSink sink;
    QOROFileStream out(&sink, false);
    out << 1;
    out.close();
    const std::string first = sink.bytes;
    EXPECT_EQ(sink.flushes, 1);
    EXPECT_EQ(sink.tell(), static_cast<int>(first.size()));  // back where writing stopped
    out.close();
    out << 2;
    EXPECT_EQ(sink.bytes, first);
    EXPECT_EQ(sink.flushes, 1);
    EXPECT_EQ(sink.closes, 0);  // not owned: flushed, not closed
    EXPECT_TRUE(out.is_closed());
}

TEST(ObjectStreams, OwnedSinkIsClosed) {
    auto* sink = new StringSink();
    int closes = 0;
    {
        BinaryOStream out(sink, true);
        out.close();
        // Copied out while the stream is still alive. The stream owns this sink, so the pointer
        // must not be used once the block has ended.
        closes = sink->closes;
    }
    EXPECT_EQ(closes, 1);
}

TEST(ObjectStreams, StreamInErrorKeepsItsHeader) {
    StringSink sink;
    // Makes the sink fail partway through the ten records, so that the stream is already in error
    // when it is destroyed.
    sink.fail_after = 30;
    ObjStreamV104 ob(1);
    {
        QOROFileStream out(&sink, false);
        for (int i = 0; i < 10; ++i) out << &ob;
        // The error is checked inside the block, the bytes after it, so the destructor has also
        // had its chance to touch the header.
        EXPECT_EQ(out.error(), 28);
    }
    // The version was not rewritten: the header still holds the default.
    EXPECT_EQ(sink.bytes.substr(0, 14), "@QOR-ASCII:161");
}

// ---- reading headers ----

TEST(ObjectStreams, HeaderKinds) {
    struct Case {
        const char* what;
        std::string bytes;
        int mode;
        int version;
        int error;
        // Zero means that no int is read from the body in that row. The row holding a record needs
        // this, since its body does not start with a number.
        int first_int;  // the first int of the body
    } cases[] = {
        {"text", "@QOR-ASCII:104\n0 5 ", HeaderIStream::kText, 104, 0, 5},
        {"text after blanks, no index", "  @QOR-ASCII:50\n5 ", HeaderIStream::kText, 50, 0, 5},
        {"no tag", "12 7", HeaderIStream::kNoHeader, 0, 0, 12},
        {"no tag, a record", "#QORString{\n", HeaderIStream::kNoHeader, 0, 0, 0},
        {"binary", "@QOR-BIN:057\n3\n\x80\x8A", HeaderIStream::kBinary, 57, 0, 5},
        {"version 161", "@QOR-ASCII:161\n0 5 ", HeaderIStream::kText, 161, 0, 5},
        {"one word to the end", "12", HeaderIStream::kNotRead, 0, -1, 0},
        {"empty", "", HeaderIStream::kNotRead, 0, -1, 0},
        {"tag only", "@QOR-BIN:", HeaderIStream::kBinary, 0, -1, 0},
    };
    for (const Case& c : cases) {
        Reading r(c.bytes);
        EXPECT_EQ(r.in->mode(), c.mode) << c.what;
        EXPECT_EQ(r.in->version(), c.version) << c.what;
        EXPECT_EQ(r.in->error(), c.error) << c.what;
        // The int shows that the reader stopped exactly at the end of the header. In the rows
        // without a tag it shows that the bytes looked at to find one were given back: "12 7" must
        // still yield 12.
        if (c.error == 0 && c.first_int != 0) {
            int v = 0;
            *r.in >> v;
            EXPECT_EQ(v, c.first_int) << c.what;
        }
    }
}

TEST(ObjectStreams, VersionTooNew) {
    // Capturing has to start before the stream is made, since the message is printed while the
    // header is being read.
    testing::internal::CaptureStderr();
    Reading r("@QOR-ASCII:162\n0 ");
    std::string task = cmdline_task_name().c_str();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              task + ": File version 162 too new for application version 161\n");
    EXPECT_EQ(r.in->error(), 1234);
    // The version is kept although the header was refused, so a caller can still tell which
    // version the file had.
    EXPECT_EQ(r.in->version(), 162);
}

TEST(ObjectStreams, ForeignIndexTable) {
    // Three bytes of something else first: entries are relative to the stream's start.
    const std::string stream = "@QOR-ASCII:100\n34 2 40 45 ********";
    // The first number in the header, 34, is the header's own length counted from the tag. The
    // stars fill it up to that length, and this check guards the string against edits that would
    // make the two disagree.
    ASSERT_EQ(stream.size(), 34u);
    Reading r("abc" + stream + "9 ", 3);
    ASSERT_EQ(r.in->error(), 0);
    // Two entries are stored but three are counted, because entry 0 stands for the start of the
    // stream itself. With the stream starting at 3, the stored 40 and 45 come out as 43 and 48,
    // and indexes outside 0 to 2 give -1.
    EXPECT_EQ(r.in->index_count(), 3);
    EXPECT_EQ(r.in->index_entry(0), 3);
    EXPECT_EQ(r.in->index_entry(1), 43);
    EXPECT_EQ(r.in->index_entry(2), 48);
    EXPECT_EQ(r.in->index_entry(3), -1);
    EXPECT_EQ(r.in->index_entry(-1), -1);
    int v = 0;
    *r.in >> v;
    // The 9 lies directly behind the padding, so reading it proves that the whole header length
    // was skipped, again counted from offset 3.
    EXPECT_EQ(v, 9);

    // The same layout in binary, here starting at offset 0, so the stored entries 2 and 3 come
    // back unchanged. The two 2A bytes are padding and the final 8A is the body's number 5.
    const std::string bin = "@QOR-BIN:100\n3\n" + unhex("8D 02 84 84 86 2A 2A") + "\x8A";
    Reading b(bin);
    ASSERT_EQ(b.in->error(), 0);
    EXPECT_EQ(b.in->index_count(), 3);
    EXPECT_EQ(b.in->index_entry(1), 2);
    EXPECT_EQ(b.in->index_entry(2), 3);
    *b.in >> v;
    EXPECT_EQ(v, 5);
}

TEST(ObjectStreams, HostileHeaders) {
    struct Case {
        const char* what;
        std::string bytes;
        // Data that ends too early gives -1. Numbers that are present but unusable give 9999, or
        // 9997 where the binary codec itself cannot accept the value.
        int error;
    } cases[] = {
        {"negative class count", "@QOR-BIN:100\n-1\n\x80", 9999},
        {"class count too large", "@QOR-BIN:100\n99999999\n\x80", 9999},
        {"class count not a number", "@QOR-BIN:100\nxyz\n\x80", 9999},
        {"negative header length", "@QOR-ASCII:100\n-5 0 ", 9999},
        {"entry count above the header length", "@QOR-ASCII:100\n20 1000 1 2 3 ", 9999},
        {"negative entry count", "@QOR-ASCII:100\n20 -3 ", 9999},
        {"negative entry", "@QOR-ASCII:100\n40 1 -7 ***************", 9999},
        {"header length beyond the data", "@QOR-ASCII:100\n5000 1 20 ", -1},
        {"entries cut short", "@QOR-ASCII:100\n100 50 1 2 ", -1},
        {"binary header length beyond 2^31", "@QOR-BIN:100\n3\n" + unhex("9F FF FF FF FF 02 80"), 9997},
        {"binary entry count too large", "@QOR-BIN:100\n3\n" + unhex("89 02 9F FF FF FF 7E"), 9997},
        {"version not a number", "@QOR-ASCII:abc\n0 ", 9999},
    };
    for (const Case& c : cases) {
        Reading r(c.bytes);
        EXPECT_EQ(r.in->error(), c.error) << c.what;
        // Starts at 7 so that the check can tell a target set to 0 from one left untouched: a read
        // from a stream in error still assigns its target.
        int v = 7;
        *r.in >> v;
        EXPECT_EQ(v, 0) << c.what;
    }
}

TEST(ObjectStreams, BinaryRecordsAreBoundByTheHeaderClassCount) {
    // A header saying 2 classes cannot name class 5.
    std::string body = "#" + encoded<TypeEncBinary>([](QOROStream& o) { o << 5 << "QORString"; });
    // Keeps the reader's message out of the test output; its text is not checked.
    testing::internal::CaptureStderr();
    Reading r("@QOR-BIN:100\n2\n\x80" + body);
    std::unique_ptr<QORObject> ob(r.in->read_object(QORObject::descriptor()));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ob, nullptr);
    EXPECT_EQ(r.in->error(), 9998);
}

TEST(ObjectStreams, CompressedKinds) {
    ObjStreamV104 ob(42);
    QORString text_record_source("compressed text body");
    // The bodies the writers make, compressed by the test encoder.
    std::string text_body = encoded<TypeEncTextSpaced>([&](QOROStream& o) { o << &ob << &text_record_source; });
    std::string binary_body = encoded<TypeEncBinary>([&](QOROStream& o) { o << &ob << &text_record_source; });
    // The two versions lie on either side of 58, from which on the test encoder is asked for the
    // resetting form of the compression. The reader has only the version in the header to tell the
    // forms apart.
    for (int version : {57, 100}) {
        bool reset = version >= 58;
        // The tag line and what follows it up to the body stay uncompressed. Only the records go
        // through the encoder.
        std::string cmp = "@QOR-CMP:" + std::to_string(version) + "\nx0 " + lzw_test_encode(text_body, reset).bytes;
        std::string bcm = "@QOR-BCM:" + std::to_string(version) + "\n" + count_text() + "\n\x80" +
                          lzw_test_encode(binary_body, reset).bytes;
        for (const std::string& bytes : {cmp, bcm}) {
            Reading r(bytes);
            ASSERT_EQ(r.in->error(), 0) << version;
            // Position 5 is the first letter after the dash, C for "@QOR-CMP" and B for
            // "@QOR-BCM".
            EXPECT_EQ(r.in->mode(), bytes[5] == 'C' ? HeaderIStream::kCompressedText : HeaderIStream::kCompressedBinary);
            EXPECT_EQ(r.in->version(), version);
            std::unique_ptr<QORObject> a(r.in->read_object(ObjStreamV104::descriptor()));
            std::unique_ptr<QORObject> s(r.in->read_object(QORString::descriptor()));
            ASSERT_NE(a, nullptr);
            EXPECT_TRUE(a->is_equal(&ob));
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(*static_cast<QORString*>(s.get()), "compressed text body");
        }
    }
    // A body that does not start with the dummy code.
    Reading bad("@QOR-CMP:100\nx0 " + std::string("\x41\x00\x00", 3));
    EXPECT_EQ(bad.in->error(), 10000);
}

// ---- files ----

TEST(ObjectStreams, FileRoundTripInBothCodecs) {
    TempFolder dir;
    ObjStreamV104 a(1), b(-2);
    QORString s("a string with spaces");
    // Each pass has its own file name, so the second codec cannot read what the first one left
    // behind.
    for (bool binary : {false, true}) {
        const std::string path = dir.file(binary ? "objects.bin" : "objects.txt");
        {
            // Held through the common base so that the same writes serve both codecs. The block
            // ends before the file is opened for reading.
            std::unique_ptr<HeaderOStream> out;
            if (binary) out = std::make_unique<BinaryOStream>(path.c_str());
            else out = std::make_unique<QOROFileStream>(path.c_str());
            *out << &a << &b << &s << 2.5 << "tail";
            out->put('\n');  // ends the text token; the text codec writes C strings as they are
            out->close();
            EXPECT_EQ(out->error(), 0);
        }
        HeaderIStream in(path.c_str());
        ASSERT_EQ(in.error(), 0);
        EXPECT_EQ(in.mode(), binary ? HeaderIStream::kBinary : HeaderIStream::kText);
        // 104 is the version of the only test class written here, and it was put into the header
        // at close.
        EXPECT_EQ(in.version(), 104);
        EXPECT_STREQ(in.name(), path.c_str());
        std::unique_ptr<QORObject> ra(in.read_object(ObjStreamV104::descriptor()));
        std::unique_ptr<QORObject> rb(in.read_object(ObjStreamV104::descriptor()));
        std::unique_ptr<QORObject> rs(in.read_object(QORString::descriptor()));
        double d = 0;
        char tail[8] = "";
        in >> d;
        in >> tail;
        EXPECT_EQ(in.error(), 0);
        ASSERT_NE(ra, nullptr);
        ASSERT_NE(rb, nullptr);
        ASSERT_NE(rs, nullptr);
        EXPECT_TRUE(ra->is_equal(&a));
        EXPECT_TRUE(rb->is_equal(&b));
        EXPECT_EQ(*static_cast<QORString*>(rs.get()), s);
        // 2.5 has an exact binary form, so the values can be compared without a tolerance in
        // either codec.
        EXPECT_EQ(d, 2.5);
        EXPECT_STREQ(tail, "tail");
    }
}

TEST(ObjectStreams, FailedSaveKeepsTheOldFile) {
    TempFolder dir;
    const std::string path = dir.write("kept.txt", "old contents");
    {
        QOROFileStream out(path.c_str());
        out << 1 << 2 << 3;
        // Set after the writes and before close, because close is the step that decides whether
        // the new contents take the place of the old file.
        out.set_error(28);  // as a full disk would
        out.close();
        EXPECT_EQ(out.error(), 28);
    }
    EXPECT_EQ(TempFolder::contents(path), "old contents");
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path)) ++files;
    EXPECT_EQ(files, 1);  // no half-written file left beside it

    // A folder that does not exist must show up as an error on the stream, not as a crash on the
    // later write or close, and the folder must not be created on the way.
    BinaryOStream missing(dir.file("no/such/folder/x.bin").c_str());
    missing << 5;
    missing.close();
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

// A stream that could not open its file stays usable as an object: its questions have plain
// answers and read_object gives null.
TEST(ObjectStreams, MissingFileCannotBeRead) {
    HeaderIStream in("/nonexistent-folder-for-streams/x.txt");
    EXPECT_EQ(in.error(), ENOENT);
    EXPECT_EQ(in.mode(), HeaderIStream::kNotRead);
    EXPECT_EQ(in.index_count(), 0);
    EXPECT_EQ(in.read_object(QORObject::descriptor()), nullptr);
}

// ---- plain streams ----

TEST(ObjectStreams, PlainInputReadsHandWrittenText) {
    TempFolder dir;
    const std::string path = dir.write("hand.txt", "12 words\n3.5\n");
    PlainIStream in(path.c_str());
    int i = 0;
    char word[16];
    double d = 0;
    in >> i;
    in >> word >> d;
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(i, 12);
    EXPECT_STREQ(word, "words");
    EXPECT_EQ(d, 3.5);
    EXPECT_EQ(in.version(), 0);
}

TEST(ObjectStreams, StandardStreams) {
    EXPECT_STREQ(qor_cin().name(), "cin");
    EXPECT_STREQ(qor_cout().name(), "cout");
    EXPECT_STREQ(qor_cerr().name(), "cerr");
    // The standard streams number nothing: an object written twice inside one
    // record prints twice in full.
    ObjStreamV104 ob(8);
    // Stores the same pointer twice within one record, the case in which a numbering stream could
    // refer back to the first copy. It has no descriptor of its own and therefore prints as
    // QORObject.
    struct Twice : QORObject {
        const QORObject* ob = nullptr;
        void storer(QOROStream& out) const override { out << ob << ob; }
    } twice;
    twice.ob = &ob;
    testing::internal::CaptureStdout();
    qor_cout() << static_cast<const QORObject*>(&twice);
    // Without this, text still waiting in the stream's buffer could miss the capture.
    qor_cout().flush();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "#QORObject{\n#ObjStreamV104{\n8\n}\n#ObjStreamV104{\n8\n}\n\n}\n");

    // The sink's name alone makes the difference between these two encoders: one called cout gets
    // no numbering table, one called x does.
    ByteSink named_cout("cout");
    TypeEncTextNoSpc plain(&named_cout);
    EXPECT_FALSE(plain.has_numbering_table());
    ByteSink named_file("x");
    TypeEncTextNoSpc numbered(&named_file);
    EXPECT_TRUE(numbered.has_numbering_table());
}

// ---- the numbering table ----

// Entries far past the first capacity (so the table grows several times), at
// the strides objects lie at, then removals that leave holes in the runs.
TEST(ObjectNumberingTableCases, GrowsAndRemovesWithoutLosingEntries) {
    struct Case {
        size_t stride;
        int count;
    };
    const Case cases[] = {{8, 5000}, {16, 20000}, {48, 3000}, {4096, 3000}, {1, 70000}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stride " + std::to_string(c.stride) + ", count " + std::to_string(c.count));
        // The memory only supplies distinct addresses at the wanted spacing; the table is given
        // pointers and nothing is stored behind them.
        std::vector<char> memory(c.stride * static_cast<size_t>(c.count));
        auto at = [&](int i) { return static_cast<const void*>(memory.data() + c.stride * static_cast<size_t>(i)); };
        ObjectNumberingTable table;
        for (int i = 0; i < c.count; ++i) ASSERT_EQ(table.enter(at(i)), i);
        // At least two slots for each entry: 5000 entries need a capacity of 10000 or more.
        EXPECT_GT(table.capacity(), 2 * c.count - 1);
        for (int i = 0; i < c.count; ++i) ASSERT_EQ(table.find(at(i)), i);
        for (int i = 0; i < c.count; i += 3) table.remove(at(i), i);
        table.remove(at(1), 2);  // wrong number: stays
        // Removing indexes 0, 3, 6 and so on takes a third, rounded up. Of 5000 entries 1667 go
        // and 3333 stay.
        EXPECT_EQ(table.entry_count(), c.count - (c.count + 2) / 3);
        // Removal does not hand numbers back, since numbers already given out may be in use as
        // references.
        EXPECT_EQ(table.next_number(), c.count);
        for (int i = 0; i < c.count; ++i) ASSERT_EQ(table.find(at(i)), i % 3 == 0 ? -1 : i);
        // The address just past the last entry was not entered, so it must not be found by running
        // on from a neighbour.
        EXPECT_EQ(table.find(memory.data() + memory.size()), -1);
        table.clear();
        EXPECT_LE(table.capacity(), ObjectNumberingTable::kKeptCapacity);
        for (int i = 0; i < c.count; i += 97) ASSERT_EQ(table.find(at(i)), -1);
        // After a clear the numbering starts again at 0, whatever the address had before.
        EXPECT_EQ(table.enter(at(5)), 0);
        EXPECT_EQ(table.find(at(5)), 0);
    }
}

// An address entered again while its first entry is in (an object stored in
// place while it is referenced): find answers the first number until that goes.
TEST(ObjectNumberingTableCases, AddressEnteredTwiceAnswersItsFirstNumber) {
    ObjectNumberingTable table;
    int a = 0, b = 0;
    EXPECT_EQ(table.enter(&a), 0);
    EXPECT_EQ(table.enter(&b), 1);
    EXPECT_EQ(table.enter(&a), 2);
    EXPECT_EQ(table.find(&a), 0);
    // Takes out the second entry only. The number picks which of the two entries for this address
    // goes.
    table.remove(&a, 2);
    EXPECT_EQ(table.find(&a), 0);
    // Gives 3 and not the freed 2. With 0 and 3 now both in, removing 0 below brings 3 to the
    // front.
    EXPECT_EQ(table.enter(&a), 3);
    table.remove(&a, 0);
    EXPECT_EQ(table.find(&a), 3);
    EXPECT_EQ(table.find(&b), 1);
}

// Objects stored in place enter and leave again at once: their marks must not
// make the table grow without end nor hide the entries that stay.
TEST(ObjectNumberingTableCases, EntriesThatComeAndGoDoNotFillTheTable) {
    ObjectNumberingTable table;
    std::vector<int> kept(300), passing(16);
    for (int& k : kept) table.enter(&k);
    for (int i = 0; i < 200000; ++i) {
        // Walks round 16 addresses, so each one is entered and removed 12500 times, with a new
        // number each time.
        int* p = &passing[static_cast<size_t>(i) % passing.size()];
        const int n = table.enter(p);
        ASSERT_GE(n, 0);
        table.remove(p, n);
    }
    // Only 316 addresses ever occur, so the capacity has to stay small although 200000 entries
    // were made.
    EXPECT_LE(table.capacity(), 4 * ObjectNumberingTable::kFirstCapacity);
    EXPECT_EQ(table.entry_count(), 300);
    for (size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(table.find(&kept[i]), static_cast<int>(i));
    for (int& p : passing) ASSERT_EQ(table.find(&p), -1);
}

// Many clears (each moving the table's stamp on) never bring an old entry back.
TEST(ObjectNumberingTableCases, ClearedEntriesStayGone) {
    ObjectNumberingTable table;
    std::vector<int> objects(64);
    for (int round = 0; round < 1000; ++round) {
        const int k = round % 64;
        ASSERT_EQ(table.find(&objects[k]), -1);
        ASSERT_EQ(table.enter(&objects[k]), 0);
        // The second object of one round is the first of the next. The find at the top of the loop
        // therefore asks for an address that was in the table just before the clear.
        ASSERT_EQ(table.enter(&objects[(k + 1) % 64]), 1);
        table.clear();
    }
    EXPECT_EQ(table.entry_count(), 0);
}

// ---- the numbering-table pool ----

TEST(ObjectStreams, NumberingTablesArePooled) {
    QORResourceArbitrator& pool = ObjectNumberingTable::pool();
    StringSink sink;
    { TypeEncBinary warm(&sink); }
    int free_before = pool.free_count();
    {
        TypeEncBinary a(&sink);
        TypeEncBinary b(&sink);
        // These are lower bounds, because the pool is shared by the whole program and other
        // encoders may hold tables as well.
        EXPECT_GE(pool.in_use_count(), 2);
    }
    EXPECT_GE(pool.free_count(), free_before);
    EXPECT_GE(pool.free_count(), 2);
}

TEST(ObjectStreamsThreads, EncodersOnTwoThreads) {
    ObjStreamV104 ob(5);
    // Each thread has its own sinks, streams and result string. They share the object, which is
    // only read, and whatever the streams share behind the scenes, such as the pool of tables.
    auto work = [&](std::string* result) {
        for (int round = 0; round < 200; ++round) {
            StringSink sink;
            {
                BinaryOStream out(&sink, false);
                for (int i = 0; i < 20; ++i) out << &ob;
            }
            // Read after the block, when the stream's destructor has closed it. Round 0 sets the
            // pattern, and once "differs" is stored no later round can match it.
            if (round == 0) *result = sink.bytes;
            else if (sink.bytes != *result) *result = "differs";
        }
    };
    std::string r1, r2;
    std::thread t1(work, &r1), t2(work, &r2);
    t1.join();
    t2.join();
    EXPECT_EQ(r1, r2);
    // Needed beside the comparison above, which would also hold if both threads had ended with
    // "differs".
    EXPECT_NE(r1, "differs");
}

}  // namespace
