/*
 * Checks how stream error codes become catalogue messages, how streams raise those messages
 * through an alert handler, and how QORStreamErrManager keeps and stores its state. Message texts
 * are fetched two ways, by key through QORMessage and by code through stream_error_text, and
 * compared, so the wording in the catalogue can change without breaking a test. Tests of reporting
 * install an AlertRecorder with ScopedAlertHandler before anything is reported and then read what
 * it collected in shown.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ClassDescriptor.h"
#include "FileSource.h"
#include "QORMessage.h"
#include "QORStreamErrManager.h"
#include "support/FakeTypedStreams.h"
#include "support/TempFolder.h"

namespace {

std::string text_of(const char* key) { return QORMessage(key).text.c_str(); }

// stream_error_text appends to its argument, so a fresh MessageText is needed to get the message
// alone.
std::string error_text(int code) {
    MessageText t;
    QORStream::stream_error_text(code, t);
    return t.text.c_str();
}

class AlertRecorder : public AlertHandler {
public:
    int show(const QORMessage* message, const QORMessage*, const QORMessage*, const QORMessage*,
             const QORMessage*) override {
        // A null message is recorded as an empty string, so shown still grows by one for each
        // alert.
        shown.push_back(message ? message->text.c_str() : "");
        return 1;
    }
    std::vector<std::string> shown;
};

TEST(StreamErrors, EveryCodeOfTheTableHasACatalogueText) {
    const int codes[] = {-1,   1234, 1235, 9990, 9991, 9992,  9993,  9994,  9995,  9996,
                         9997, 9998, 9999, 10000, 10001, 10002, 10003, 10004, 10005};
    for (int code : codes) {
        const char* key = stream_error_key(code);
        ASSERT_NE(key, nullptr) << code;
        const std::string text = error_text(code);
        EXPECT_EQ(text, text_of(key)) << code;
        // The comparison above would also hold if both ways gave the placeholder for a missing
        // key, so that is ruled out separately.
        EXPECT_EQ(text.find("[Unknown:"), std::string::npos) << key << " is missing from data/stream.msg";
    }
    for (const char* key : {"stream/ReadingError", "stream/WritingError", "stream/UnknownErrorNum"})
        EXPECT_EQ(text_of(key).find("[Unknown:"), std::string::npos) << key;
    // 9990 shares the end-of-file text.
    EXPECT_STREQ(stream_error_key(9990), "stream/END_OF_FILE_ERROR");
}

// Two fallbacks apply: 2 and 28 give the system's strerror text, while -7 and -2 give the
// unknown-error message with the number filled in.
TEST(StreamErrors, CodesOutsideTheTable) {
    struct Case {
        int code;
        std::string expected;
    } cases[] = {
        {2, std::strerror(2)},
        {28, std::strerror(28)},
        {-7, QORMessage("stream/UnknownErrorNum", MessageText("-7")).text.c_str()},
        {-2, QORMessage("stream/UnknownErrorNum", MessageText("-2")).text.c_str()},
    };
    for (const Case& c : cases) EXPECT_EQ(error_text(c.code), c.expected) << c.code;
    // Looks for the number itself, as the comparison above would pass even if QORMessage dropped
    // its argument.
    EXPECT_NE(error_text(-7).find("-7"), std::string::npos);
}

TEST(StreamErrors, TheTextIsAppendedToWhatIsThere) {
    MessageText t("Before: ");
    QORStream::stream_error_text(1234, t);
    EXPECT_EQ(std::string(t.text.c_str()), "Before: " + text_of("stream/FILE_TOO_NEW_ERROR"));
}

TEST(StreamErrors, ReportOfEndOfFileNamesTheFile) {
    TempFolder dir;
    const std::string path = dir.write("short.txt", "ab");
    FileSource source(path.c_str());
    char buffer[3];
    // Three characters are asked of a file that holds two: the read returns 2, and the shortfall
    // sets the end-of-file code -1.
    EXPECT_EQ(source.read(buffer, 3), 2);
    ASSERT_EQ(source.error(), -1);

    AlertRecorder recorder;
    ScopedAlertHandler scoped(&recorder);
    EXPECT_TRUE(source.check_error());
    ASSERT_EQ(recorder.shown.size(), 1u);
    EXPECT_EQ(recorder.shown[0], QORMessage("stream/ReadingError", MessageText(path.c_str())).text.c_str() +
                                     text_of("stream/END_OF_FILE_ERROR"));
    EXPECT_EQ(source.error(), -1) << "reporting keeps the code";
}

TEST(StreamErrors, UnnamedAndOutputStreams) {
    AlertRecorder recorder;
    ScopedAlertHandler scoped(&recorder);

    ByteReader memory("", 0);
    char c;
    memory.get(c);
    memory.report_error();

    ByteBuffer small(1);
    // Two characters do not fit the one-byte buffer, and the writer fails with the same code, -1,
    // that a reader sets at the end of its data.
    ByteWriter writer(&small, false);
    writer.write("xy", 2);
    ASSERT_EQ(writer.error(), -1);
    writer.report_error();

    ASSERT_EQ(recorder.shown.size(), 2u);
    const std::string eof = text_of("stream/END_OF_FILE_ERROR");
    EXPECT_EQ(recorder.shown[0],
              QORMessage("stream/ReadingError", MessageText("<unknown-file>")).text.c_str() + eof);
    EXPECT_EQ(recorder.shown[1],
              QORMessage("stream/WritingError", MessageText("<unknown-file>")).text.c_str() + eof);
}

TEST(StreamErrors, CheckErrorIsSilentWithoutAnError) {
    AlertRecorder recorder;
    ScopedAlertHandler scoped(&recorder);
    ByteReader memory("abc", 3);
    EXPECT_FALSE(memory.check_error());
    EXPECT_TRUE(recorder.shown.empty());
}

TEST(StreamErrors, TheFirstErrorStays) {
    ByteReader memory("abc", 3);
    EXPECT_EQ(memory.set_error_if_none(9997), 9997);
    // The call returns the code in force, not the one passed in: 9998 is offered and 9997 comes
    // back, so a later failure cannot hide the first.
    EXPECT_EQ(memory.set_error_if_none(9998), 9997);
    EXPECT_EQ(memory.error(), 9997);
}

TEST(StreamErrManager, StartsClearAndResetKeepsCodeAndNames) {
    QORStreamErrManager m;
    EXPECT_EQ(m.error(), 0);
    EXPECT_EQ(m.code2(), 0);
    EXPECT_FALSE(m.flag1());
    EXPECT_TRUE(m.flag2());
    EXPECT_FALSE(m.flag3());

    m.set_error(-1);
    m.set_code2(7);
    m.set_flag1(true);
    m.set_flag3(true);
    m.set_names("member");
    // Leaves all three flags false, flag2 too, which started true. A caller that wants code2 or
    // the names cleared must do so itself.
    m.reset(false);
    EXPECT_EQ(m.error(), 0);
    EXPECT_FALSE(m.flag1());
    EXPECT_FALSE(m.flag2());
    EXPECT_FALSE(m.flag3());
    EXPECT_EQ(m.code2(), 7);
    EXPECT_STREQ(m.name1()->c_str(), "member");
    EXPECT_STREQ(m.name2()->c_str(), "member");

    m.set_flag1(true);
    m.clear_flag1();
    EXPECT_FALSE(m.flag1());
    m.set_name2("other");
    EXPECT_STREQ(m.name1()->c_str(), "member");
    EXPECT_STREQ(m.name2()->c_str(), "other");
}

TEST(StreamErrManager, RegisteredAsItsOwnClass) {
    QORStreamErrManager m;
    EXPECT_STREQ(m.class_name(), "QORStreamErrManager");
    ClassDescriptor* d = QORStreamErrManager::descriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->base_name().c_str(), "QORObject");
    EXPECT_GE(d->version(), 72);
    EXPECT_TRUE(m.is_a("QORObject"));
}

TEST(StreamErrManager, WrittenAndReadBack) {
    QORStreamErrManager m;
    // Each field gets a value unlike its starting one, so a field that the reader skipped would
    // show.
    m.set_error(9998);
    m.set_code2(-3);
    m.set_flag1(true);
    m.set_flag2(false);
    m.set_flag3(true);
    m.set_names("drawing");
    m.set_name2("layer");

    FakeOStream out;
    m.storer(out);
    const std::string bytes = out.bytes();

    FakeIStream in(bytes);
    QORStreamErrManager back(in);
    EXPECT_EQ(in.error(), 0);
    // Anything left over would shift whatever is read next from the same stream.
    EXPECT_EQ(in.left(), 0) << "the reader takes exactly what the storer wrote";
    EXPECT_EQ(back.error(), 9998);
    EXPECT_EQ(back.code2(), -3);
    EXPECT_TRUE(back.flag1());
    EXPECT_FALSE(back.flag2());
    EXPECT_TRUE(back.flag3());
    EXPECT_STREQ(back.name1()->c_str(), "drawing");
    EXPECT_STREQ(back.name2()->c_str(), "layer");
}

TEST(StreamErrManager, FlagsAreStoredAsOneOrZero) {
    QORStreamErrManager m;  // flag2 true, flags 1 and 3 false
    FakeOStream out;
    m.storer(out);
    const std::string bytes = out.bytes();
    ASSERT_GE(bytes.size(), 5 * sizeof(int));
    int ints[5];
    // Copied out because the bytes of a string need not be aligned for int. Slots 2 to 4 hold the
    // flags in order.
    std::memcpy(ints, bytes.data(), sizeof ints);
    EXPECT_EQ(ints[2], 0);
    EXPECT_EQ(ints[3], 1);
    EXPECT_EQ(ints[4], 0);
}

}  // namespace
