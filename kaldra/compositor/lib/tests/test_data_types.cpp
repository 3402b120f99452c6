/*
 * Checks the table of data types, the ids given to class names, the behaviour CData falls back on,
 * and the growing int array with its stream format. The records for 100 to 104 must be registered
 * before these tests run, since no test here does it. Records and ids outlive a single test, so
 * the tests that add some use names and numbers of their own. Messages on the error stream are
 * compared as whole text, with the capture opened just before the calls it is meant to cover.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CData.h"
#include "CdataTDArray.h"
#include "DAGPass.h"
#include "CompositorTestSupport.h"
#include "QORClass.h"
#include "StreamRoundTrip.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using namespace testsupport;

TEST(CDataTypeInfo, RecordsOfTheRegisteredTypes) {
    struct Case {
        int number;
        const char* class_name;
        const char* display;
        bool several;
        bool spread;
    } cases[] = {{100, "CDataImage", "BG/OL", true, true},
                 {101, "CDataDrawing", "I&P Drawing", false, true},
                 {102, "CDataVector", "Vector", false, true},
                 {103, "CDataMultiPlane", "CDataMultiPlane", false, false},
                 {104, "QORDataBacklight", "Backlight Image", true, true}};
    for (const Case& c : cases) {
        const CDataTypeInfo* r = find_data_type(c.number);
        // ASSERT leaves the test at once, so a missing record is not dereferenced by the lines
        // below.
        ASSERT_NE(r, nullptr) << c.number;
        EXPECT_STREQ(r->type_class_name(), c.class_name);
        EXPECT_STREQ(r->display_name(), c.display);
        EXPECT_EQ(r->several_connections(), c.several) << c.number;
        EXPECT_EQ(r->spreads_wire_ends(), c.spread) << c.number;
        std::unique_ptr<CData> d(create_data(c.number));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->type(), c.number);
        // Newly created data has no producer recorded: the serial starts at -1, not at 0.
        EXPECT_EQ(d->producer_serial(), -1);
        EXPECT_FALSE(d->flag());
    }
    // 105 lies just past the last registered number; both the look-up and the creation answer null
    // for it.
    EXPECT_EQ(find_data_type(105), nullptr);
    EXPECT_EQ(create_data(105), nullptr);
    EXPECT_EQ(find_data_type(1), nullptr);  // the variable codes are no types
}

TEST(CDataTypeInfo, AcceptedTypesGrowByOneEach) {
    // Records live for the whole process; this one takes a number no test uses.
    CDataTypeInfo& r = *new CDataTypeInfo("CDataTest", "Test", 777, nullptr, false, false);
    EXPECT_TRUE(r.accepted_types().empty());
    EXPECT_FALSE(r.accepts(101));
    r.append_accepted_type(101);
    r.append_accepted_type(102);
    EXPECT_EQ(r.accepted_types(), (std::vector<int>{101, 102}));
    EXPECT_TRUE(r.accepts(102));
    EXPECT_FALSE(r.accepts(0));  // the terminator is no type
    // The pairs registered at start-up were recorded with their types.
    EXPECT_TRUE(find_data_type(101)->accepts(100));
    // Acceptance runs from the record's own type to the listed one. A drawing record that accepts
    // 100 agrees with the edit checks in test_dag.cpp, where a drawing may feed an image input but
    // an image may not feed a drawing input.
    EXPECT_TRUE(find_data_type(100)->accepts(104));
}

TEST(CDataTypeInfo, ParticipantOnlyForTheTypeCheck) {
    const CDataTypeInfo* r = find_data_type(100);
    // The caller owns the participant. The pass name selects it, and a name the type does not know
    // yields null.
    std::unique_ptr<DAGChannelParticipant> p(r->type_participant("type_checker"));
    EXPECT_NE(p, nullptr);
    std::unique_ptr<DAGChannelParticipant> q(r->type_participant("other"));
    EXPECT_EQ(q, nullptr);
}

TEST(CDataTypeIds, SecondRequestWarnsAndKeepsThePosition) {
    // Ids are given out in order of request, so the next new name gets first + 1. Asking for a
    // known name returns its old id, with a warning, and uses up no new one.
    const int first = cdata_type_id("CNodeTypeIdProbe");
    EXPECT_EQ(cdata_type_id("CNodeTypeIdOther"), first + 1);
    CaptureStderr();
    EXPECT_EQ(cdata_type_id("CNodeTypeIdProbe"), first);
    EXPECT_EQ(GetCapturedStderr(),
              "kaldra/compositor/lib/src/typeid(52): Warning: cdata type 'CNodeTypeIdProbe'already registered.\n");
    // Node classes ask once: the same id every time, no warning.
    TestSource a;
    CaptureStderr();
    EXPECT_EQ(a.type_id(), TestSource().type_id());
    EXPECT_NE(a.type_id(), TestFilter().type_id());
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(CData, InputOrderRunsFromTheLastSource) {
    for (int n : {3, 1, 0}) {
        OpInput input(nullptr, n, 100, false);
        TestData<100> d;
        std::unique_ptr<IntBuffer> order(d.input_order(input));
        ASSERT_EQ(order->length, static_cast<unsigned>(n));
        // The order lists the sources backwards: three inputs give 2, 1, 0. With no inputs the
        // caller still gets a buffer to delete, of length 0.
        for (int i = 0; i < n; ++i) EXPECT_EQ(order->at(i), n - 1 - i);
    }
}

// A data type that implements nothing of its own.
class BareData : public CData {
public:
    // Just these three functions are overridden, so the calls in the next test reach the versions
    // in CData itself.
    CDataTypeInfo* type_info() const override { return nullptr; }
    int type() const override { return 999; }
    int frame() const override { return 0; }
};

TEST(CData, CombinationDefaultsReportTheirLine) {
    BareData d;
    BareData other;
    OpInput input(nullptr, 0, 999, false);
    IntBuffer order;
    struct Case {
        const char* what;
        std::function<void()> call;
        int line;
    } cases[] = {
        {"merge_requests", [&] { d.merge_requests(input, nullptr, order); }, 172},
        {"merge_request_from", [&] { d.merge_request_from(other, nullptr); }, 131},
        {"init_merged", [&] { d.init_merged(input, nullptr); }, 92},
        {"generate_merged_in_order", [&] { d.generate_merged_in_order(input, nullptr, order); }, 188},
        {"merge_result_from", [&] { d.merge_result_from(other, nullptr); }, 144},
        {"generate_merged", [&] { d.generate_merged(input, nullptr); }, 105},
    };
    // Each default prints one message with its own number, which tells apart the six functions
    // that were reached. The numbers are matched exactly and must be kept in step with CData.
    for (const Case& c : cases) {
        CaptureStderr();
        c.call();
        EXPECT_EQ(GetCapturedStderr(),
                  "kaldra/compositor/lib/src/CData(" + std::to_string(c.line) + "): Program error.\n")
            << c.what;
    }
    // In contrast to the six above, these defaults may be left alone by a data type, so calling
    // them must print nothing.
    CaptureStderr();
    d.copy_request_from(other);
    d.copy_description_to(other);
    d.pass_result_to(other, nullptr);
    d.clear();
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(CdataTDArray, LengthCapacityAndEdits) {
    cdata_tDArray a(0);
    EXPECT_EQ(a.capacity(), 1);
    EXPECT_EQ(a.length(), 0);
    // Growth takes the larger of the length asked for and twice the capacity: from 1, a length of
    // 5 gives 5, and from 5, a length of 6 gives 10. A negative length counts as 0, and the
    // capacity is at least 1.
    a.set_length(5);
    EXPECT_EQ(a.capacity(), 5);
    a.set_length(6);
    EXPECT_EQ(a.capacity(), 10);
    a.set_length(-3);
    EXPECT_EQ(a.length(), 0);
    cdata_tDArray b(-4);
    EXPECT_EQ(b.capacity(), 1);
    EXPECT_EQ(b.length(), 0);

    cdata_tDArray c(0);
    c.insert_at(0, 7);
    c.insert_at(0, 5);   // before the 7
    c.insert_at(4, 9);   // beyond the end: grows to 5
    c.insert_at(-1, 1);  // ignored
    // The inserts give 7, then 5 7, then 5 7 with two filler places and 9 at index 4. The fillers
    // are not checked, as the test makes no promise about their value.
    ASSERT_EQ(c.length(), 5);
    EXPECT_EQ(c.at(0), 5);
    EXPECT_EQ(c.at(1), 7);
    EXPECT_EQ(c.at(4), 9);
    // Taking out the 7 moves the 9 from index 4 to 3. The positions 9 and -1 lie outside the array
    // and change nothing.
    c.remove_at(1);
    c.remove_at(9);
    c.remove_at(-1);
    EXPECT_EQ(c.length(), 4);
    EXPECT_EQ(c.at(0), 5);
    EXPECT_EQ(c.at(3), 9);

    cdata_tDArray d(0);
    for (int v : {3, 1, 3}) d.append(v);
    // The values are 3, 1, 3, so the search for 3 stops at 0 and then at 2.
    cdata_tDArray::Finder f(d, 3);
    ASSERT_TRUE(f.next());
    EXPECT_EQ(f.position(), 0);
    ASSERT_TRUE(f.next());
    EXPECT_EQ(f.position(), 2);
    EXPECT_FALSE(f.next());
    EXPECT_EQ(f.position(), 2);  // stays on the hit
    EXPECT_TRUE(d.contains(1));
    EXPECT_FALSE(d.contains(2));
    cdata_tDArray e(d);
    EXPECT_EQ(e.length(), 3);
    // A copy takes over the capacity as well as the length, not just the room its members need.
    EXPECT_EQ(e.capacity(), d.capacity());
}

TEST(CdataTDArray, StreamsAndPrints) {
    cdata_tDArray a(0);
    a.append(100);
    a.append(101);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<cdata_tDArray>(binary, &a);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        EXPECT_EQ(back.object->length(), 2);
        // The capacity is part of the record, so it must come back as it was in both the text and
        // the binary form.
        EXPECT_EQ(back.object->capacity(), a.capacity());
        EXPECT_EQ(back.object->at(1), 101);
    }
    // A length beyond the stored capacity is a damaged stream.
    RecordOf bad(cdata_tDArray::descriptor(), [](QOROStream& o) { o << 1 << 3 << 1 << 2 << 3; });
    // The record claims room for 1 member and a length of 3. Reading must end with an error and no
    // object, because three members would not fit the room allocated.
    auto back = roundtrip::read_object<cdata_tDArray>(roundtrip::write_object(false, &bad));
    EXPECT_EQ(back.object, nullptr);
    EXPECT_NE(back.error, 0);

    // The first append fits the initial room of 1 and the second doubles it, hence allocated = 2.
    // Each member line ends in a space before the line break, which the comparison includes.
    const std::string printed = roundtrip::write(false, [&](QOROStream& o) { a.print_on(o); });
    EXPECT_NE(printed.find("cdata_tDArray size = 2   allocated = 2\n{\nMember (0) 100 \nMember (1) 101 \n}\n"),
              std::string::npos)
        << printed;
}
