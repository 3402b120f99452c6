// Objects on the clipboard and in drags: class names as formats, the class
// check, the trailing zero, drag blocks and the drop target's answers.
#include <gtest/gtest.h>

#include <cstring>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "FakeClipboardService.h"
#include "FakeDragService.h"
#include "ObjectPayload.h"
#include "QORClipboard.h"
#include "QORColour.h"
#include "QORDataSource.h"
#include "QORDropTarget.h"
#include "QORIStream.h"
#include "QOROStream.h"
// After the headers above: Qt's keyword macros clash with QORStringSet::slots.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

// A small family for the class check: a base and a class derived from it, and
// an abstract class whose reads would need its library.
class ClipShape : public QORObject {
    QOR_DECLARE_CLASS(ClipShape)
public:
    ClipShape() = default;
    // Must read in the order storer writes: the base part first, then sides.
    explicit ClipShape(QORIStream& in) : QORObject(in) { in >> sides; }
    void storer(QOROStream& out) const override {
        QORObject::storer(out);
        out << sides;
    }
    int sides = 3;
};
QOR_DEFINE_CLASS(ClipShape, "QORObject", 100)

class ClipSquare : public ClipShape {
    QOR_DECLARE_CLASS(ClipSquare)
public:
    // Differs from the base's 3, and the reading constructor does not set it, so a 4 after a round
    // trip must have come from the stream.
    ClipSquare() { sides = 4; }
    explicit ClipSquare(QORIStream& in) : ClipShape(in) {}
};
QOR_DEFINE_CLASS(ClipSquare, "ClipShape", 100)

class ClipLazy : public ClipShape {
    QOR_DECLARE_CLASS(ClipLazy)
};
// Derives from ClipShape, so it passes the class filter in get_object and is refused later, in
// read_object_payload.
QOR_DEFINE_ABSTRACT_CLASS(ClipLazy, "ClipShape", 100)

namespace {

// value() throws when the write failed, so a test cannot go on with an empty payload by mistake.
PayloadBytes payload_of(const QORObject& ob) { return write_object_payload(ob).value(); }

struct Fixture : ::testing::Test {
    FakeClipboardService service;
    // Holds a reference to service, which must therefore be declared first.
    QORClipboard cb{service};
    // Does a full write cycle with bytes of the test's choice, bypassing put_object, so that a
    // format name and its payload can disagree.
    void put_raw(const std::string& name, const PayloadBytes& bytes) {
        cb.open();
        cb.begin_put(nullptr, 0);
        // ByteSpan wants a pointer to non-const bytes; put just copies from it.
        ByteSpan span(const_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        cb.put(QORString(name.c_str()), span);
        cb.close();
    }
};

using ClipboardObjects = Fixture;

TEST_F(ClipboardObjects, ObjectRoundTripsUnderItsClassName) {
    cb.open();
    cb.begin_put(nullptr, 0);
    EXPECT_TRUE(cb.is_open());
    EXPECT_TRUE(cb.put_object(QORColour(0.25, 0.5, 0.75, 0.5, false)));
    cb.close();
    EXPECT_FALSE(cb.is_open());
    EXPECT_EQ(service.order, std::vector<std::string>{"QORColour"});
    const PayloadBytes& stored = service.content["QORColour"];
    // The stream mark "@QOR-BIN:" is 9 bytes long, so the payload must hold something after it.
    ASSERT_GT(stored.size(), 9u);
    EXPECT_EQ(std::memcmp(stored.data(), "@QOR-BIN:", 9), 0);

    cb.open();
    auto ob = cb.get_object(QORString("QORColour"));
    cb.close();
    auto* c = dynamic_cast<QORColour*>(ob.get());
    ASSERT_NE(c, nullptr);
    // These fractions are exact in binary, so comparing for equality after the round trip is
    // sound.
    EXPECT_EQ(*c, QORColour(0.25, 0.5, 0.75, 0.5, false));
}

// The clipboard holds the format ClipSquare while ClipShape is asked for, so the match must come
// from the class hierarchy and not from equal names.
TEST_F(ClipboardObjects, BaseClassRequestTakesTheDerivedObject) {
    put_raw("ClipSquare", payload_of(ClipSquare()));
    auto ob = cb.get_object(QORString("ClipShape"));
    ASSERT_NE(dynamic_cast<ClipSquare*>(ob.get()), nullptr);
    EXPECT_EQ(static_cast<ClipSquare*>(ob.get())->sides, 4);
    EXPECT_EQ(cb.get_object(QORString("QORColour")), nullptr);  // not derived from it
}

TEST_F(ClipboardObjects, UnsuitableFormatsGiveNothing) {
    const PayloadBytes colour = payload_of(QORColour(1.0));
    PayloadBytes truncated = payload_of(ClipShape());
    // get appends one zero byte, so cutting 3 still leaves the payload 2 bytes short when it is
    // read.
    truncated.resize(truncated.size() - 3);
    // The cases fail at different steps. The unregistered name is skipped in get_object before its
    // bytes are fetched, and ClipLazy is turned away for having no read function. The empty
    // payload arrives as a single zero byte, so it gets past the length check and is refused as a
    // stream; the text stream has a mark, but not the binary one.
    struct Case {
        const char* what;
        std::string format;
        PayloadBytes bytes;
    } cases[] = {
        {"garbage", "ClipShape", PayloadBytes{'n', 'o', 'p', 'e'}},
        {"empty", "ClipShape", PayloadBytes{}},
        {"a text stream", "ClipShape", PayloadBytes{'@', 'Q', 'O', 'R', '-', 'A', 'S', 'C', 'I', 'I', ':', '1'}},
        {"truncated", "ClipShape", truncated},
        {"format names another class than the payload", "ClipSquare", colour},
        {"unregistered class", "NoSuchClipClass", payload_of(ClipShape())},
        {"class whose reads would load a library", "ClipLazy", payload_of(ClipShape())},
    };
    for (const Case& c : cases) {
        put_raw(c.format, c.bytes);
        // Whatever a failed read prints is swallowed and not checked.
        testing::internal::CaptureStderr();
        EXPECT_EQ(cb.get_object(QORString("ClipShape")), nullptr) << c.what;
        testing::internal::GetCapturedStderr();
    }
    // Plain text is not a named format, so the list of formats is empty and get_object has nothing
    // to try.
    service.set_text("only text");
    EXPECT_TRUE(cb.formats().count() == 0);
    EXPECT_EQ(cb.get_object(QORString("QORObject")), nullptr);
}

TEST_F(ClipboardObjects, UnreadableFormatsArePassedOver) {
    cb.open();
    cb.begin_put(nullptr, 0);
    // Has the right mark and a suitable class name but a broken body, so the failure comes only
    // when the object is read.
    const PayloadBytes bad{'@', 'Q', 'O', 'R', '-', 'B', 'I', 'N', ':', 'x'};
    cb.put(QORString("ClipShape"), ByteSpan(const_cast<unsigned char*>(bad.data()), static_cast<int>(bad.size())));
    // An empty span is accepted and still counts as a format.
    cb.put(QORString("Unrelated"), ByteSpan());
    cb.put_object(ClipSquare());
    cb.close();
    // Three formats show that the bad ones were stored, so it is the reading side that passes over
    // them.
    EXPECT_EQ(cb.formats().count(), 3);
    testing::internal::CaptureStderr();
    auto ob = cb.get_object(QORString("ClipShape"));
    testing::internal::GetCapturedStderr();
    EXPECT_NE(dynamic_cast<ClipSquare*>(ob.get()), nullptr);
}

TEST_F(ClipboardObjects, BytesComeBackWithATrailingZero) {
    put_raw("Bytes", PayloadBytes{'a', 'b', 'c'});
    auto got = cb.get_bytes(QORString("Bytes"));
    ASSERT_NE(got, nullptr);
    ASSERT_GE(got->length(), 4);
    EXPECT_EQ(std::memcmp(got->data(), "abc", 3), 0);
    EXPECT_EQ(got->data()[3], 0);
    EXPECT_EQ(cb.get(QORString("Missing")), nullptr);
    // A format put without bytes differs from a missing one: it gives a buffer holding just the
    // zero byte, not null.
    put_raw("Empty", PayloadBytes{});
    got = cb.get(QORString("Empty"));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->length(), 1);
    EXPECT_EQ(got->data()[0], 0);
}

// Repeats the round trip on the process's clipboard, which works through Qt and so needs a running
// application object. The class name appears there as part of a MIME type.
TEST(QtClipboardObjects, ObjectRoundTripsThroughTheSystemClipboard) {
    QORClipboard& cb = clipboard();
    cb.open();
    cb.begin_put(nullptr, 0);
    cb.put_object(ClipSquare());
    cb.close();
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("application/x-qor-ClipSquare"));
    cb.open();
    auto ob = cb.get_object(QORString("ClipShape"));
    cb.close();
    EXPECT_NE(dynamic_cast<ClipSquare*>(ob.get()), nullptr);
    // Setting text replaces the whole content, so the object put before is gone.
    QGuiApplication::clipboard()->setText("text");
    EXPECT_EQ(cb.get_object(QORString("ClipShape")), nullptr);
}

TEST(DragBlocks, LengthPrefixMustFitThePayload) {
    const PayloadBytes good = make_drag_block(reinterpret_cast<const unsigned char*>("xyz"), 3);
    EXPECT_EQ(good, (PayloadBytes{3, 0, 0, 0, 'x', 'y', 'z'}));
    // Bytes after the claimed length are ignored, so a prefix of 1 before "ab" gives 1 byte. A
    // prefix of 4 before 3 bytes is refused. The huge prefix is compared with the 1 byte that
    // follows it and nothing is added to it, so it cannot wrap round to a small number.
    struct Case {
        const char* what;
        PayloadBytes block;
        bool ok;
        std::size_t length;
    } cases[] = {
        {"exact", good, true, 3},
        {"longer than its prefix", PayloadBytes{1, 0, 0, 0, 'a', 'b'}, true, 1},
        {"empty body", PayloadBytes{0, 0, 0, 0}, true, 0},
        {"prefix one too large", PayloadBytes{4, 0, 0, 0, 'a', 'b', 'c'}, false, 0},
        {"huge prefix", PayloadBytes{0xff, 0xff, 0xff, 0xff, 'a'}, false, 0},
        {"shorter than a prefix", PayloadBytes{1, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        auto got = drag_block_bytes(c.block.data(), c.block.size());
        // Stops the test on a mismatch.
        ASSERT_EQ(got.has_value(), c.ok) << c.what;
        if (got) {
            EXPECT_EQ(got->size(), c.length) << c.what;
        }
    }
}

// Records what the drop target's callbacks saw.
struct Seen {
    int drops = 0, overs = 0, leaves = 0;
    // The default-effect cases below never expect link, so seeing it shows that the callback
    // answered.
    int over_answer = kDropLink;
    bool had_format = false;
    std::unique_ptr<QORObject> object;
    // Static, because the target takes plain function pointers; the Seen to update travels through
    // user.
    static bool on_drop(void* user, QORDropTarget& t) {
        auto* s = static_cast<Seen*>(user);
        ++s->drops;
        s->had_format = t.has_format(QORString("ClipShape"));
        // Must be fetched during the callback, while the target has the data. The object is owned
        // here and outlives the drag.
        s->object = t.get_object(QORString("ClipShape"));
        return true;
    }
    static int on_over(void* user, QORDropTarget&) {
        auto* s = static_cast<Seen*>(user);
        ++s->overs;
        return s->over_answer;
    }
    static void on_leave(void* user, QORDropTarget&) { ++static_cast<Seen*>(user)->leaves; }
};

TEST(DropTargetEffects, DefaultEffectAndCtrlDecide) {
    FakeDragData offered;
    // An empty block will do, since drag_over looks at format names and not at their bytes.
    offered.formats["ClipShape"] = {};
    FakeDragData other;
    other.formats["Elsewhere"] = {};
    const QORString accepted[] = {QORString("ClipShape")};
    // Ctrl matters just where the default allows copy: copy gives move without it and copy with
    // it, while a default of move stays move. Shift is not looked at, so copy with move gives
    // move. A drag without an accepted format gives none whatever the default.
    struct Case {
        int default_effect;
        int keys;
        const FakeDragData* data;
        int expected;
    } cases[] = {
        {kDropCopy, 0, &offered, kDropMove},
        {kDropCopy, kDragControl, &offered, kDropCopy},
        {kDropCopy | kDropMove, kDragShift, &offered, kDropMove},
        {kDropNone, kDragControl, &offered, kDropNone},
        {kDropMove, kDragControl, &offered, kDropMove},
        {kDropCopy, kDragControl, &other, kDropNone},
    };
    for (const Case& c : cases) {
        QORDropTarget t;
        t.set_formats(accepted, 1);
        t.set_default_effect(c.default_effect);
        EXPECT_EQ(t.drag_over(*c.data, c.keys, 0, 0), c.expected) << c.default_effect << " " << c.keys;
    }
    QORDropTarget t;
    EXPECT_EQ(t.drag_over(offered, 0, 0, 0), kDropNone);  // accepts nothing yet
    t.set_formats(accepted, 1);
    EXPECT_TRUE(t.accepts(QORString("ClipShape")));
    // Format names are compared with their case.
    EXPECT_FALSE(t.accepts(QORString("clipshape")));
}

TEST(DropTargetEffects, CallbacksAndTheDragState) {
    ClipSquare square;
    const PayloadBytes payload = payload_of(square);
    FakeDragData drag;
    drag.formats["ClipSquare"] = make_drag_block(payload.data(), payload.size());
    // The same square is offered under its base class name as well, which is the name the callback
    // asks for.
    drag.formats["ClipShape"] = drag.formats["ClipSquare"];
    // "Other" is not in the drag, so drag_over has to go on to the second name.
    const QORString accepted[] = {QORString("Other"), QORString("ClipShape")};
    QORDropTarget t;
    Seen seen;
    t.set_formats(accepted, 2);

    EXPECT_FALSE(t.drop(drag, kDropCopy, 1, 1));  // no callback: refused
    t.set_callbacks(&Seen::on_drop, &seen, &Seen::on_over, &Seen::on_leave);
    EXPECT_EQ(t.drag_over(drag, kDragControl, 3, 4), kDropLink);
    // Key state and point stay readable after the call; only the data is withdrawn.
    EXPECT_EQ(t.key_state(), kDragControl);
    EXPECT_EQ(t.x(), 3);
    // An effect of none returns before the callback, so the count stays 0.
    EXPECT_FALSE(t.drop(drag, kDropNone, 5, 6));
    EXPECT_EQ(seen.drops, 0);
    EXPECT_TRUE(t.drop(drag, kDropMove, 5, 6));
    EXPECT_EQ(seen.drops, 1);
    EXPECT_TRUE(seen.had_format);
    // The format names the class the payload must be: a square under ClipShape reads.
    ASSERT_NE(dynamic_cast<ClipSquare*>(seen.object.get()), nullptr);
    EXPECT_FALSE(t.has_format(QORString("ClipShape")));  // cleared after the drop
    EXPECT_EQ(t.effect(), kDropNone);
    t.drag_leave();
    EXPECT_EQ(seen.leaves, 1);
    EXPECT_EQ(seen.overs, 1);

    FakeDragData lying;
    // The prefix claims 64 bytes (0x40) where one follows, so get_data gives nothing and no object
    // is made.
    lying.formats["ClipShape"] = PayloadBytes{0x40, 0, 0, 0, '@'};
    seen.object.reset();
    // on_drop still returns true here; what shows the refusal is the null object.
    t.drop(lying, kDropCopy, 0, 0);
    EXPECT_EQ(seen.object, nullptr);
}

TEST(DataSourceOffers, ObjectsAndBytesAsDragBlocks) {
    QORDataSource source;
    EXPECT_TRUE(source.offer_object(QORColour(0.5)));
    EXPECT_TRUE(source.offer_bytes(QORString("Raw"), reinterpret_cast<const unsigned char*>("ab"), 2));
    // Replaces the first "Raw", so two formats remain and this one keeps the second place.
    EXPECT_TRUE(source.offer_bytes(QORString("Raw"), reinterpret_cast<const unsigned char*>("c"), 1));
    EXPECT_FALSE(source.offer_bytes(QORString(""), nullptr, 0));
    // Null bytes with a length of 3 are refused, while the case above fails for its empty name.
    EXPECT_FALSE(source.offer_bytes(QORString("Bad"), nullptr, 3));
    ASSERT_EQ(source.formats().size(), 2u);
    EXPECT_EQ(source.formats()[0].first, "QORColour");
    EXPECT_EQ(source.formats()[1].second, (PayloadBytes{1, 0, 0, 0, 'c'}));

    FakeDragRunner runner;
    runner.answer = kDropCopy;
    EXPECT_EQ(source.do_drag(runner, kDropCopy), kDropCopy);
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0].second, kDropCopy);
    // Feeds the blocks the runner received into a drop target, so source and target are checked
    // against each other's framing.
    FakeDragData arrived;
    for (const auto& [name, block] : runner.runs[0].first) arrived.formats[name] = block;
    QORDropTarget t;
    Seen seen;
    const QORString accepted[] = {QORString("QORColour")};
    t.set_formats(accepted, 1);
    // Lambdas without captures convert to the plain function pointers the target stores. The other
    // two callbacks may be null, as drop does not use them.
    t.set_callbacks(
        [](void* user, QORDropTarget& target) {
            static_cast<Seen*>(user)->object = target.get_object(QORString("QORColour"));
            return true;
        },
        &seen, nullptr, nullptr);
    EXPECT_TRUE(t.drop(arrived, kDropCopy, 0, 0));
    auto* c = dynamic_cast<QORColour*>(seen.object.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(*c, QORColour(0.5));
    source.empty();
    EXPECT_TRUE(source.formats().empty());
}

}  // namespace
