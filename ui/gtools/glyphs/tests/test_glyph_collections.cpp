// The glyph lists, arrays and stacks: their stored forms, what a damaged or
// hostile stream does to their readers, array growth and their printing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "GlyphCanvas.h"
#include "GlyphCollections.h"
#include "GlyphFakes.h"
#include "GlyphOffset.h"
#include "PlainOStream.h"
#include "StreamRoundTrip.h"

namespace {

// A glyph of the class registry, told apart by its number.
class NumberedGlyph : public TestGlyph {
    QOR_DECLARE_CLASS(NumberedGlyph)
public:
    explicit NumberedGlyph(int n = 0) : number(n) {}
    // Reading mirrors storer: the glyph registers itself with the stream first, then reads the
    // number, the one field storer adds after the base part. A new field has to be added to both
    // in the same order.
    explicit NumberedGlyph(QORIStream& in) {
        in.register_object(this);
        in >> number;
    }
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out << number;
    }
    void print_on(QOROStream& out) const override {
        qor_write_plain(out, "glyph ");
        out << number;
    }
    int number;
};

}  // namespace

// The macro stands at file scope, so the unnamed namespace is closed before it and opened again
// after it.
QOR_DEFINE_CLASS(NumberedGlyph, "QORObject", -1)

namespace {

// The error number that the array readers must leave when they refuse a stored capacity or size.
constexpr int kBadRecord = 9998;

// What print_on writes on a plain text stream, as a person would read it.
std::string printed(const QORObject& ob) {
    char* buffer = nullptr;
    std::size_t size = 0;
    // open_memstream allocates the buffer itself and keeps buffer and size up to date only at a
    // flush or a close, so neither may be read before then.
    std::FILE* f = open_memstream(&buffer, &size);
    {
        // The inner scope destroys the stream object before its FILE is closed below.
        PlainOStream out("test", f);
        ob.print_on(out);
        out.flush();
    }
    std::fclose(f);
    // The length is passed explicitly, so the text is taken whole even if it holds a zero byte.
    // The buffer belongs to the caller after fclose and is freed once copied.
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// Turns a list into its glyph numbers, with -1 for a null entry, so that a list read back can be
// compared by value with one whose glyphs live at other addresses. The unchecked cast requires
// that the non-null entries are NumberedGlyphs.
std::vector<int> numbers(const GlyphPtrEDList& list) {
    std::vector<int> out;
    for (Glyph* g : list) out.push_back(g ? static_cast<NumberedGlyph*>(g)->number : -1);
    return out;
}

// Deletes the glyphs a reader created for the list; null entries are harmless to delete. The list
// still holds the old pointers afterwards, so its elements must not be followed again.
void delete_glyphs(const GlyphPtrEDList& list) {
    for (Glyph* g : list) delete g;
}

// A stored record of class d whose body the test writes.
template <class T>
roundtrip::ReadBack<T> read_body(const std::function<void(QOROStream&)>& body) {
    // The record is written under the descriptor of T, so reading it back runs the reader of T on
    // the bytes the test chose instead of on what the storer of T would write.
    roundtrip::Record record(T::descriptor(), body);
    return roundtrip::read_object<T>(roundtrip::write_object(true, &record));
}

TEST(GlyphCollections, EveryInstanceIsRegisteredAtVersion75) {
    for (const char* name :
         {"GlyphPtrEDList", "GlyphOffsetPtrEDList", "GlyphInstancePtrEDList", "GlyphClipBoardObjectPtrEDList",
          "GlyphClipBoardProviderPtrEDList", "GlyphPtrEDListRWItPtrDArray", "GlyphPtrDArray",
          "GlyphToolkitPtrDArray", "GlyphOffsetPtrDArray", "Matrix44DArray", "GlyphPtrEDListRWItPtrStack",
          "GlyphPtrStack"}) {
        ClassDescriptor* d = ClassManager::instance()->inq_descriptor(QORString(name));
        // The checks below go through d, so a name that is not registered has to end the test
        // here.
        ASSERT_NE(d, nullptr) << name;
        EXPECT_EQ(d->base_name(), QORString("QORObject")) << name;
        EXPECT_EQ(d->version(), 75) << name;
        EXPECT_NE(d->read_fn(), nullptr) << name;
    }
}

TEST(GlyphCollections, ListKeepsItsOrderAndNullsAndIsStoredLastToFirst) {
    GlyphPtrEDList list;
    NumberedGlyph a(1), b(2), c(3);
    list.push_back(&a);
    list.push_back(nullptr);
    list.push_back(&b);
    list.push_back(&c);
    // The null sits between two glyphs to show that it keeps its place and is not dropped.
    auto back = roundtrip::round_trip<GlyphPtrEDList>(true, &list);
    ASSERT_EQ(back.error, 0);
    ASSERT_TRUE(back.object);
    EXPECT_EQ(numbers(*back.object), (std::vector<int>{1, -1, 2, 3}));
    delete_glyphs(*back.object);

    // Stored last to first: the first element read goes last.
    auto stored = read_body<GlyphPtrEDList>([&](QOROStream& out) {
        // The count comes first, then for each glyph a 1 followed by the object. Here b is written
        // before a, and the list must come back as 1, 2.
        out << 2;
        out << 1;
        out << static_cast<const QORObject*>(&b);
        out << 1;
        out << static_cast<const QORObject*>(&a);
    });
    ASSERT_EQ(stored.error, 0);
    EXPECT_EQ(numbers(*stored.object), (std::vector<int>{1, 2}));
    delete_glyphs(*stored.object);
}

TEST(GlyphCollections, DamagedListStreamsAreStreamErrors) {
    NumberedGlyph a(1);
    // A Vector2 can be stored as a QORObject but is not a Glyph, so it reaches the list reader as
    // a well-formed object of the wrong class.
    Vector2 not_a_glyph(1, 2);
    struct Case {
        const char* what;
        std::function<void(QOROStream&)> body;
    };
    const Case cases[] = {
        {"negative count", [](QOROStream& out) { out << -1; }},
        {"count far beyond the stream", [](QOROStream& out) { out << (1 << 30); }},
        {"count beyond the elements", [&](QOROStream& out) {
             // Promises three elements but delivers one, so the reader has already taken in a
             // glyph when the stream runs out.
             out << 3;
             out << 1;
             out << static_cast<const QORObject*>(&a);
         }},
        {"element of another class", [&](QOROStream& out) {
             out << 1;
             out << 1;
             out << static_cast<const QORObject*>(&not_a_glyph);
         }},
    };
    for (const Case& c : cases) {
        auto back = read_body<GlyphPtrEDList>(c.body);
        // Only some error is demanded, not a particular number, because the cases fail at
        // different points of the reading. A partly filled list must not be handed out.
        EXPECT_NE(back.error, 0) << c.what;
        EXPECT_FALSE(back.object) << c.what;
    }
}

TEST(GlyphCollections, ArraysGrowAndInsertAsStackBackingsNeed) {
    GlyphPtrDArray empty;
    NumberedGlyph v(7);
    empty.insert_at(5, &v);
    // Inserting past the end stretches the array to index + 1, so index 5 in an empty array gives
    // size 6.
    EXPECT_EQ(empty.size, 6);
    EXPECT_EQ(empty[5], &v);
    empty.insert_at(-1, &v);
    EXPECT_EQ(empty.size, 6) << "a negative index does nothing";

    NumberedGlyph a(1), b(2), c(3);
    GlyphPtrDArray three;
    for (Glyph* g : {&a, &b, &c}) three.append(g);
    // An insertion inside the array shifts the later elements up: a, b, c becomes a, v, b, c.
    three.insert_at(1, &v);
    ASSERT_EQ(three.size, 4);
    EXPECT_EQ((std::vector<Glyph*>{three[0], three[1], three[2], three[3]}), (std::vector<Glyph*>{&a, &v, &b, &c}));

    struct Growth {
        int to, capacity;
    };
    // From capacity 4, size 5 doubles it to 8. Size 9 is more than the doubled 8, so the capacity
    // becomes exactly 9. Size -2 counts as 0 and leaves the capacity at 4.
    for (Growth g : {Growth{5, 8}, Growth{9, 9}, Growth{-2, 4}}) {
        Matrix44DArray m(4);
        EXPECT_EQ(m.allocated, 4);
        m.set_size(g.to);
        EXPECT_EQ(m.allocated, g.capacity) << g.to;
        EXPECT_EQ(m.size, g.to < 0 ? 0 : g.to);
    }
}

TEST(GlyphCollections, ArraysStreamTheirElementsOrOnlyTheirCounts) {
    NumberedGlyph a(4);
    // Constructed with 0 so that the appended elements start at index 0; a positive argument would
    // make that many null members first, as PrintedTexts shows.
    GlyphPtrDArray glyphs(0);
    glyphs.append(&a);
    glyphs.append(nullptr);
    auto g = roundtrip::round_trip<GlyphPtrDArray>(true, &glyphs);
    ASSERT_EQ(g.error, 0);
    ASSERT_EQ(g.object->size, 2);
    // The capacity is stored as well as the size, so it survives the round trip.
    EXPECT_EQ(g.object->allocated, glyphs.allocated);
    ASSERT_NE(g.object->elements[0], nullptr);
    EXPECT_EQ(static_cast<NumberedGlyph*>(g.object->elements[0])->number, 4);
    EXPECT_EQ(g.object->elements[1], nullptr);
    // The reader created this glyph and the test deletes it; the original a lives on the stack.
    delete g.object->elements[0];

    // Toolkits mean nothing in another process: as many nulls come back.
    GlyphToolkitPtrDArray toolkits(0);
    int fake_toolkits[3];
    // The addresses of the ints merely serve as three distinct non-null pointers, so that the
    // nulls read back cannot be mistaken for copies of the originals.
    for (int& t : fake_toolkits) toolkits.append(reinterpret_cast<GlyphToolkit*>(&t));
    auto t = roundtrip::round_trip<GlyphToolkitPtrDArray>(true, &toolkits);
    ASSERT_EQ(t.error, 0);
    EXPECT_EQ(t.object->allocated, toolkits.allocated);
    ASSERT_EQ(t.object->size, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t.object->elements[i], nullptr);

    Matrix44DArray matrices(0);
    Matrix44 m;
    m.set_translation(Vector2(3, -4));
    matrices.append(m);
    matrices.append(Matrix44());
    auto back = roundtrip::round_trip<Matrix44DArray>(true, &matrices);
    ASSERT_EQ(back.error, 0);
    ASSERT_EQ(back.object->size, 2);
    EXPECT_TRUE(Matrix44ValueTraits::equal(back.object->elements[0], m));
    EXPECT_TRUE(Matrix44ValueTraits::equal(back.object->elements[1], Matrix44()));
}

TEST(GlyphCollections, HostileArrayCountsAreStreamErrorsNotAllocations) {
    struct Case {
        const char* what;
        int capacity, size;
    };
    // The glyph limit is 1 << 20, or 1048576, and the second case is one above it. The third keeps
    // both numbers small and breaks only the rule that size may not exceed capacity.
    const Case cases[] = {
        {"absurd capacity", 1 << 30, 0},
        {"capacity above the glyph limit", (1 << 20) + 1, 0},
        {"size above the capacity", 2, 3},
        {"negative capacity", -1, 0},
        {"negative size", 4, -1},
    };
    for (const Case& c : cases) {
        // The stored form begins with the capacity and then the size. No elements follow, so the
        // counts themselves must be refused, which the exact error number confirms.
        const auto body = [&](QOROStream& out) {
            out << c.capacity;
            out << c.size;
        };
        EXPECT_EQ(read_body<GlyphToolkitPtrDArray>(body).error, kBadRecord) << c.what;
        EXPECT_EQ(read_body<GlyphPtrDArray>(body).error, kBadRecord) << c.what;
        EXPECT_EQ(read_body<Matrix44DArray>(body).error, kBadRecord) << c.what;
    }
    // Elements stored as nothing cost no bytes, so their counts stay small.
    const auto large = [](QOROStream& out) {
        // Addition binds tighter than the stream operator, so each line writes the single number
        // 65537, one above 1 << 16. That is far below the 1 << 20 limit used above, so it is the
        // smaller limit that refuses it.
        out << (1 << 16) + 1;
        out << (1 << 16) + 1;
    };
    EXPECT_EQ(read_body<GlyphToolkitPtrDArray>(large).error, kBadRecord);
    EXPECT_EQ(read_body<GlyphPtrEDListRWItPtrDArray>(large).error, kBadRecord);
    // The same capacity of 65537 is accepted here because these elements do take up bytes and the
    // size is 0.
    auto spare = read_body<GlyphPtrDArray>([](QOROStream& out) {
        out << (1 << 16) + 1;
        out << 0;
    });
    EXPECT_EQ(spare.error, 0) << "a stored array may keep spare capacity";
    // Counts that need elements the stream does not have.
    auto truncated = read_body<GlyphOffsetPtrDArray>([](QOROStream& out) {
        // A count of 1000 is within the limits, so the reading fails only when the elements run
        // out.
        out << 1000;
        out << 1000;
    });
    EXPECT_NE(truncated.error, 0);
    EXPECT_FALSE(truncated.object);
}

TEST(GlyphCollections, StacksPushPopAndStreamAsTheirArray) {
    GlyphPtrStack stack;
    EXPECT_EQ(stack.pop(), nullptr) << "an empty stack pops nothing";
    EXPECT_EQ(stack.top(), nullptr);
    NumberedGlyph a(1), b(2);
    stack.push(&a);
    stack.push(&b);
    EXPECT_EQ(stack.top(), &b);

    // The stack must come back in the same order, which the two pops below check from the top
    // down.
    auto back = roundtrip::round_trip<GlyphPtrStack>(true, &stack);
    ASSERT_EQ(back.error, 0);
    ASSERT_EQ(back.object->depth(), 2);
    auto* top = static_cast<NumberedGlyph*>(back.object->pop());
    auto* bottom = static_cast<NumberedGlyph*>(back.object->pop());
    EXPECT_EQ(top->number, 2);
    EXPECT_EQ(bottom->number, 1);
    EXPECT_EQ(back.object->depth(), 0);
    // Popping hands the pointer over without deleting the glyph, so the test deletes both copies.
    delete top;
    delete bottom;

    // Storing the stack has not emptied it: b is still on top and a remains after the pop.
    EXPECT_EQ(stack.pop(), &b);
    EXPECT_EQ(stack.depth(), 1);

    GlyphPtrEDListRWItPtrStack iterators;
    GlyphPtrEDList list;
    GlyphPtrEDListRWIt it(list);
    iterators.push(&it);
    auto its = roundtrip::round_trip<GlyphPtrEDListRWItPtrStack>(true, &iterators);
    ASSERT_EQ(its.error, 0);
    // An iterator is stored as nothing but its place in the count, so one entry comes back and it
    // is null.
    EXPECT_EQ(its.object->depth(), 1);
    EXPECT_EQ(its.object->top(), nullptr);
}

TEST(GlyphCollections, PrintedTexts) {
    NumberedGlyph a(5);
    GlyphPtrDArray glyphs(2);
    // Constructing with 2 gives two null members, not just room for two. The space after NULL is
    // part of the expected text.
    EXPECT_EQ(printed(glyphs), "GlyphPtrDArray size = 2   allocated = 2\n{\nMember (0) NULL \nMember (1) NULL \n}\n");
    glyphs[1] = &a;
    EXPECT_EQ(printed(glyphs),
              "GlyphPtrDArray size = 2   allocated = 2\n{\nMember (0) NULL \nMember (1) Ptr to : glyph 5\n}\n");

    GlyphToolkitPtrDArray toolkits(1);
    // A toolkit member prints its index and nothing more, without the NULL a glyph array shows.
    EXPECT_EQ(printed(toolkits), "GlyphToolkitPtrDArray size = 1   allocated = 1\n{\nMember (0) \n}\n");

    GlyphPtrEDList list;
    list.push_back(nullptr);
    list.push_back(&a);
    // A list prints under the name of its base and has no allocated count.
    EXPECT_EQ(printed(list), "EDListBase size = 2\n{\nMember (0) NULL \nMember (1) Ptr to : glyph 5\n}\n");
}

TEST(GlyphCollections, IteratorFindsEachOccurrenceInTurn) {
    NumberedGlyph a(1), b(2);
    GlyphPtrEDList list;
    for (Glyph* g : {static_cast<Glyph*>(&a), static_cast<Glyph*>(&b), static_cast<Glyph*>(&a)}) list.push_back(g);
    GlyphPtrEDListRWIt it(list);
    // A new iterator stands before the first element, so there is no current one yet.
    EXPECT_EQ(it.current(), nullptr);
    // The list is a, b, a. The first search stops at index 0 and the second at index 2. The search
    // for b then finds nothing ahead and puts the iterator back before the start, from where the
    // next search reaches b at index 1.
    EXPECT_TRUE(it.find(&a));
    EXPECT_TRUE(it.find(&a)) << "the second occurrence";
    EXPECT_FALSE(it.find(&b)) << "b lies behind the current element";
    EXPECT_EQ(it.current(), nullptr) << "a failed search ends before the first element";
    EXPECT_TRUE(it.find(&b));
    EXPECT_EQ(it.current(), &b);
}

}  // namespace
