/*
 * Checks a table that keeps one list of drawings per model, indexed by the model's number in a
 * template table, and the streaming of list entries. The fixture's shared template table fixes how
 * many lists a drawing table gets when it is built; adds then go through the model to its list,
 * and lookups return that list's current drawing or -1. The stream tests need no fixture: they
 * write objects in text and binary form and read them back.
 */
#include <gtest/gtest.h>

#include "ColourCodes.h"
#include "ModelDrawingTable.h"
#include "PaletteLookupTable.h"
#include "StreamRoundTrip.h"

namespace {

class ModelDrawings : public ::testing::Test {
protected:
    // Numbers 0 and 2 are taken, leaving a gap at 1; a and stranger start out with no number.
    void SetUp() override {
        models.set(0, system_pal_template());
        models.set(2, &b);
    }
    PalTemplate a, b, stranger;
    // Declared before lookup, which is built with its address and so must be destroyed first.
    PalTemplateTable models;
    PaletteLookupTable lookup{&models, false};
};

TEST_F(ModelDrawings, ListsByModelNumber) {
    PalTemplateTable empty;
    const ModelDrawingTable none(&empty);
    const ModelDrawingTable null_models(nullptr);
    for (const ModelDrawingTable* t : {&none, &null_models}) {
        EXPECT_EQ(t->count(), 0);
        EXPECT_EQ(t->list_for(system_pal_template()), nullptr);
        EXPECT_EQ(t->current_drawing_for(system_pal_template()), -1);
    }

    ModelDrawingTable table(&models);
    EXPECT_EQ(table.count(), 3) << "one past the highest model number";
    struct Case {
        const PalTemplate* model;
        bool has_list;
    };
    for (const Case& c : {Case{system_pal_template(), true}, Case{&b, true}, Case{&a, false}, Case{&stranger, false},
                          Case{nullptr, false}})
        EXPECT_EQ(table.list_for(c.model) != nullptr, c.has_list);
    EXPECT_NE(table.list_at(1), nullptr) << "a gap in the numbers still has its list";
    // Adding for an unlisted or null model is silently dropped, and must not land in another
    // model's list.
    table.add(&stranger, 4, &lookup, true);
    table.add(nullptr, 4, &lookup, true);
    EXPECT_EQ(table.current_drawing_for(&stranger), -1);
    EXPECT_EQ(table.list_for(&b)->count(), 0);

    // A model beyond the lists made at construction has none.
    models.set(7, &a);
    EXPECT_EQ(table.list_for(&a), nullptr);
    table.add(&a, 1, &lookup, true);
    EXPECT_EQ(table.current_drawing_for(&a), -1);
}

TEST_F(ModelDrawings, CurrentEntryAndCopies) {
    ModelDrawingTable table(&models);
    EXPECT_EQ(table.current_drawing_for(&b), -1) << "an empty list";
    // The flag asks for the new entry to become current. Drawing 10 becomes current without it
    // because the list was empty, 11 leaves it alone, 12 takes over and 13 does not.
    table.add(&b, 10, &lookup, false);
    table.add(&b, 11, &lookup, false);
    EXPECT_EQ(table.current_drawing_for(&b), 10) << "the first added is current";
    table.add(&b, 12, &lookup, true);
    table.add(&b, 13, &lookup, false);
    EXPECT_EQ(table.current_drawing_for(&b), 12);
    const ModelDrawingList& l = *table.list_for(&b);
    EXPECT_EQ(l.count(), 4);
    EXPECT_EQ(l.drawing_id_at(3), 13);
    EXPECT_EQ(l.entry_at(0)->table(), &lookup);
    for (int i : {-1, 4}) {
        EXPECT_EQ(l.drawing_id_at(i), -1);
        EXPECT_EQ(l.entry_at(i), nullptr);
    }

    // The copy has its own entries but points at the same models and lookup, so adding 14 to it
    // leaves the original at 12 with four entries.
    ModelDrawingTable copy(table);
    EXPECT_EQ(copy.models(), &models);
    EXPECT_EQ(copy.current_drawing_for(&b), 12);
    ASSERT_EQ(copy.list_for(&b)->count(), 4);
    EXPECT_NE(copy.list_for(&b)->entry_at(0), l.entry_at(0)) << "entries of its own";
    EXPECT_EQ(copy.list_for(&b)->entry_at(0)->table(), &lookup);
    copy.add(&b, 14, &lookup, true);
    EXPECT_EQ(copy.current_drawing_for(&b), 14);
    EXPECT_EQ(table.current_drawing_for(&b), 12);
    EXPECT_EQ(l.count(), 4);
}

TEST(ModelDrawingStreams, EntriesKeepNoFields) {
    PaletteLookupTable lookup(nullptr, false);
    const DrawingAndRenderer entry(5, &lookup);
    DrawingAndRendererPtrDArray array(0);
    array.append(nullptr);
    array.append(const_cast<DrawingAndRenderer*>(&entry));
    for (bool binary : {false, true}) {
        // Neither id 5 nor the lookup survives the trip; the entry comes back with -1 and null.
        auto one = roundtrip::round_trip<DrawingAndRenderer>(binary, &entry);
        ASSERT_TRUE(one.object);
        EXPECT_EQ(one.object->drawing_id(), -1);
        EXPECT_EQ(one.object->table(), nullptr);

        auto back = roundtrip::round_trip<DrawingAndRendererPtrDArray>(binary, &array);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.error, 0);
        ASSERT_EQ(back.object->size, 2);
        EXPECT_EQ(back.object->allocated, array.allocated);
        EXPECT_EQ((*back.object)[0], nullptr);
        ASSERT_NE((*back.object)[1], nullptr);
        EXPECT_EQ((*back.object)[1]->drawing_id(), -1);
        delete (*back.object)[1];  // the array never deletes its entries
    }
}

TEST(ModelDrawingStreams, HostileCountsAreRefused) {
    struct Case {
        int allocated;
        int size;
    };
    // A negative allocation, a size above the allocation, and room for 1073741824 entries with
    // only one in use.
    for (const Case& c : {Case{-1, 0}, Case{1, 2}, Case{1 << 30, 1}}) {
        // Writes raw counts under the array's own descriptor, so the array's reader meets values
        // that a real array would not hold.
        roundtrip::Record bad(DrawingAndRendererPtrDArray::descriptor(), [&](QOROStream& o) {
            o << c.allocated;
            o << c.size;
            o << 0;
        });
        for (bool binary : {false, true}) {
            auto back = roundtrip::read_object<DrawingAndRendererPtrDArray>(roundtrip::write_object(binary, &bad));
            EXPECT_NE(back.error, 0) << c.allocated << "/" << c.size;
            // A failed read may still hand back an object, but then it must be empty.
            if (back.object) {
                EXPECT_EQ(back.object->size, 0);
            }
        }
    }
}

}  // namespace
