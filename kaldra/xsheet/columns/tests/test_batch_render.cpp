/*
 * Tests the batch render classes through both stream codecs and the class registry. Scene data has
 * to survive writing and reading unchanged, submitters have to be refused by the reader, and a
 * submitter's descriptor has to supply the function that makes it.
 */
#include <gtest/gtest.h>

#include <string>

#include "BatchRender.h"
#include "ClassManager.h"
#include "QORStream.h"
#include "StreamRoundTrip.h"

namespace {

TEST(BatchRender, SceneInfoRoundTripsItsValues) {
    BatchSceneInfo info;
    info.set_value(2.75);
    // Gives each slot its own value with alternating sign, 11, -14, 33 and so on, so that swapped
    // slots or a lost sign show up.
    for (int i = 0; i < BatchSceneInfo::kNumbers; ++i) info.set_number(i, (i + 1) * (i % 2 ? -7 : 11));
    info.set_number(BatchSceneInfo::kNumbers, 99);  // out of range: ignored
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, &info);
        auto back = roundtrip::read_object<BatchSceneInfo>(bytes);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.object->value(), 2.75);
        for (int i = 0; i < BatchSceneInfo::kNumbers; ++i) EXPECT_EQ(back.object->number(i), info.number(i)) << i;
        // Equal bytes on the second writing also cover anything stored that the getters above do
        // not show.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes);
        // Cut short, it fails.
        auto cut = roundtrip::read_object<BatchSceneInfo>(bytes.substr(0, bytes.size() - 6));
        EXPECT_NE(cut.error, 0);
    }
}

TEST(BatchRender, SubmittersAreNeverReadFromAStream) {
    BatchRenderSubmit submit;
    for (bool binary : {false, true}) {
        // The reader reports the refusal on stderr, so the capture must start before the read and
        // end before the text is searched.
        testing::internal::CaptureStderr();
        auto back = roundtrip::read_object<BatchRenderSubmit>(roundtrip::write_object(binary, &submit));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(back.object, nullptr);
        EXPECT_EQ(back.error, STREAM_DLL_LOAD_ERROR);
        EXPECT_NE(err.find("Can not read class (null function) 'BatchRenderSubmit'"), std::string::npos) << err;
    }
}

class TestSubmitter : public BatchRenderSubmit {};
BatchRenderSubmit* make_submitter() { return new TestSubmitter; }

TEST(BatchRender, DescriptorsCarryTheirFactory) {
    // Static and never deleted, since the class manager can still find it by name after the test
    // has ended.
    static auto* registered = new BatchRenderSubmitDescriptor("TestBatchSubmitter", "BatchRenderSubmit", nullptr, 1,
                                                              ClassManager::instance(), &make_submitter);
    EXPECT_EQ(ClassManager::instance()->inq_descriptor("TestBatchSubmitter"), registered);
    std::unique_ptr<BatchRenderSubmit> s(registered->make_submitter());
    EXPECT_NE(dynamic_cast<TestSubmitter*>(s.get()), nullptr);
    // A descriptor like one read from a document has none, loads nothing, and
    // takes the factory of the live descriptor it is joined to.
    BatchRenderSubmitDescriptor stray("TestBatchSubmitter", "BatchRenderSubmit", nullptr, 1, nullptr, nullptr);
    EXPECT_EQ(stray.make_submitter(), nullptr);
    // Joining copies the factory from the registered descriptor; until then make_submitter gives
    // null.
    stray.set_read_function(registered);
    EXPECT_EQ(stray.factory(), &make_submitter);
    EXPECT_TRUE(ClassManager::instance()->inq_descriptor("BatchRenderSubmitDescriptor") != nullptr);
}

}  // namespace
