// The bucket list of the model-to-list dictionary: registered, and stored as
// its models only, the lists being no objects.
#include <gtest/gtest.h>

#include <vector>

#include "../../../qorlib/tests/fake_streams.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "PalTemplate.h"
#include "TemplatePaletteList.h"

namespace {
using fake::Ref;
using fake::Token;

TEST(PaletteListStreams, BucketListIsRegistered) {
    // Looked up by name, so this fails if the class was never registered, even though it compiles
    // and can be constructed directly.
    ClassDescriptor* d = ClassManager::instance()->inq_descriptor("PalTemplatePtrPaletteListPtrAssocESList");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->base_name().c_str(), "QORObject");
    EXPECT_EQ(d->version(), 75);
    PalTemplatePtrPaletteListPtrAssocESList l;
    EXPECT_STREQ(l.class_name(), "PalTemplatePtrPaletteListPtrAssocESList");
}

TEST(PaletteListStreams, BucketListStoresItsModelsOnly) {
    PalTemplate day, night;
    TemplatePaletteList day_list("Day"), night_list("Night"), none_list("None");
    PalTemplatePtrPaletteListPtrAssocESList l;
    l.append(&day, &day_list);
    // The middle entry has no model, to show that a null key keeps its place in the list.
    l.append(nullptr, &none_list);
    l.append(&night, &night_list);
    fake::OStream out;
    l.storer(out);
    // The count 3 comes first. An entry with a model is written as 1 and the reference, one
    // without as a single 0, and the lists leave no token.
    EXPECT_EQ(out.tokens, (std::vector<Token>{3, 1, Ref{&day}, 0, 1, Ref{&night}}));

    fake::IStream in(out.tokens);
    PalTemplatePtrPaletteListPtrAssocESList back(in);
    EXPECT_EQ(in.error(), 0);
    ASSERT_EQ(back.count(), 3);
    std::vector<PalTemplate*> models;
    // The link is typed as the base node, so it is cast back to the node type of this list to
    // reach key and value.
    for (auto* n = back.first(); n != nullptr; n = static_cast<decltype(n)>(n->next)) {
        models.push_back(n->key);
        EXPECT_EQ(n->value, nullptr) << "a read entry has no list";
    }
    EXPECT_EQ(models, (std::vector<PalTemplate*>{&day, nullptr, &night}));
    EXPECT_EQ(back.find(&night)->value, nullptr);
    // Writing does not touch the source: its entries still have their lists.
    EXPECT_EQ(l.find(&night)->value, &night_list);
}

TEST(PaletteListStreams, BadBucketListsAreRefused) {
    PalTemplate model;
    // A plain QORObject, which is no PalTemplate, for the entry with a wrong class.
    const QORObject other;
    struct Case {
        const char* what;
        std::vector<Token> tokens;
    } cases[] = {
        {"negative count", {-1}},
        {"count beyond the entries", {2, 1, Ref{&model}}},
        {"an entry of another class", {1, 1, Ref{&other}}},
    };
    // Each case has to set the stream's error: a count of -1, a count of 2 with one entry behind
    // it, and a reference to an object of another class. The list object exists after the error
    // too, so it must still be possible to walk it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::IStream in(c.tokens);
        PalTemplatePtrPaletteListPtrAssocESList back(in);
        EXPECT_NE(in.error(), 0);
        // Whatever was read before the error holds models or nothing.
        for (auto* n = back.first(); n != nullptr; n = static_cast<decltype(n)>(n->next)) {
            // An entry of the wrong class must not be kept as a key, since later code would use it
            // as a PalTemplate.
            EXPECT_TRUE(n->key == nullptr || n->key == &model);
            EXPECT_EQ(n->value, nullptr);
        }
    }
}

}  // namespace
