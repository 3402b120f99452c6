// This binary refers to no registered class directly: every class below must
// still be found, or the linker dropped static registrations.
#include <gtest/gtest.h>

#include "ClassManager.h"

TEST(LinkGuard, RegisteredClassesSurviveLinking) {
    ClassManager* registry = ClassManager::instance();
    ASSERT_NE(registry, nullptr);
    for (const char* name : {"QORObject", "ClassDescriptor", "ClassManager", "QORString", "QORStringList",
                             "QORStringSet", "QORLinkedList", "QORStringQORStringDict", "intDArray",
                             "QORTextList", "ESNodeBaseISList", "IntDictionary", "Matrix44",
                             "QOREnclosure", "QORDLL", "QORFileReferenceEDList",
                             "QORStringQORStringQORFileReferenceListDictDict"}) {
        EXPECT_NE(registry->inq_descriptor(name), nullptr) << name;
    }
}
