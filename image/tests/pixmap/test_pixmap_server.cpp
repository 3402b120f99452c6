// Pixmap servers: the null server's neutral answers, the frame server's
// forwarding and refusals, and the stream layouts of every version.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "QORIStream.h"
#include "QORPixmapServer.h"
#include "QORStream.h"
#include "pixmap_test_support.h"
#include "../../../qorlib/tests/support/StreamRoundTrip.h"

namespace {

// A server that records what reaches it, to see what a frame server forwards.
class RecordingServer : public QORPixmapServer {
public:
    // Differs from the frame server's own kind of 1, so a forwarded answer would show.
    int kind() const override { return 9; }
    QORRectangle extent() const override { return QORRectangle(Vector2(1, 2), Vector2(3, 4)); }
    // Formats the frame number as text, so the name tells which frame was asked for; the frameless
    // name is the fixed word below.
    QORString name_at(int frame) const override { return QORString(frame, 0); }
    QORString name() const override { return "plain"; }
    // True for frame 7 alone, while test() is false. A true answer from a frame server therefore
    // proves that it called this method with its own frame.
    bool test_at(int frame) override {
        last_frame = frame;
        return frame == 7;
    }
    bool test() override { return false; }
    void action_a_at(int frame) override { a_frame = frame; }
    void action_a() override {}
    void action_b_at(int frame) override { b_frame = frame; }
    void action_b() override {}
    // The sum is 10 for 1, 2, 3 and 4, so a lost or repeated argument changes the answer.
    bool query4(double a, double b, double c, double d) override { return a + b + c + d == 10.0; }
    // A frame server's clone is expected to share its source, so no copy is needed here.
    QORPixmapServer* clone() const override { return nullptr; }
    // Returns itself so the test can recognise the source, and records the value to show which
    // number the frame server passed on.
    QORObject* item_at(int value) override {
        last_frame = value;
        return this;
    }
    // -1 means that no call has arrived; the refusal test relies on it.
    int last_frame = -1, a_frame = -1, b_frame = -1;
};

// A stream handing out scripted numbers and objects at a chosen version.
class ScriptStream : public QORIStream {
public:
    explicit ScriptStream(int version) : version_(version) {}
    std::deque<double> numbers;
    std::deque<QORObject*> objects;
    // All numbers come from one queue whatever their type, so this count is what tells a double
    // read from an integer read.
    int doubles_read = 0;
    // When set, makes the object read from the one last registered.
    std::function<QORObject*(QORObject*)> make_object;

    const char* name() const override { return "script"; }
    void set_error(int code) override { error_ = code; }
    int error() const override { return error_; }
    int* error_ref() override { return &error_; }
    int read(char*, int) override { return 0; }
    // make_object, when set, takes precedence over the queue. An empty queue sets the end of file
    // error and gives null.
    QORObject* read_object(ClassDescriptor*) override {
        if (make_object) return make_object(registered_);
        if (objects.empty()) return fail<QORObject*>(nullptr);
        QORObject* ob = objects.front();
        objects.pop_front();
        return ob;
    }
    QORIStream& operator>>(ByteBuffer&) override { return *this; }
    // Gives an empty string and uses up nothing from the script.
    QORIStream& operator>>(char* b) override {
        b[0] = '\0';
        return *this;
    }
    QORIStream& operator>>(float& v) override { return next(v); }
    QORIStream& operator>>(double& v) override {
        ++doubles_read;
        return next(v);
    }
    QORIStream& operator>>(long& v) override { return next(v); }
    QORIStream& operator>>(int& v) override { return next(v); }
    // Remembers the object being read, so that make_object can build something that points back to
    // it.
    QORObject* register_object(QORObject* ob) override { return registered_ = ob; }
    int version() const override { return version_; }
    void set_version(int v) override { version_ = v; }
    // Objects handed out are back references: the reader must not own them.
    bool last_read_was_back_reference() const override { return true; }

private:
    template <class T>
    T fail(T v) {
        error_ = STREAM_END_OF_FILE_ERROR;
        return v;
    }
    template <class T>
    QORIStream& next(T& v) {
        // Running out gives zero and sets the error. A reader that takes too many numbers is
        // caught by the error, one that takes too few by what stays in the queue.
        if (numbers.empty()) {
            v = fail<T>(T());
        } else {
            v = static_cast<T>(numbers.front());
            numbers.pop_front();
        }
        return *this;
    }
    int version_;
    int error_ = 0;
    QORObject* registered_ = nullptr;
};

TEST(PixmapServer, NullServerGivesNeutralAnswersAtEveryFrame) {
    NullPixmapServer null;
    // The answers must not depend on the frame, not even on a negative one.
    for (int frame : {0, 1, 7, -3}) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(null.name_at(frame), "Empty Image");
        EXPECT_TRUE(null.test_at(frame));
        null.action_a_at(frame);
        null.action_b_at(frame);
    }
    EXPECT_EQ(null.kind(), 4);
    EXPECT_EQ(null.reserved_count(), 0);
    const QORRectangle e = null.extent();
    EXPECT_EQ(e.min_x(), 0.0);
    EXPECT_EQ(e.min_y(), 0.0);
    EXPECT_EQ(e.max_x(), 60.0);
    EXPECT_EQ(e.max_y(), 60.0);
    EXPECT_FALSE(null.query4(1, 2, 3, 4));

    // Neither pointer starts as null, so the null checks prove that the calls returned it. The
    // made-up addresses are only compared, not followed.
    QORPixmapServer* clone = reinterpret_cast<QORPixmapServer*>(1);
    QORObject* item = reinterpret_cast<QORObject*>(1);
    const std::string err = stderr_of([&] {
        clone = null.clone();
        item = null.item_at(3);
    });
    EXPECT_EQ(clone, nullptr);
    EXPECT_EQ(item, nullptr);
    EXPECT_TRUE(contains(err, "image/pixmap/src/NullPixmapServer(")) << err;
    EXPECT_TRUE(contains(err, "Program error.\n")) << err;
}

TEST(PixmapServer, FrameServerForwardsWithItsFrame) {
    RecordingServer source;
    FramePixmapServer frame(&source);
    frame.set_frame(7);
    EXPECT_EQ(frame.kind(), 1);
    // The name comes from name_at(7), not from the source's frameless name.
    EXPECT_EQ(frame.name(), "7");
    EXPECT_TRUE(frame.test());
    EXPECT_EQ(source.last_frame, 7);
    frame.action_a();
    frame.action_b();
    EXPECT_EQ(source.a_frame, 7);
    EXPECT_EQ(source.b_frame, 7);
    EXPECT_TRUE(frame.query4(1, 2, 3, 4));
    EXPECT_EQ(frame.item_at(99), &source);
    // The 99 handed to item_at is replaced by the server's own frame.
    EXPECT_EQ(source.last_frame, 7);
    EXPECT_EQ(frame.extent().max_y(), 4.0);

    // Both settings are made through the frame server and must be found on the source.
    frame.set_mode(3);
    frame.set_flag(true);
    EXPECT_EQ(source.mode(), 3);
    EXPECT_TRUE(source.flag());
    EXPECT_EQ(frame.mode(), 3);
    EXPECT_TRUE(frame.flag());

    std::unique_ptr<QORPixmapServer> clone(frame.clone());
    auto* c = dynamic_cast<FramePixmapServer*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->source(), &source);
    // The clone keeps the source but starts again at frame 0 instead of taking over 7.
    EXPECT_EQ(c->frame(), 0);
}

TEST(PixmapServer, FrameServerRefusesExplicitFramesAndWorksWithoutSource) {
    RecordingServer source;
    FramePixmapServer frame(&source);
    QORString name;
    // Starts true, so the false expected below must come from the refused call.
    bool tested = true;
    const std::string err = stderr_of([&] {
        name = frame.name_at(2);
        tested = frame.test_at(2);
        frame.action_a_at(2);
        frame.action_b_at(2);
    });
    EXPECT_EQ(name, "Error");
    EXPECT_FALSE(tested);
    // Still the starting value, so the refusal came before anything was forwarded.
    EXPECT_EQ(source.a_frame, -1);
    EXPECT_TRUE(contains(err, "image/pixmap/src/FramePixmapServer(")) << err;

    // Without a source nothing is forwarded and nothing crashes.
    FramePixmapServer orphan;
    const std::string err2 = stderr_of([&] {
        EXPECT_EQ(orphan.mode(), 0);
        EXPECT_FALSE(orphan.test());
        EXPECT_EQ(orphan.item_at(1), nullptr);
        orphan.set_mode(4);
        orphan.action_a();
    });
    EXPECT_TRUE(contains(err2, "Program error")) << err2;
}

TEST(PixmapServer, BasePartLayoutByStreamVersion) {
    struct Case {
        int version;
        std::deque<double> numbers;
        int mode;
        bool flag;
        int doubles;
    };
    // Where a layout stores numbers that are kept, mode comes first, then the flag, then in some
    // versions a double. Versions 53 and 54 pin the exact point where that double disappears; the
    // other changes lie somewhere between the versions listed.
    const Case cases[] = {
        {9, {5}, 0, false, 0},          // one discarded number
        {12, {}, 0, false, 0},          // nothing
        {20, {1, 1}, 2, true, 0},       // a stored 1 is today's 2
        {26, {3, 0}, 3, false, 0},
        {30, {1, 1}, 1, true, 0},
        {45, {1, 1, 0.5}, 1, true, 1},  // and a discarded double
        {53, {4, 0, 0.5}, 4, false, 1},
        {54, {1, 1}, 1, true, 0},
        {161, {6, 1}, 6, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ScriptStream in(c.version);
        in.numbers = c.numbers;
        NullPixmapServer s(in);
        EXPECT_EQ(in.error(), 0);
        // Together with the zero error this shows that exactly the scripted numbers were read.
        EXPECT_TRUE(in.numbers.empty());
        EXPECT_EQ(in.doubles_read, c.doubles);
        EXPECT_EQ(s.mode(), c.mode);
        EXPECT_EQ(s.flag(), c.flag);
    }
}

TEST(PixmapServer, FrameServerOfOldStreamHasNoFrameOrSource) {
    NullPixmapServer source;
    for (int version : {9, 10}) {
        SCOPED_TRACE(version);
        ScriptStream in(version);
        // At version 9 the one number is the base part's discarded value. At version 10 the base
        // part reads nothing, so the 5 is the frame.
        if (version == 9) in.numbers = {0};
        else in.numbers = {5};
        // Offered at both versions, but the older layout must not take it.
        in.objects = {&source};
        FramePixmapServer f(in);
        EXPECT_EQ(in.error(), 0);
        if (version == 9) {
            EXPECT_EQ(f.frame(), 0);
            EXPECT_EQ(f.source(), nullptr);
        } else {
            EXPECT_EQ(f.frame(), 5);
            EXPECT_EQ(f.source(), &source);
        }
    }
}

TEST(PixmapServer, RoundTripKeepsServersAndSharedSource) {
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        NullPixmapServer null;
        null.set_mode(3);
        null.set_flag(true);
        FramePixmapServer frame(&null);
        frame.set_frame(12);
        auto back = roundtrip::round_trip<FramePixmapServer>(binary, &frame);
        ASSERT_EQ(back.error, 0);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.object->frame(), 12);
        auto* source = dynamic_cast<NullPixmapServer*>(back.object->source());
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->mode(), 3);
        EXPECT_TRUE(source->flag());
        // The name is answered by the source that was read, asked for frame 12.
        EXPECT_EQ(back.object->name(), "Empty Image");

        // A clone shares the source read with the original, which may go first.
        std::unique_ptr<QORPixmapServer> clone(back.object->clone());
        // From here the clone alone keeps the source alive, and its name() still has to reach it.
        back.object.reset();
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->name(), "Empty Image");
    }
}

TEST(PixmapServer, CycleOfFrameServersIsRefused) {
    // The source read is a frame server whose source is the server being read:
    // forwarding would recurse for ever.
    std::unique_ptr<FramePixmapServer> back_to_reader;
    ScriptStream in(161);
    // Mode, flag and frame; the source object is read after them.
    in.numbers = {0, 0, 3};
    // The reader must register itself before it reads its source, or there would be nothing to
    // point back to. back_to_reader is declared before the reader and so is destroyed after it.
    in.make_object = [&](QORObject* registered) {
        back_to_reader = std::make_unique<FramePixmapServer>(registered);
        return back_to_reader.get();
    };
    FramePixmapServer f(in);
    EXPECT_NE(in.error(), 0);
    EXPECT_EQ(f.source(), nullptr);
}

}  // namespace
