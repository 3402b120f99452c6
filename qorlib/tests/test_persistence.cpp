/*
 * Checks that objects written by the text and binary encoders come back as equal objects, and that
 * damaged or unsuitable input gives a null object and an error code instead. A record names its
 * class; the decoder looks the class up, checks it against the requested one and calls the reading
 * constructor, which must take the members in the order storer() wrote them. Objects read so far
 * are kept in a table that back references index. The small classes below each exercise one
 * ownership or reference case, and the helpers run the same check through both codecs. The second
 * half round-trips the library's own containers and descriptors.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "ByteChain.h"
#include "ClassManager.h"
#include "DArray.h"
#include "Dict.h"
#include "ProcessEnv.h"
#include "QORClass.h"
#include "QORLinkedList.h"
#include "QORStreamErrManager.h"
#include "ResourceArbitrator.h"
#include "QORString.h"
#include "QORStringList.h"
#include "QORStringPair.h"
#include "QORStringSet.h"
#include "TypeDecBinary.h"
#include "TypeDecTextNoSpc.h"
#include "TypeEncBinary.h"
#include "TypeEncTextNoSpc.h"
#include "support/CodecTestSupport.h"

// ---- classes written by the tests ----

class StreamTestPoint : public QORObject {
    QOR_DECLARE_CLASS(StreamTestPoint)
public:
    explicit StreamTestPoint(int x = 0, double y = 0) : x(x), y(y) {}
    // Mirrors storer(): the base part first, then x and y. A change to one of the two has to be
    // made in the other.
    explicit StreamTestPoint(QORIStream& in) : QORObject(in) { in >> x >> y; }
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out << x << y;
    }
    int x = 0;
    double y = 0;
};
// The last argument is the class version. An encoder that has written a point reports 90 as the
// version it needs.
QOR_DEFINE_CLASS(StreamTestPoint, "QORObject", 90)

class StreamTestShape : public StreamTestPoint {
    QOR_DECLARE_CLASS(StreamTestShape)
public:
    StreamTestShape() = default;
    // Adds no members, so its record has the same body as a point's and just the class name or
    // index tells the two apart.
    explicit StreamTestShape(QORIStream& in) : StreamTestPoint(in) {}
};
QOR_DEFINE_CLASS(StreamTestShape, "StreamTestPoint", 104)

// Two references of any class and a point held by value.
class StreamTestPair : public QORObject {
    QOR_DECLARE_CLASS(StreamTestPair)
public:
    StreamTestPair() = default;
    // The members are read in the order of their declaration, which has to match storer(): first,
    // second, then inner. Moving a field would change what is read from where. The flag sits
    // directly after second because it asks about the latest read_object call.
    explicit StreamTestPair(QORIStream& in)
        : QORObject(in),
          first(in.read_object(QORObject::descriptor())),
          second(in.read_object(QORObject::descriptor())),
          second_was_back_reference(was_back_reference(in)),
          inner(in) {}
    static bool was_back_reference(QORIStream& in) { return in.last_read_was_back_reference(); }
    ~StreamTestPair() override {
        delete first;
        // A back reference makes both fields point to one object, which may be deleted just once.
        if (second != first) delete second;
    }
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out << first << second;
        // store() writes the members in place, without a class header or closing brace, which is
        // why the constructor reads inner directly and not through read_object().
        out.store(inner);
    }
    QORObject* first = nullptr;
    QORObject* second = nullptr;
    bool second_was_back_reference = false;
    StreamTestPoint inner;
};
QOR_DEFINE_CLASS(StreamTestPair, "QORObject", 60)

// A point held by value, then a reference that must be a point.
class StreamTestHolder : public QORObject {
    QOR_DECLARE_CLASS(StreamTestHolder)
public:
    StreamTestHolder() = default;
    // The cast holds because read_object() returns null for an object that is not a point, even
    // when it is reached through a back reference.
    explicit StreamTestHolder(QORIStream& in)
        : QORObject(in), inner(in), ref(static_cast<StreamTestPoint*>(in.read_object(StreamTestPoint::descriptor()))) {}
    ~StreamTestHolder() override {
        // ref may point to the member inner, set so by a test or by a back reference, and that is
        // not a heap object.
        if (ref != &inner) delete ref;
    }
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out.store(inner);
        out << ref;
    }
    StreamTestPoint inner;
    StreamTestPoint* ref = nullptr;
};
QOR_DEFINE_CLASS(StreamTestHolder, "QORObject", 60)

// Counts its live instances, so that a test sees what a failed read left behind.
class StreamTestCounted : public QORObject {
    QOR_DECLARE_CLASS(StreamTestCounted)
public:
    StreamTestCounted() { ++live; }
    explicit StreamTestCounted(QORIStream& in) : QORObject(in) { ++live; }
    ~StreamTestCounted() override { --live; }
    // Shared by the whole process, and instances that a test holds itself are counted too. Tests
    // therefore compare with a value taken beforehand and not with zero.
    static inline int live = 0;
};
QOR_DEFINE_CLASS(StreamTestCounted, "QORObject", 60)

// Reads two references of any class and drops the first at once, as readers
// of records that older layouts carry do; the second may refer back to it.
class StreamTestDropper : public QORObject {
    QOR_DECLARE_CLASS(StreamTestDropper)
public:
    StreamTestDropper() = default;
    explicit StreamTestDropper(QORIStream& in) : QORObject(in) {
        QORObject* dropped = in.read_object(QORObject::descriptor());
        // Only an object read in full at this point may be deleted; one reached by a back
        // reference already has an owner. The question has to be asked before the next read_object
        // call.
        if (dropped != nullptr && !in.last_read_was_back_reference()) delete dropped;
        second = in.read_object(QORObject::descriptor());
    }
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        // Writing the same pointer twice makes the second a back reference to the object that the
        // reader has just deleted.
        out << first << first;
    }
    const QORObject* first = nullptr;
    QORObject* second = nullptr;
};
QOR_DEFINE_CLASS(StreamTestDropper, "QORObject", 60)

// The current name of the old "InkPaintPrefs".
class SLPrefs : public QORObject {
    QOR_DECLARE_CLASS(SLPrefs)
public:
    SLPrefs() = default;
    explicit SLPrefs(QORIStream& in) : QORObject(in) {}
};
QOR_DEFINE_CLASS(SLPrefs, "QORObject", 55)

namespace {

// Readers of the foundation's classes choose their layout by the stream version.
constexpr int kStreamVersion = 161;

// Limit for the class indexes a binary decoder accepts. Indexes start at 0, so the count itself is
// the first one refused.
int class_count() { return ClassManager::instance()->count(); }

std::string text_of(const std::function<void(QOROStream&)>& f) { return encoded<TypeEncTextSpaced>(f); }
std::string binary_of(const std::function<void(QOROStream&)>& f) { return encoded<TypeEncBinary>(f); }

// Builds single pieces of a binary record through the real encoder, so hand-made records do not
// repeat the byte form of numbers.
std::string binary_int(int v) {
    return encoded<TypeEncBinary>([&](QOROStream& o) { o << v; });
}
std::string binary_string(const std::string& s) {
    return encoded<TypeEncBinary>([&](QOROStream& o) { o << s.c_str(); });
}

// The program's name as it appears at the start of several error messages.
std::string task() { return cmdline_task_name().c_str(); }

// One object read back from bytes, with the error the stream ended with.
struct ReadBack {
    // Null when the read was refused or the data ran out.
    std::unique_ptr<QORObject> object;
    int error = 0;
};

ReadBack read_text(const std::string& bytes, ClassDescriptor* requested) {
    Decoding<TypeDecTextSpaced> in(bytes);
    // Must be set before the read, since reading constructors choose their layout by it.
    in.dec.set_version(kStreamVersion);
    ReadBack r;
    r.object.reset(in.dec.read_object(requested));
    // Taken after the read and while the decoder still exists; the object itself outlives the
    // decoder.
    r.error = in.dec.error();
    return r;
}

ReadBack read_binary(const std::string& bytes, ClassDescriptor* requested) {
    Decoding<TypeDecBinary> in(bytes, class_count());
    in.dec.set_version(kStreamVersion);
    ReadBack r;
    r.object.reset(in.dec.read_object(requested));
    r.error = in.dec.error();
    return r;
}

ReadBack read_either(bool binary, const std::string& bytes, ClassDescriptor* requested) {
    return binary ? read_binary(bytes, requested) : read_text(bytes, requested);
}

std::string write_either(bool binary, const QORObject* ob) {
    return binary ? binary_of([&](QOROStream& o) { o << ob; }) : text_of([&](QOROStream& o) { o << ob; });
}

// Writes the object, reads it back and hands it over as T. The result is null if the read failed
// or gave another class, so callers assert on it before use.
template <class T>
std::unique_ptr<T> round_trip(bool binary, const QORObject* ob) {
    ReadBack r = read_either(binary, write_either(binary, ob), T::descriptor());
    EXPECT_EQ(r.error, 0) << (binary ? "binary" : "text");
    auto* typed = dynamic_cast<T*>(r.object.get());
    // Ownership moves only when the cast succeeded; otherwise the ReadBack still owns the object
    // and frees it.
    if (typed != nullptr) r.object.release();
    return std::unique_ptr<T>(typed);
}

int occurrences(const std::string& haystack, const std::string& needle) {
    int n = 0;
    // Steps on by one character, so overlapping matches would be counted too.
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

// ---- record forms ----

TEST(Persistence, TextRecordForms) {
    // In the spaced text form a blank follows each number. Without it, 3 and 0.500000 run together
    // as "30.500000", as the second expectation shows. A null pointer is the back reference -1.
    StreamTestPoint p(3, 0.5);
    EXPECT_EQ(text_of([&](QOROStream& o) { o << &p; }), "#StreamTestPoint{\n3 0.500000 \n}\n");
    EXPECT_EQ(encoded<TypeEncTextNoSpc>([&](QOROStream& o) { o << &p; }), "#StreamTestPoint{\n30.500000\n}\n");
    EXPECT_EQ(text_of([](QOROStream& o) { o << static_cast<const QORObject*>(nullptr); }), "@-1 \n");
}

TEST(Persistence, BinaryRecordForm) {
    StreamTestPoint p(3, 0.5);
    // Taken from the descriptor at run time, so the test does not depend on the place the class
    // got among the others. Null has a mark of its own in binary, the single character "*".
    const int index = StreamTestPoint::descriptor()->index();
    EXPECT_EQ(hex(binary_of([&](QOROStream& o) { o << &p; })),
              hex("#" + binary_int(index) + binary_string("StreamTestPoint") + "\x86" + unhex("C0 80 00 00 00") + "}"));
    EXPECT_EQ(binary_of([](QOROStream& o) { o << static_cast<const QORObject*>(nullptr); }), "*");
}

// Objects are numbered in the order they are met: the pair is 0 and its point is 1, so the second
// field becomes "@1". The inner point follows as bare numbers because it is stored in place.
TEST(Persistence, SameObjectTwiceInOneRecordIsABackReference) {
    StreamTestPair pair;
    StreamTestPoint* p = new StreamTestPoint(1, 2);
    pair.first = pair.second = p;
    pair.inner = StreamTestPoint(7, 0);
    EXPECT_EQ(text_of([&](QOROStream& o) { o << &pair; }),
              "#StreamTestPair{\n#StreamTestPoint{\n1 2.000000 \n}\n@1 \n7 0.000000 \n}\n");
    for (bool binary : {false, true}) {
        auto back = round_trip<StreamTestPair>(binary, &pair);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->first, nullptr);
        // Equal pointers, not just equal values: the sharing itself has to survive the trip.
        EXPECT_EQ(back->first, back->second);
        EXPECT_TRUE(back->second_was_back_reference);
        EXPECT_EQ(static_cast<StreamTestPoint*>(back->first)->x, 1);
        EXPECT_EQ(back->inner.x, 7);
    }
    StreamTestPair distinct;
    distinct.first = new StreamTestPoint(1, 0);
    distinct.second = new StreamTestPoint(2, 0);
    auto back = round_trip<StreamTestPair>(true, &distinct);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->second_was_back_reference);
}

// The encoder refers back only within one outermost record. Two writes at the top level therefore
// give two full records, which read back as two separate objects with an owner each.
TEST(Persistence, SameObjectTwiceAtTopLevelIsTwoRecords) {
    StreamTestPoint p(4, 0);
    const std::string record = "#StreamTestPoint{\n4 0.000000 \n}\n";
    EXPECT_EQ(text_of([&](QOROStream& o) { o << &p << &p; }), record + record);
    Decoding<TypeDecTextSpaced> in(record + record);
    std::unique_ptr<QORObject> a(in.dec.read_object(StreamTestPoint::descriptor()));
    std::unique_ptr<QORObject> b(in.dec.read_object(StreamTestPoint::descriptor()));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a.get(), b.get());
}

TEST(Persistence, ObjectStoredInPlaceThenReferencedIsWrittenInFull) {
    StreamTestHolder h;
    h.inner = StreamTestPoint(5, 1);
    // The holder's destructor sees that ref is its own member and leaves it alone.
    h.ref = &h.inner;
    EXPECT_EQ(text_of([&](QOROStream& o) { o << &h; }),
              "#StreamTestHolder{\n5 1.000000 #StreamTestPoint{\n5 1.000000 \n}\n\n}\n");
    for (bool binary : {false, true}) {
        auto back = round_trip<StreamTestHolder>(binary, &h);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->ref, nullptr);
        // Storing an object in place does not make its address known for back references, so the
        // encoder writes ref as a full record. The sharing is lost, and the copy that is read
        // belongs to ref.
        EXPECT_NE(back->ref, &back->inner);
        EXPECT_EQ(back->ref->x, 5);
    }
}

TEST(Persistence, BinaryClassNameGoesWithTheFirstRecordOnly) {
    StreamTestPoint a(1, 0), b(2, 0);
    // The third record repeats the first object at the top level, so it is written in full again,
    // with the class index but without the name.
    std::string bytes = binary_of([&](QOROStream& o) { o << &a << &b << &a; });
    EXPECT_EQ(occurrences(bytes, "StreamTestPoint"), 1);
    EXPECT_EQ(occurrences(text_of([&](QOROStream& o) { o << &a << &b; }), "StreamTestPoint"), 2);
    // One decoder has to read all three records, because it remembers from the first which class
    // the index means.
    Decoding<TypeDecBinary> in(bytes, class_count());
    for (int expected : {1, 2, 1}) {
        std::unique_ptr<QORObject> ob(in.dec.read_object(StreamTestPoint::descriptor()));
        auto* p = dynamic_cast<StreamTestPoint*>(ob.get());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->x, expected);
    }
    EXPECT_EQ(in.dec.error(), 0);
}

// The needed version is a running maximum: 0 before anything is written, 90 after a point, 104
// after a shape. Noting 120 raises it, and noting 100 afterwards changes nothing.
TEST(Persistence, EncoderNotesTheHighestClassVersion) {
    StreamTestPoint p;
    StreamTestShape s;
    StringSink sink;
    TypeEncTextSpaced enc(&sink);
    EXPECT_EQ(enc.needed_version(), 0);
    enc << &p;
    EXPECT_EQ(enc.needed_version(), 90);
    enc << &s;
    EXPECT_EQ(enc.needed_version(), 104);
    enc.note_version(120);
    EXPECT_EQ(enc.needed_version(), 120);
    enc.note_version(100);
    EXPECT_EQ(enc.needed_version(), 120);
}

// The class in the record must be the requested one or derived from it, and a null request accepts
// any registered class. A point offered where a shape is wanted gives null, error 9998 and the
// same message from both codecs.
TEST(Persistence, RequestedClassDecidesWhatIsAccepted) {
    StreamTestShape shape;
    StreamTestPoint point;
    for (bool binary : {false, true}) {
        // A derived class and any class under QORObject are accepted.
        EXPECT_NE(read_either(binary, write_either(binary, &shape), StreamTestPoint::descriptor()).object, nullptr);
        EXPECT_NE(read_either(binary, write_either(binary, &point), QORObject::descriptor()).object, nullptr);
        EXPECT_NE(read_either(binary, write_either(binary, &point), nullptr).object, nullptr);
        // A base class is not.
        testing::internal::CaptureStderr();
        ReadBack r = read_either(binary, write_either(binary, &point), StreamTestShape::descriptor());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  task() + ": File contains class, StreamTestPoint, that is not a sub-class of requested class, "
                           "StreamTestShape\n");
        EXPECT_EQ(r.object, nullptr);
        EXPECT_EQ(r.error, 9998);
    }
}

// Both codecs report 10004 for a name that is not registered, but each words its message in its
// own way.
TEST(Persistence, UnknownClass) {
    testing::internal::CaptureStderr();
    ReadBack text = read_text("#NoSuchStreamClass{\n\n}\n", QORObject::descriptor());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error : File contains unrecognised class : NoSuchStreamClass\n");
    EXPECT_EQ(text.object, nullptr);
    EXPECT_EQ(text.error, 10004);

    testing::internal::CaptureStderr();
    // Index 0 is just the number this stream gives the class; the name after it decides which
    // class is meant.
    ReadBack binary = read_binary("#" + binary_int(0) + binary_string("NoSuchStreamClass") + "}", QORObject::descriptor());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), task() + ": File contains unrecognised class, NoSuchStreamClass\n");
    EXPECT_EQ(binary.object, nullptr);
    EXPECT_EQ(binary.error, 10004);
}

// Retired names are mapped to present classes before the class check, so asking for SLPrefs
// accepts a record named "InkPaintPrefs". The object then reports its present name.
TEST(Persistence, OldClassNamesResolve) {
    ReadBack prefs = read_text("#InkPaintPrefs{\n\n}\n", QORObject::descriptor());
    ASSERT_NE(prefs.object, nullptr);
    EXPECT_STREQ(prefs.object->class_name(), "SLPrefs");

    ReadBack bin = read_binary("#" + binary_int(0) + binary_string("InkPaintPrefs") + "}", SLPrefs::descriptor());
    ASSERT_NE(bin.object, nullptr);
    EXPECT_STREQ(bin.object->class_name(), "SLPrefs");

    ReadBack s = read_text("#String{\n3 abc\n}\n", QORString::descriptor());
    ASSERT_NE(s.object, nullptr);
    EXPECT_STREQ(s.object->class_name(), "QORString");
    EXPECT_STREQ(static_cast<QORString*>(s.object.get())->c_str(), "abc");
}

TEST(Persistence, BinaryStreamMayEndWithoutTheLastBrace) {
    StreamTestPoint p(9, 0.25);
    std::string bytes = binary_of([&](QOROStream& o) { o << &p; });
    // Takes off the closing brace alone. The members are complete by then, so the point is
    // returned with error 0, unlike a record cut inside its members.
    bytes.pop_back();
    ReadBack r = read_binary(bytes, StreamTestPoint::descriptor());
    ASSERT_NE(r.object, nullptr);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(static_cast<StreamTestPoint*>(r.object.get())->x, 9);
}

// Records of a class the stream has named and accepted are taken whole from
// the source's memory; from blocks too small to hold a record's opening they
// are read the general way. Both must give the same objects and refusals, for
// class indexes of one, two and three bytes.
TEST(Persistence, BinaryRecordsReadAlikeFromMemoryAndFromSmallBlocks) {
    // The bytes of the member y, which is the same in each record built below.
    const std::string half = encoded<TypeEncBinary>([](QOROStream& o) { o << 0.5; });
    struct Step {
        // Numbers chosen by the test and not the registered ones; the record that first uses an
        // index binds it to a class for the rest of the stream.
        int index;
        const char* named;  // the class name the record carries, if any
        ClassDescriptor* requested;
        const char* read_as;  // the class of the object read, or null
        int error;
    };
    // The order matters, since a step without a name relies on an earlier step that gave one. The
    // refusal comes last because each step before it expects the decoder's error to be still 0.
    // Indexes 3 and 5000 both stand for the same class, which is allowed.
    const Step steps[] = {
        {3, "StreamTestShape", StreamTestPoint::descriptor(), "StreamTestShape", 0},
        {3, nullptr, StreamTestShape::descriptor(), "StreamTestShape", 0},
        {3, nullptr, StreamTestPoint::descriptor(), "StreamTestShape", 0},
        {3, nullptr, QORObject::descriptor(), "StreamTestShape", 0},
        {300, "StreamTestPoint", StreamTestPoint::descriptor(), "StreamTestPoint", 0},
        {300, nullptr, nullptr, "StreamTestPoint", 0},
        {300, nullptr, QORObject::descriptor(), "StreamTestPoint", 0},
        {5000, "StreamTestShape", StreamTestShape::descriptor(), "StreamTestShape", 0},
        {5000, nullptr, StreamTestPoint::descriptor(), "StreamTestShape", 0},
        {3, nullptr, StreamTestShape::descriptor(), "StreamTestShape", 0},
        // A base class where its derived class is asked for, after both were accepted.
        {300, nullptr, StreamTestShape::descriptor(), nullptr, 9998},
    };
    std::string bytes;
    int x = 0;
    for (const Step& step : steps) {
        bytes += "#" + binary_int(step.index);
        if (step.named != nullptr) bytes += binary_string(step.named);
        // Each record carries its own x, so a read that starts at the wrong place shows up. Record
        // 4, for example, holds -3649996.
        bytes += binary_int(-3650000 + x++) + half + "}";
    }
    // 0 stands for a block of 65536 bytes, which takes the whole stream at once; the other values
    // are block sizes in bytes, so even a record's opening is split.
    for (int block : {0, 1, 2, 3, 4, 7}) {
        ChainWriter sink(block == 0 ? 1 << 16 : block, block == 0 ? 1 << 16 : block);
        sink.write(bytes.data(), static_cast<int>(bytes.size()));
        sink.close();
        ChainReader reader(sink.first_block(), false);
        // Uses the decoder's own upper limit and not the number of registered classes, because the
        // steps go up to index 5000.
        TypeDecBinary in(&reader, TypeDecBinary::kMaxClassCount);
        in.set_version(kStreamVersion);
        int n = 0;
        for (const Step& step : steps) {
            testing::internal::CaptureStderr();
            std::unique_ptr<QORObject> ob(in.read_object(step.requested));
            const std::string said = testing::internal::GetCapturedStderr();
            const std::string at = "record " + std::to_string(n) + ", blocks of " + std::to_string(block);
            EXPECT_EQ(in.error(), step.error) << at;
            // A message has to appear exactly when a step is refused.
            EXPECT_EQ(said.empty(), step.error == 0) << at << ": " << said;
            if (step.read_as == nullptr) {
                EXPECT_EQ(ob, nullptr) << at;
            } else {
                ASSERT_NE(ob, nullptr) << at;
                EXPECT_STREQ(ob->class_name(), step.read_as) << at;
                auto* p = dynamic_cast<StreamTestPoint*>(ob.get());
                ASSERT_NE(p, nullptr) << at;
                EXPECT_EQ(p->x, -3650000 + n) << at;
                EXPECT_EQ(p->y, 0.5) << at;
            }
            ++n;
        }
    }
}

// The text decoder reads a number beyond its table as null without an error, while the binary
// decoder in the next test refuses it. Other negative numbers are refused with 9998, and something
// that is not a number gives 9999.
TEST(Persistence, TextBackReferences) {
    struct Case {
        const char* text;
        int error;
    } cases[] = {
        {"@-1 \n", 0},           // null
        {"@0 \n", 0},            // nothing read yet: null
        {"@2147483647 \n", 0},   // n + 1 must not wrap round
        {"@-5 \n", 9998},        // no stream writes this
        {"@x \n", 9999},
    };
    for (const Case& c : cases) {
        ReadBack r = read_text(c.text, QORObject::descriptor());
        EXPECT_EQ(r.object, nullptr) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
    }
}

// The record stands alone, so the table is empty and even 0 is out of range. -1 is refused too, as
// null has its own mark in binary.
TEST(Persistence, BinaryBackReferencesOutOfRange) {
    for (int n : {-1, -5, 0, 3, INT_MAX, INT_MIN}) {
        testing::internal::CaptureStderr();
        ReadBack r = read_binary("@" + binary_int(n), QORObject::descriptor());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "\\qorlib\\typecodec\\src\\TypeDecBinary(529): " + task() + "Loading pointer to an unknown object\n")
            << n;
        EXPECT_EQ(r.object, nullptr) << n;
        EXPECT_EQ(r.error, 9998) << n;
    }
}

// The class check covers back references as well. Without it the holder's constructor would cast a
// holder to a point.
TEST(Persistence, BackReferenceToAnObjectOfAnotherClassIsRefused) {
    // The holder's reference must be a point; "@0" names the holder itself.
    for (bool binary : {false, true}) {
        std::string bytes;
        if (binary) {
            StreamTestHolder h;
            // ref is null here, so the bytes end in "*}" and the reference can be swapped for
            // another by cutting two bytes.
            bytes = binary_of([&](QOROStream& o) { o << &h; });
            // Replace the null reference '*' before the closing '}' by "@0".
            ASSERT_EQ(bytes.substr(bytes.size() - 2), "*}");
            bytes = bytes.substr(0, bytes.size() - 2) + "@" + binary_int(0) + "}";
        } else {
            bytes = "#StreamTestHolder{\n5 1.000000 @0 \n\n}\n";
        }
        testing::internal::CaptureStderr();
        ReadBack r = read_either(binary, bytes, QORObject::descriptor());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("StreamTestHolder, that is not a sub-class of requested class, StreamTestPoint"),
                  std::string::npos)
            << err;
        // The outer request accepts any class, yet the refusal inside the holder fails the whole
        // read and the half-built holder is not returned.
        EXPECT_EQ(r.object, nullptr);
        EXPECT_EQ(r.error, 9998);
    }
}

TEST(Persistence, BackReferenceToADroppedObjectReachesNothing) {
    StreamTestCounted counted;
    StreamTestDropper d;
    d.first = &counted;
    for (bool binary : {false, true}) {
        // Already includes the instance declared above, so the last check looks for a return to
        // this value.
        const int live = StreamTestCounted::live;
        testing::internal::CaptureStderr();
        // The record holds the counted object in full and then "@1". The reader deletes the object
        // before it meets the reference, which therefore must not give out the old address.
        ReadBack r = read_either(binary, write_either(binary, &d), QORObject::descriptor());
        testing::internal::GetCapturedStderr();
        // The text codec reads the reference as null; the binary one also fails the read.
        if (auto* back = dynamic_cast<StreamTestDropper*>(r.object.get())) {
            EXPECT_EQ(back->second, nullptr);
        }
        EXPECT_EQ(r.error, binary ? 9998 : 0);
        // The result has to go before the count is compared, so that nothing it owns is still
        // alive.
        r.object.reset();
        EXPECT_EQ(StreamTestCounted::live, live);
    }
}

// Input that breaks a rule of the format gives 9998, and data that ends too early gives -1.
// Neither returns an object.
TEST(Persistence, MalformedRecords) {
    const std::string long_name(300, 'N');
    StreamTestPoint p(1, 1);
    std::string point = binary_of([&](QOROStream& o) { o << &p; });
    struct Case {
        const char* what;
        bool binary;
        std::string bytes;
        int error;
    } cases[] = {
        {"class index beyond the count", true, "#" + binary_int(class_count()) + binary_string("QORString"), 9998},
        {"negative class index", true, "#" + binary_int(-1) + binary_string("QORString"), 9998},
        {"class name of 300 characters", true, "#" + binary_int(0) + binary_string(long_name), 9998},
        {"text class name of 300 characters", false, "#" + long_name + "{\n\n}\n", 9998},
        {"unknown delimiter", true, "x", 9998},
        {"text unknown delimiter", false, "x rest\n", 9998},
        {"record cut in its members", true, point.substr(0, point.size() - 4), -1},
        {"text record cut in its members", false, "#StreamTestPoint{\n1 ", -1},
        {"empty", true, "", -1},
        {"text empty", false, "", -1},
    };
    for (const Case& c : cases) {
        // Both outputs are captured just to keep the test log quiet, and their text is not
        // checked. Each capture has to be closed before the next round can open one.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        ReadBack r = read_either(c.binary, c.bytes, QORObject::descriptor());
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.object, nullptr) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
    }
}

TEST(Persistence, PartlyReadGraphIsFreedOnError) {
    // A pair whose second member is cut off: the pair and its first point are
    // deleted (the leak checker sees it), and nothing partial comes back.
    StreamTestPair pair;
    pair.first = new StreamTestPoint(1, 1);
    pair.second = new StreamTestPoint(2, 2);
    for (bool binary : {false, true}) {
        std::string bytes = write_either(binary, &pair);
        // The cut falls in the second point. In the text form the record has 95 bytes, so 95 / 2 +
        // 3 = 50 are kept: 17 for the pair's opening, 32 for the whole first point and one byte of
        // the second.
        ReadBack r = read_either(binary, bytes.substr(0, bytes.size() / 2 + 3), StreamTestPair::descriptor());
        EXPECT_EQ(r.object, nullptr);
        EXPECT_NE(r.error, 0);
    }
    // The data ends inside a back reference to the first point: the point is
    // freed once, with the pair that owns it.
    ReadBack r = read_text("#StreamTestPair{\n#StreamTestPoint{\n1 2.000000 \n}\n@1 ", StreamTestPair::descriptor());
    EXPECT_EQ(r.object, nullptr);
    EXPECT_EQ(r.error, -1);
}

TEST(Persistence, FailedReadLeavesNothingBehind) {
    // The objects of a list that does not own them belong to the list's holder;
    // when the read fails, the holder never gets them, so the reader frees them.
    QORLinkedList shared(false);
    // These live on the stack, which works because the list is created as one that does not own
    // its objects.
    StreamTestCounted a, b;
    shared.append(&a);
    shared.append(&b);
    // The class has no members of its own, so the body is an empty line.
    const std::string counted = "#StreamTestCounted{\n\n}\n";
    const std::string binary = write_either(true, &shared);
    const std::string text = write_either(false, &shared);
    struct Case {
        const char* what;
        bool binary;
        // Selects the layout of the list. In the version 161 cases a list starts with its owning
        // flag and its object count, so "0 1" means not owning, one object. In the version 50
        // cases it starts with link records instead.
        int version;
        std::string bytes;
    } cases[] = {
        {"binary list cut in its second object", true, 161, binary.substr(0, binary.size() - 3)},
        {"text list cut in its second object", false, 161, text.substr(0, text.size() - 6)},
        {"text list without its closing brace", false, 161, "#QORLinkedList{\n0 1 " + counted + "\n"},
        {"list held by a list that does not own it", false, 161,
         "#QORLinkedList{\n0 2 #QORLinkedList{\n0 1 " + counted + "\n}\n"},
        {"a link stored as an object of a list", false, 161,
         "#QORLinkedList{\n0 1 #QORLinkOb{\n@-1 \n@-1 \n" + counted + "\n}\n}\n"},
        {"links of the older form, cut before the tail", false, 50,
         "#QORLinkedList{\n#QORLinkOb{\n@-1 \n@-1 \n" + counted + "\n}\n"},
        {"a link whose next link is cut", false, 50,
         "#QORLinkedList{\n#QORLinkOb{\n#QORLinkOb{\n@-1 \n@1 \n" + counted + "\n}\n@-1 \n" + counted},
    };
    // a and b are alive already and are part of this number.
    const int before = StreamTestCounted::live;
    for (const Case& c : cases) {
        std::unique_ptr<QORObject> object;
        int error = 0;
        // The decoders are set up here and not through read_either() because the stream version
        // differs from case to case.
        if (c.binary) {
            Decoding<TypeDecBinary> in(c.bytes, class_count());
            in.dec.set_version(c.version);
            object.reset(in.dec.read_object(QORObject::descriptor()));
            error = in.dec.error();
        } else {
            Decoding<TypeDecTextSpaced> in(c.bytes);
            in.dec.set_version(c.version);
            object.reset(in.dec.read_object(QORObject::descriptor()));
            error = in.dec.error();
        }
        EXPECT_EQ(object, nullptr) << c.what;
        EXPECT_NE(error, 0) << c.what;
        // Nothing was returned, so an instance still counted here would be one that the reader had
        // created and not freed.
        EXPECT_EQ(StreamTestCounted::live, before) << c.what;
    }
}

TEST(Persistence, NestingIsBounded) {
    // A chain of 1000 pairs reads back; a hostile 3000-deep nesting is refused
    // before it can exhaust the stack.
    StreamTestPair top;
    // Each new pair hangs from the first field of the one before, so top owns the whole chain and
    // frees it when it is destroyed.
    StreamTestPair* at = &top;
    for (int i = 0; i < 1000; ++i) {
        auto* next = new StreamTestPair();
        at->first = next;
        at = next;
    }
    for (bool binary : {false, true}) {
        auto back = round_trip<StreamTestPair>(binary, &top);
        ASSERT_NE(back, nullptr);
        int depth = 0;
        // Counts the links below the outermost pair, which gives 1000 for 1001 nested records and
        // stays under the limit of 2000.
        for (auto* p = back.get(); p->first != nullptr; p = static_cast<StreamTestPair*>(p->first)) ++depth;
        EXPECT_EQ(depth, 1000);
    }
    std::string deep;
    // Openings without any body or closing brace. Error 9998 shows that the depth limit stopped
    // the read, as simply running out of data would give -1.
    for (int i = 0; i < 3000; ++i) deep += "#StreamTestPair{\n";
    testing::internal::CaptureStderr();
    ReadBack r = read_text(deep, QORObject::descriptor());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), task() + ": File nests objects more than 2000 deep\n");
    EXPECT_EQ(r.object, nullptr);
    EXPECT_EQ(r.error, 9998);
}

TEST(Persistence, ObjectReadInPlaceAtTopLevelKeepsTheTable) {
    // Registered outside any read_object call, the object stays in the table.
    Decoding<TypeDecTextSpaced> in("3 0.000000 @0 \n");
    // The members are read straight from the stream, with no class header before them. The reading
    // constructor still enters the object in the table, as number 0, which is what "@0" then
    // refers to.
    StreamTestPoint inplace(in.dec);
    EXPECT_EQ(in.dec.registered_count(), 1);
    std::unique_ptr<QORObject> ref(in.dec.read_object(StreamTestPoint::descriptor()));
    EXPECT_EQ(ref.get(), &inplace);
    // The pointer leads to the object on the stack, so the smart pointer must give it up before it
    // goes out of scope.
    ref.release();
}

// ---- round trips of the foundation's classes, both codecs ----

TEST(Persistence, StringRoundTrips) {
    QORString null_string;
    QORString empty("");
    QORString spaced(" a b\n\t\xE9 ");
    EXPECT_EQ(text_of([&](QOROStream& o) { o << &null_string; }), "#QORString{\n-1 \n}\n");
    EXPECT_EQ(text_of([&](QOROStream& o) { o << &empty; }), "#QORString{\n0 \n}\n");
    for (bool binary : {false, true}) {
        auto n = round_trip<QORString>(binary, &null_string);
        ASSERT_NE(n, nullptr);
        EXPECT_TRUE(n->is_null());
        auto e = round_trip<QORString>(binary, &empty);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->is_null());
        EXPECT_EQ(e->length(), 0);
        auto s = round_trip<QORString>(binary, &spaced);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->c_str(), spaced.c_str());
    }
}

TEST(Persistence, StringContainersRoundTrip) {
    QORStringList list;
    list.add("one");
    // An empty entry must keep its place, so the count stays 3 and the next string is not moved
    // up.
    list.add("");
    list.add("three words here");
    QORStringPair pair("left side", "right");
    QORStringSet set;
    set.add("a");
    set.add("b c");
    for (bool binary : {false, true}) {
        auto l = round_trip<QORStringList>(binary, &list);
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(l->count(), 3);
        EXPECT_EQ(l->nth(0), "one");
        EXPECT_EQ(l->nth(1), "");
        EXPECT_EQ(l->nth(2), "three words here");
        auto p = round_trip<QORStringPair>(binary, &pair);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->first(), "left side");
        EXPECT_EQ(p->second(), "right");
        auto s = round_trip<QORStringSet>(binary, &set);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->contains("a"));
        EXPECT_TRUE(s->contains("b c"));
        // Shows that "b c" came back as one member and was not split at the blank.
        EXPECT_FALSE(s->contains("b"));
    }
}

TEST(Persistence, LinkedListRoundTrip) {
    // An owning list frees the objects appended to it, so they are created with new. The owning
    // flag is stored with the list and checked below.
    QORLinkedList list(true);
    auto* shared = new StreamTestPoint(1, 0.5);
    list.append(shared);
    // A null entry counts as an element and keeps its position.
    list.append(nullptr);
    list.append(new StreamTestShape());
    for (bool binary : {false, true}) {
        auto back = round_trip<QORLinkedList>(binary, &list);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->owns());
        ASSERT_EQ(back->count(), 3);
        auto* p = dynamic_cast<StreamTestPoint*>(back->nth(0));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->y, 0.5);
        EXPECT_EQ(back->nth(1), nullptr);
        // Each object carries its own class, so the derived one does not come back as a plain
        // point.
        EXPECT_STREQ(back->nth(2)->class_name(), "StreamTestShape");
    }
}

TEST(Persistence, ArraysAndDictionariesRoundTrip) {
    intDArray ints;
    // The two extremes check that the full range of int passes through both codecs.
    for (int v : {5, -7, INT_MAX, INT_MIN}) ints.append(v);
    QORStringDArray strings;
    strings.append("x");
    strings.append(QORString());
    QORStringintDict dict;
    dict.set("alpha", 1);
    dict.set("beta gamma", -2);
    QORStringQORStringDict names;
    names.set("key", "value with spaces");
    for (bool binary : {false, true}) {
        auto i = round_trip<intDArray>(binary, &ints);
        ASSERT_NE(i, nullptr);
        ASSERT_EQ(i->size, 4);
        EXPECT_EQ((*i)[2], INT_MAX);
        EXPECT_EQ((*i)[3], INT_MIN);
        auto s = round_trip<QORStringDArray>(binary, &strings);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->size, 2);
        EXPECT_EQ((*s)[0], "x");
        auto d = round_trip<QORStringintDict>(binary, &dict);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->count(), 2);
        // find() gives null for a missing key, so the entry is asserted before its value is read.
        ASSERT_NE(d->find("beta gamma"), nullptr);
        EXPECT_EQ(d->find("beta gamma")->value, -2);
        auto n = round_trip<QORStringQORStringDict>(binary, &names);
        ASSERT_NE(n, nullptr);
        ASSERT_NE(n->find("key"), nullptr);
        EXPECT_EQ(n->find("key")->value, "value with spaces");
    }
}

// The fields get different values, so that two of them stored or read in the wrong order would
// show.
TEST(Persistence, StreamErrManagerRoundTrip) {
    QORStreamErrManager m;
    m.set_error(1234);
    m.set_code2(7);
    m.set_flag1(true);
    m.set_names("a file");
    for (bool binary : {false, true}) {
        auto back = round_trip<QORStreamErrManager>(binary, &m);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->error(), 1234);
        EXPECT_EQ(back->code2(), 7);
        EXPECT_TRUE(back->flag1());
        EXPECT_EQ(*back->name2(), "a file");
    }
}

TEST(Persistence, ClassDescriptorAndTokenRoundTrip) {
    // Built by hand with no class behind it; it serves purely as an object to be stored.
    ClassDescriptor d("StreamTestStored", "QORObject", nullptr, 120, nullptr);
    for (bool binary : {false, true}) {
        auto back = round_trip<ClassDescriptor>(binary, &d);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->name(), "StreamTestStored");
        EXPECT_EQ(back->base_name(), "QORObject");
        EXPECT_EQ(back->version(), 120);
        // The index is not carried over: a descriptor read from a stream comes back with -1.
        EXPECT_EQ(back->index(), -1);
    }
    // Streams older than 104 carry no descriptor version.
    Decoding<TypeDecTextSpaced> old(text_of([&](QOROStream& o) { o << &d; }));
    // The text was written with version 120 in it, but at stream version 103 the reader does not
    // look for one. It reports 0, prints a message and still returns the descriptor.
    old.dec.set_version(103);
    testing::internal::CaptureStderr();
    std::unique_ptr<QORObject> ob(old.dec.read_object(ClassDescriptor::descriptor()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\\qorlib\\system\\src\\ClassDescriptor(79): Old ClassDescriptor: StreamTestStored, DLL needs updating.\n");
    ASSERT_NE(ob, nullptr);
    EXPECT_EQ(static_cast<ClassDescriptor*>(ob.get())->version(), 0);

    QORResourceToken token(new QORString("held"));
    token.set_discard(true);
    for (bool binary : {false, true}) {
        auto back = round_trip<QORResourceToken>(binary, &token);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->discard());
        // The held object is stored as a record of its own class, so it comes back as a string and
        // the cast succeeds.
        auto* held = dynamic_cast<QORString*>(back->resource());
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(*held, "held");
    }
}

}  // namespace
