#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QORClass.h"
#include "StreamRefs.h"
#include "TypeDecoder.h"
#include "support/SourceRead.h"
#include "support/StreamRoundTrip.h"

// A value record of two ints, which a copying reader may take whole.
class IntPairRecord : public QORObject {
    QOR_DECLARE_CLASS(IntPairRecord)
public:
    explicit IntPairRecord(int x = 0, int y = 0) : a(x), b(y) {}
    explicit IntPairRecord(QORIStream& in) : QORObject(in) { in >> a >> b; }
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out << a << b;
    }
    int a, b;
};
QOR_DEFINE_CLASS(IntPairRecord, "QORObject", -1)

// The same layout under another class: never to be taken for a pair.
class OtherPairRecord : public IntPairRecord {
    QOR_DECLARE_CLASS(OtherPairRecord)
public:
    using IntPairRecord::IntPairRecord;
    explicit OtherPairRecord(QORIStream& in) : IntPairRecord(in) {}
};
QOR_DEFINE_CLASS(OtherPairRecord, "QORObject", -1)

// Copies pairs as it reads them, whole where the stream can take them.
// Stored: flags (1 extra object, 2 child, 4 a new object after the pairs and a
// reference back to it), the extra object, the child holder, the pair count,
// the pairs, the new object and the reference.
class PairHolder : public QORObject {
    QOR_DECLARE_CLASS(PairHolder)
public:
    explicit PairHolder(QORIStream& in) : QORObject(in) {
        int flags = 0, n = 0;
        in >> flags;
        if ((flags & 1) != 0) extra.reset(read_owned<QORObject>(in));
        if ((flags & 2) != 0 && in.error() == 0) child.reset(read_owned<PairHolder>(in));
        in >> n;
        for (int i = 0; i < n && in.error() == 0; ++i) {
            int v[2];
            if (in.read_int_record(IntPairRecord::descriptor(), 1, v, 2)) {
                ++whole;
            } else {
                std::unique_ptr<QORObject> keep;
                const IntPairRecord* p = read_value<IntPairRecord>(in, keep);
                if (p == nullptr) {
                    in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
                    break;
                }
                v[0] = p->a;
                v[1] = p->b;
            }
            pairs.push_back(v[0]);
            pairs.push_back(v[1]);
        }
        if ((flags & 4) != 0 && in.error() == 0) {
            after.reset(read_owned<QORObject>(in));
            again = read_borrowed<QORObject>(in);
        }
    }
    // The pairs and whether the reference after them found its object, down
    // the chain of children.
    std::string summary() const {
        std::string s;
        for (const PairHolder* h = this; h != nullptr; h = h->child.get()) {
            for (int v : h->pairs) s += std::to_string(v) + " ";
            if (h->after != nullptr) s += h->again == h->after.get() ? "[found] " : "[lost] ";
            s += "| ";
        }
        return s;
    }
    int whole_count() const { return whole + (child ? child->whole_count() : 0); }

    std::unique_ptr<PairHolder> child;
    std::unique_ptr<QORObject> extra;
    std::vector<int> pairs;
    std::unique_ptr<QORObject> after;
    QORObject* again = nullptr;
    int whole = 0;
};
QOR_DEFINE_CLASS(PairHolder, "QORObject", -1)

namespace {

using roundtrip::Record;

// A holder's body: the pairs after an extra object that names their class
// (the first record of a class carries its name and goes the general way),
// then a new object and a reference back to it.
std::function<void(QOROStream&)> holder_of(std::vector<const QORObject*> pairs, const QORObject* extra) {
    return [pairs, extra](QOROStream& o) {
        const IntPairRecord after(9, 9);
        o << (1 | 4) << extra << static_cast<int>(pairs.size());
        for (const QORObject* p : pairs) o << p;
        o << static_cast<const QORObject*>(&after) << static_cast<const QORObject*>(&after);
    };
}

// Records taken whole from memory read as they do a byte at a time, where the
// whole-record read cannot take them: the same values, table numbering (the
// reference after the pairs), errors, reports and bytes left.
TEST(IntRecords, TakenWholeReadAsTheGeneralWay) {
    const IntPairRecord named(1, 2), small(0, 15), two_bytes(16, 2047), long_ones(2048, 1 << 25),
        signs(-1, -8), limits(INT_MAX, INT_MIN);
    const OtherPairRecord other_extra(5, 6), other(7, 8);
    const Record short_one(IntPairRecord::descriptor(), [](QOROStream& o) { o << 3; });
    const Record with_real(IntPairRecord::descriptor(), [](QOROStream& o) { o << 3 << 0.5; });
    const Record long_long(IntPairRecord::descriptor(), [](QOROStream& o) { o << 3 << (1L << 40); });
    const Record one_too_many(IntPairRecord::descriptor(), [](QOROStream& o) { o << 3 << 4 << 5; });
    const Record escaped_end(IntPairRecord::descriptor(), [](QOROStream& o) {
        o << 3 << 4;
        o.put('\xFF');
        o.put('\xFF');
    });
    struct Case {
        const char* what;
        std::function<void(QOROStream&)> body;
        bool sound;
    } cases[] = {
        {"ints of every length and sign",
         holder_of({&named, &small, &two_bytes, &long_ones, &signs, &limits, &named}, &named), true},
        // Nothing refers to a record taken whole, as to one built in place.
        {"a pair referred to again", holder_of({&named, &small, &two_bytes, &small}, &named), false},
        {"a record of another class of the same layout", holder_of({&named, &other}, &other_extra), false},
        {"a record an int short", holder_of({&named, &short_one, &small}, &named), false},
        {"a record holding a real", holder_of({&named, &with_real, &small}, &named), false},
        {"an int beyond an int's range", holder_of({&named, &long_long, &small}, &named), false},
        {"a record an int too long", holder_of({&named, &one_too_many, &small}, &named), false},
        {"a record ended by escaped characters", holder_of({&named, &escaped_end, &small}, &named), false},
    };
    for (const Case& c : cases) {
        const Record stored(PairHolder::descriptor(), c.body);
        const std::string bytes = roundtrip::write_object(true, &stored);
        const SourceRead<PairHolder> whole = read_through<PairHolder>(bytes, 0);
        const SourceRead<PairHolder> general = read_through<PairHolder>(bytes, 1);
        EXPECT_EQ(whole.error, general.error) << c.what;
        EXPECT_EQ(whole.error == 0, c.sound) << c.what;
        EXPECT_EQ(whole.reported, general.reported) << c.what;
        EXPECT_EQ(whole.left, general.left) << c.what;
        ASSERT_EQ(whole.object != nullptr, general.object != nullptr) << c.what;
        if (whole.object == nullptr) continue;
        EXPECT_EQ(whole.object->summary(), general.object->summary()) << c.what;
        EXPECT_EQ(general.object->whole_count(), 0) << c.what;
        if (c.sound) {
            EXPECT_GT(whole.object->whole_count(), 0) << c.what;
        }
    }
}

// Records nested deeper than a stream allows are refused however they are read.
TEST(IntRecords, NestedTooDeepAreRefused) {
    const IntPairRecord named(1, 2), pair(3, 4), pair2(5, 6);
    for (int depth : {TypeDecoder::kMaxNesting - 1, TypeDecoder::kMaxNesting}) {
        // The innermost holder's pairs lie one deeper than it.
        std::vector<std::unique_ptr<Record>> chain;
        chain.push_back(std::make_unique<Record>(PairHolder::descriptor(), [&](QOROStream& o) {
            o << 0 << 2 << static_cast<const QORObject*>(&pair) << static_cast<const QORObject*>(&pair2);
        }));
        for (int i = 1; i < depth; ++i) {
            const QORObject* inner = chain.back().get();
            const bool outermost = i == depth - 1;
            chain.push_back(std::make_unique<Record>(PairHolder::descriptor(), [&named, inner, outermost](QOROStream& o) {
                // The outermost names the pair class.
                o << (outermost ? 1 | 2 : 2);
                if (outermost) o << static_cast<const QORObject*>(&named);
                o << inner << 0;
            }));
        }
        const std::string bytes = roundtrip::write_object(true, chain.back().get());
        const SourceRead<PairHolder> whole = read_through<PairHolder>(bytes, 0);
        const SourceRead<PairHolder> general = read_through<PairHolder>(bytes, 1);
        EXPECT_EQ(whole.error, general.error) << depth;
        EXPECT_EQ(whole.reported, general.reported) << depth;
        EXPECT_EQ(whole.error == 0, depth < TypeDecoder::kMaxNesting) << depth;
    }
}

}  // namespace
