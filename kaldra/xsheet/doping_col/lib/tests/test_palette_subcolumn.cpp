// The palette track: its label, the palettes of key and in-between frames,
// the uses its keys count in the repository, and its stored forms.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CNode.h"
#include "CNodeChannel.h"
#include "DopingLevelSupport.h"
#include "KaldraPaletteRepo.h"
#include "LevelModelList.h"
#include "PalPalette.h"
#include "PalTemplate.h"
#include "PaletteSubColumn.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORFileReference.h"
#include "StreamRoundTrip.h"
#include "TempFolder.h"
#include "VisualAttribute.h"

#include <filesystem>

namespace {

// Without a model list every model's folder is "Unknown": the fixture's
// repository folder of that name holds the palettes.
const QORString kModel("Unknown");

// Replaces the two lookups that lead out of the track, so it runs without a scene. The repository
// is not owned and must outlive the track; with null the track counts no uses and finds no names.
class TestPaletteTrack : public PaletteSubColumn {
public:
    explicit TestPaletteTrack(KaldraPaletteRepo* r = nullptr) : repo(r) {}
    KaldraPaletteRepo* repository() const override { return repo; }
    InkPaintLevel* level() const override { return nullptr; }
    KaldraPaletteRepo* repo;
};

// Four palettes at fixed positions: 0 Base, 1 Day, 2 Night, 3 Dusk. The choices in the tests below
// are these positions. The members are destroyed in reverse order, so the repository goes before
// the palettes it points to, and those go before their template.
struct Palettes {
    Palettes() {
        for (const char* n : {"Base", "Day", "Night", "Dusk"}) {
            auto p = std::make_unique<PalPalette>(nullptr, &model);
            p->set_name(QORString(n));
            palettes.push_back(std::move(p));
        }
        repo.add_model(kModel);
        for (auto& p : palettes) repo.add_palette(kModel, p.get());
    }
    // The number of uses the repository counts for the palette at position i.
    int uses(int i) const { return repo.folder(kModel)->entry(i)->use_count(); }

    PalTemplate model;
    std::vector<std::unique_ptr<PalPalette>> palettes;
    KaldraPaletteRepo repo;
};

// A key at f choosing the positions (-1: none).
PaletteKeyCell* choosing_key(PaletteSubColumn& track, int f, const std::vector<int>& choice) {
    auto* key = static_cast<PaletteKeyCell*>(track.new_key());
    auto* data = new PaletteCellData(static_cast<BaseCell*>(key));
    auto* s = new PaletteSelectionList(static_cast<int>(choice.size()));
    for (std::size_t i = 0; i < choice.size(); ++i) s->set_selection(static_cast<int>(i), choice[i]);
    data->set_selection(s);
    key->set_data(data);
    // The key goes in last, with its choice already set, because insertion is what enters the uses
    // of the chosen palettes in the repository.
    track.insert_key_cell(key, f);
    return key;
}

// Builds a palette from pairs of an index and a grey between 0 and 1. Palettes with different
// indices let a test choose whether a blend can work.
std::unique_ptr<PalPalette> grey_palette(PalTemplate& model, const std::vector<std::pair<int, double>>& entries) {
    auto p = std::make_unique<PalPalette>(nullptr, &model);
    for (const auto& [index, grey] : entries) p->add_attribute_raw(index, VisualAttribute(QORColour(grey)));
    return p;
}

// One component is enough to compare, as the test palettes hold greys.
float red_of(const PalPalette* p, int index) { return p->inq_attribute(index).inq_colour().red(); }

}  // namespace

// The label comes from the first key and names the chosen palette of each model, leaving out
// models without a choice: {-1, 2} gives just "Night". Dots follow when there is another key or
// when the first one comes after frame 1. The HSV mark comes last, and the default label never
// carries it.
TEST(PaletteTrackLabel, NamesTheFirstKeysPalettes) {
    struct Case {
        const char* what;
        std::vector<std::vector<int>> keys;  // one choice per key, keys at 1, 5, ...
        int first_frame;
        bool hsv;
        const char* label;
    } cases[] = {
        {"two models", {{1, 2}}, 1, false, "Day, Night"},
        {"in HSV", {{1, 2}}, 1, true, "Day, Night (HSV)"},
        {"a second key", {{1, 2}, {3, 3}}, 1, false, "Day, Night..."},
        {"a second key, HSV", {{1, 2}, {3, 3}}, 1, true, "Day, Night... (HSV)"},
        {"one key after frame 1", {{1, 2}}, 3, false, "Day, Night..."},
        {"nothing chosen", {{-1, -1}}, 1, false, "(Def. pals)"},
        {"second model only", {{-1, 2}}, 1, false, "Night"},
        {"empty choice", {{}}, 1, false, "(Def. pals)"},
        {"no keys, HSV", {}, 1, true, "(Def. pals)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Palettes fixture;
        TestPaletteTrack track(&fixture.repo);
        int f = c.first_frame;
        for (const auto& choice : c.keys) {
            choosing_key(track, f, choice);
            // Keys stand four frames apart, so two keys that begin at frame 1 are at 1 and 5.
            f += 4;
        }
        track.set_hsv(c.hsv);
        EXPECT_EQ(track.palette_label(), c.label);
        // Asking for the label also caches it, which makes it valid.
        EXPECT_TRUE(track.label_valid());
    }
}

TEST(PaletteTrackLabel, AStoredLabelIsAnsweredUntilSomethingChanges) {
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        Palettes fixture;
        TestPaletteTrack track(&fixture.repo);
        choosing_key(track, 1, {1, 2});
        ASSERT_EQ(track.palette_label(), "Day, Night");
        auto back = roundtrip::round_trip<PaletteSubColumn>(binary, &track);
        ASSERT_EQ(back.error, 0);
        ASSERT_NE(back.object, nullptr);
        // The read track has no repository: a rebuilt label would name no palette.
        EXPECT_TRUE(back.object->label_valid());
        EXPECT_EQ(back.object->palette_label(), "Day, Night");
        // Inserting a key drops the stored label. The rebuilt one has a name for each of the two
        // chosen models, "Unknown" as there is no repository to ask, and dots for the second key.
        back.object->make_key_at(4);
        EXPECT_EQ(back.object->palette_label(), "Unknown, Unknown...");
        // Writing must leave the track as it was, so two writings in a row give the same bytes.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), roundtrip::write_object(binary, back.object.get()));
    }
}

// Each case lists the fields present in a form of that version. The record is written by hand in
// the order the reader expects: the base part, the models, the HSV flag, the label.
TEST(PaletteTrackStreams, OlderVersionsReadWhatTheyHave) {
    struct Case {
        int version;
        bool models, hsv, label;
    } cases[] = {{130, false, false, false}, {138, true, false, false}, {141, true, true, false},
                 {159, true, true, true}};
    for (bool binary : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.version) + (binary ? " binary" : " text"));
            SubColumn empty;
            LevelModelList models(nullptr, nullptr, nullptr);
            QORString label("Stored");
            roundtrip::Record r(PaletteSubColumn::descriptor(), [&](QOROStream& o) {
                empty.storer(o);
                if (c.models) o << static_cast<const QORObject*>(&models);
                if (c.hsv) o << 1;
                if (c.label) o << static_cast<const QORObject*>(&label);
            });
            // The marker follows the track in the stream. A reader that took one field too many or
            // too few would be out of step, and the marker would not come back as "end".
            QORString marker("end");
            roundtrip::Reading reading(roundtrip::write(
                binary,
                [&](QOROStream& o) {
                    o << static_cast<const QORObject*>(&r) << static_cast<const QORObject*>(&marker);
                },
                c.version));
            std::unique_ptr<QORObject> ob(reading.in.read_object(PaletteSubColumn::descriptor()));
            std::unique_ptr<QORObject> end(reading.in.read_object(QORString::descriptor()));
            ASSERT_EQ(reading.in.error(), 0);
            auto* t = dynamic_cast<PaletteSubColumn*>(ob.get());
            ASSERT_NE(t, nullptr);
            ASSERT_NE(dynamic_cast<QORString*>(end.get()), nullptr);
            EXPECT_EQ(*dynamic_cast<QORString*>(end.get()), "end");
            EXPECT_EQ(t->models() != nullptr, c.models);
            EXPECT_EQ(t->hsv(), c.hsv);
            // Where the form has no label, the track must read as having none yet, so that the
            // first request builds it.
            EXPECT_EQ(t->label_valid(), c.label);
            // Without keys a rebuilt label is the default one, HSV or not.
            EXPECT_EQ(t->palette_label(), c.label ? "Stored" : "(Def. pals)");
        }
    }
}

TEST(PaletteTrackStreams, HostileFormsAreRefusedWhole) {
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        Palettes fixture;
        TestPaletteTrack track(&fixture.repo);
        choosing_key(track, 1, {1, 2});
        choosing_key(track, 6, {0, 3});
        track.set_hsv(true);
        // The list holds no models, while both keys store choices for two. That mismatch must
        // refuse the whole track.
        track.set_models(new LevelModelList(nullptr, nullptr, nullptr));
        // Keys choosing for two models of a track that has none.
        auto past = roundtrip::round_trip<PaletteSubColumn>(binary, &track);
        EXPECT_NE(past.error, 0);
        EXPECT_EQ(past.object, nullptr);
        // Every cut of a sound form is refused, never half read.
        track.set_models(nullptr);
        const std::string bytes = roundtrip::write_object(binary, &track);
        // The complete form has to read well first; otherwise the refusals below would prove
        // nothing about the cuts.
        ASSERT_NE(roundtrip::read_object<PaletteSubColumn>(bytes).object, nullptr);
        // Tries each length that loses at least three bytes: of 100 bytes, 0 to 97. Cuts that lose
        // only the last one or two bytes are not tested.
        for (std::size_t n = 0; n + 2 < bytes.size(); ++n) {
            auto cut = roundtrip::read_object<PaletteSubColumn>(bytes.substr(0, n));
            if (cut.object != nullptr) {
                ADD_FAILURE() << "a track from " << n << " of " << bytes.size() << " bytes";
                // Stops at the first cut that gives an object, to report one failure rather than
                // one for every longer cut.
                break;
            }
        }
    }
}

TEST(PaletteTrackBlend, InBetweenFramesBlendTheKeysPalettes) {
    PalTemplate model;
    auto black = grey_palette(model, {{4, 0.0}, {9, 0.0}});
    auto white = grey_palette(model, {{4, 1.0}, {9, 1.0}});
    // Has no entry at index 9, unlike the black palette, so blending the two fails and the track
    // must fall back to a copy of the first.
    auto partial = grey_palette(model, {{4, 1.0}});
    struct Case {
        const char* what;
        PalPalette* a;
        PalPalette* b;
        bool blended;  // else a copy of a
    } cases[] = {
        {"different palettes", black.get(), white.get(), true},
        {"the same palette", black.get(), black.get(), false},
        {"a blend that fails", black.get(), partial.get(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestPaletteTrack track;
        PaletteKeyCell* k1 = choosing_key(track, 1, {0});
        PaletteKeyCell* k2 = choosing_key(track, 5, {0});
        // The last argument leaves the palette with the test, which holds it in a unique_ptr; the
        // selection must not delete it.
        k1->palette_data()->selection()->set_palette(0, c.a, false);
        k2->palette_data()->selection()->set_palette(0, c.b, false);
        // The mode of the earlier key decides how the frames up to the next key are filled, so
        // only the first key needs it.
        k1->set_interpolation_mode(kKeyInterpolate);
        ASSERT_EQ(track.cell_state_at(2), kStateInbetween);
        for (int f = 2; f <= 4; ++f) {
            SCOPED_TRACE(f);
            PaletteSelectionList* s = track.palettes_at(f);
            ASSERT_NE(s, nullptr);
            const PalPalette* p = s->palette(0);
            ASSERT_NE(p, nullptr);
            // Even without a blend the answer is a copy that the selection owns. Handing out the
            // key's own palette would let a change to the in-between frame reach the key.
            EXPECT_NE(p, c.a);
            EXPECT_TRUE(s->owns_palette(0));
            // The ratio is asked for by distance from the key at frame 1, so frame 3 asks for 2.
            // From black at 0 to white at 1, the blended grey equals the ratio itself; where no
            // blend takes place it stays 0.
            const double t = k1->ratio_at(f - 1);
            ASSERT_GT(t, 0.0);
            ASSERT_LT(t, 1.0);
            EXPECT_NEAR(red_of(p, 4), c.blended ? t : 0.0, 1e-5);
        }
        // Key frames answer the keys' own choices.
        EXPECT_EQ(track.palettes_at(1), k1->palette_data()->selection());
        EXPECT_EQ(track.palettes_at(5)->palette(0), c.b);
    }
}

TEST(PaletteTrackKeys, KeysCountTheirUsesOfPalettes) {
    Palettes fixture;
    TestPaletteTrack track(&fixture.repo);
    choosing_key(track, 1, {2, -1});
    // A key on a held frame copies the shown choice and enters its uses
    // (palette 0 for no choice).
    KeyCell* held = track.make_key_at(4);
    auto* d = static_cast<PaletteKeyCell*>(held)->palette_data();
    ASSERT_NE(d->selection(), nullptr);
    EXPECT_EQ(d->selected_palette(0), 2);
    EXPECT_EQ(d->selected_palette(1), -1);
    // One use each for the key at 1 and for the new key.
    EXPECT_EQ(fixture.uses(2), 2);
    EXPECT_EQ(fixture.uses(0), 2);
    // remove_key_cell gives the key to the caller, who has to delete it, and its uses end with the
    // removal.
    delete track.remove_key_cell(held);
    EXPECT_EQ(fixture.uses(2), 1);
    EXPECT_EQ(fixture.uses(0), 1);
    // Removing a key can change the label, so the cached one is dropped.
    EXPECT_FALSE(track.label_valid());
}

// Every key choosing {2, none} holds one use of palettes 2 and 0, however it
// came in or went out: made, taken out and put back by undo and redo, deleted,
// or pasted as a copy.
TEST(PaletteTrackKeys, UsesFollowTheKeysThroughUndoRedoAndPaste) {
    enum Op { kMake, kTakeOut, kPutBack, kPaste };
    struct Step {
        Op op;
        int frame;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"made, undone, redone, undone", {{kMake, 4}, {kTakeOut, 4}, {kPutBack, 4}, {kTakeOut, 4}}},
        {"made, undone and redone twice", {{kMake, 4}, {kTakeOut, 4}, {kPutBack, 4}, {kTakeOut, 4}, {kPutBack, 4}}},
        {"first key deleted, undone, redone", {{kTakeOut, 1}, {kPutBack, 1}, {kTakeOut, 1}, {kPutBack, 1}}},
        {"pasted, undone, redone, undone", {{kPaste, 6}, {kTakeOut, 6}, {kPutBack, 6}, {kTakeOut, 6}}},
        {"made key deleted, undone", {{kMake, 3}, {kTakeOut, 3}, {kPutBack, 3}, {kTakeOut, 1}, {kPutBack, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Palettes fixture;
        TestPaletteTrack track(&fixture.repo);
        choosing_key(track, 1, {2, -1});
        // Used as a stack: putting back takes the key that was taken out last. These keys are
        // owned here, not by the track, and must hold no uses while they wait.
        std::vector<std::unique_ptr<KeyCell>> out;  // keys an undo record would hold
        // Stays on through all the steps. A release too many leaves the count at 0, so the counts
        // alone could hide it, but the message would still appear.
        testing::internal::CaptureStderr();
        for (const Step& s : c.steps) {
            if (s.op == kMake) {
                track.make_key_at(s.frame);
            } else if (s.op == kTakeOut) {
                out.emplace_back(track.remove_key_cell(track.find_key(s.frame)));
            } else if (s.op == kPutBack) {
                // The track owns the key again, so the pointer is released before the emptied slot
                // is dropped.
                track.insert_key_cell(out.back().release(), s.frame);
                out.pop_back();
            } else {
                KeyCell* copy = static_cast<KeyCell*>(track.first_key_cell()->clone());
                // A clone carries the id and frame of the key it came from. Both are set anew, so
                // that the copy does not pass for the original; the frame to paste at is given
                // separately.
                copy->set_id(0);
                copy->set_frame(1);
                track.paste_keys(s.frame, &copy, 1);
            }
            // Each key holds one use of palette 2 and one of palette 0, so both counts must equal
            // the number of keys after every step, down to 0 when the only key is out.
            const int keys = static_cast<int>(track.list_key_cells().size());
            EXPECT_EQ(fixture.uses(2), keys) << "after step at frame " << s.frame;
            EXPECT_EQ(fixture.uses(0), keys) << "after step at frame " << s.frame;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("released more often"), std::string::npos) << err;
    }
}

TEST(PaletteTrackKeys, AKeyInsideABlendMakesItsPalettesReal) {
    Palettes fixture;
    // New palettes are files of the model's folder.
    TempFolder tmp;
    const std::string folder = tmp.file("Day.crm");
    std::filesystem::create_directories(folder);
    fixture.repo.set_model_reference(kModel, new QORFileReference(QORString(folder.c_str())));
    // Records each new palette the track asks to have chosen, with its key, model and position,
    // for the checks below.
    dopingtest::LengtheningServices services;
    TestPaletteTrack track(&fixture.repo);
    PaletteKeyCell* k1 = choosing_key(track, 1, {1, 2});
    PaletteKeyCell* k2 = choosing_key(track, 9, {3, 1});
    for (int i = 0; i < 2; ++i) {
        // Gives each selection the palettes that belong to its stored positions: Day and Night for
        // the first key, Dusk and Day for the second. The blend needs the palettes themselves, not
        // just their positions.
        k1->palette_data()->selection()->set_palette(i, fixture.palettes[static_cast<std::size_t>(1 + i)].get(), false);
        k2->palette_data()->selection()->set_palette(i, fixture.palettes[static_cast<std::size_t>(3 - 2 * i)].get(), false);
    }
    k1->set_interpolation_mode(kKeyInterpolate);
    const int before = fixture.repo.palette_count(kModel);
    // Taken after both keys are in and before the third is made, so that the comparison at the end
    // shows what the third key alone added and gave back.
    std::vector<int> uses_before;
    for (int i = 0; i < before; ++i) uses_before.push_back(fixture.uses(i));
    KeyCell* inside = track.make_key_at(4);
    // One new palette per model, each chosen through one undoable change.
    EXPECT_EQ(fixture.repo.palette_count(kModel), before + 2);
    ASSERT_EQ(services.new_palettes.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(services.new_palettes[static_cast<std::size_t>(i)].key, inside);
        EXPECT_EQ(services.new_palettes[static_cast<std::size_t>(i)].model, i);
        const int position = services.new_palettes[static_cast<std::size_t>(i)].position;
        // New palettes are appended after the four of the fixture, so the two models get positions
        // 4 and 5.
        EXPECT_EQ(position, before + i);
        EXPECT_EQ(std::string(fixture.repo.palette_name(kModel, position).c_str()).rfind("New-", 0), 0u);
    }
    // The new key holds no palette of the blend, which the insertion freed.
    const PaletteSelectionList* s = static_cast<PaletteKeyCell*>(inside)->palette_data()->selection();
    ASSERT_NE(s, nullptr);
    // Both pointers must be null, as the blended palettes were temporary; the key's choice goes by
    // position instead.
    EXPECT_EQ(s->palette(0), nullptr);
    EXPECT_EQ(s->palette(1), nullptr);
    // Taking the key out again (its undo) gives back exactly the uses it took.
    testing::internal::CaptureStderr();
    delete track.remove_key_cell(inside);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    // Compares the four original palettes. A use entered at insertion but not given back would
    // leave one of these counts too high.
    for (int i = 0; i < before; ++i) EXPECT_EQ(fixture.uses(i), uses_before[static_cast<std::size_t>(i)]) << i;
}

TEST(PaletteTrackKeys, DeletedPalettesFallBackToTheModelsFirst) {
    Palettes fixture;
    TestPaletteTrack track(&fixture.repo);
    choosing_key(track, 1, {2, 1});
    PaletteColumnWatcher watcher(&track);
    // The watcher is called directly, as the repository would on a deletion. The choice of 2 goes
    // back to none and becomes a use of palette 0, while the second model's choice of 1 stays as
    // it is.
    watcher.palette_deleted(kModel, 2);
    const auto* d = static_cast<PaletteKeyCell*>(track.first_key_cell())->palette_data();
    EXPECT_EQ(d->selected_palette(0), -1);
    EXPECT_EQ(d->selected_palette(1), 1);
    EXPECT_EQ(fixture.uses(0), 1);
}

TEST(PaletteTrackModels, WithoutALevelTheKeysLoseTheirChoices) {
    Palettes fixture;
    TestPaletteTrack track(&fixture.repo);
    choosing_key(track, 1, {1, 2});
    track.set_models(new LevelModelList(nullptr, nullptr, nullptr));
    // The track has no level here, so there is nothing to take models from: the list is dropped
    // and the keys' selections with it.
    track.sync_models();
    EXPECT_EQ(track.models(), nullptr);
    // -1 says that there is no model list, as distinct from a list with no models.
    EXPECT_EQ(track.model_count(), -1);
    EXPECT_EQ(track.palettes_at(1), nullptr);
}

// ---- finding the level along first inputs

namespace {

// A bare node with a chosen number of inputs and one output, just enough to build wires for the
// search.
class WalkNode : public CNode {
public:
    explicit WalkNode(int inputs) {
        set_inputs(new CNodeChannelSet(this, inputs));
        set_outputs(new CNodeChannelSet(this, 1));
    }
    ~WalkNode() override {
        // The node at the receiving end owns its wires. In the test below sources are declared
        // before the nodes they feed, so they are destroyed later and a wire is deleted while both
        // its ends exist.
        for (CNodeConnection* c : made) delete c;
    }
    int type_id() const override { return 7; }
    CNodeOp* make_op(int) override { return nullptr; }
    QORString name() const override { return QORString("walk"); }
    // A wire from the source's output into input i.
    void wire_from(WalkNode& source, int i = 0) {
        auto* c = new CNodeConnection(source.output_channel(0), input_channel(i));
        // Added at the input, since the search goes from a node back to its sources. Wires of one
        // input keep the order in which they were made, and that order decides which is followed.
        input_channel(i)->add_connection(c);
        made.push_back(c);
    }
    std::vector<CNodeConnection*> made;
};

// Both a node and a level, so the search can reach it as a node and recognise it as a level.
// Having no inputs, it also ends a chain.
class WalkLevel : public WalkNode, public InkPaintLevel {
public:
    WalkLevel() : WalkNode(0) {}
};

// A track whose column is shown by the given node.
class NodeColumn : public SubColumn {
public:
    explicit NodeColumn(CNode* n) : node(n) {}
    CNode* column_node() const override { return node; }
    CNode* node;
};

// Leaves level() as it is, unlike the track used above, so that the real search runs. Only the
// repository is cut out.
class WalkingTrack : public PaletteSubColumn {
public:
    KaldraPaletteRepo* repository() const override { return nullptr; }
};

}  // namespace

// From mix the search takes the first input to filter, and there the last wire, to level.
// other_level was wired in earlier and plain sits on the second input of mix, so neither may
// influence the answer.
TEST(PaletteTrackModels, TheLevelIsFoundAlongTheLastWireOfFirstInputs) {
    WalkLevel level;
    WalkLevel other_level;
    WalkNode plain(0), filter(1), mix(2), looping(1);
    filter.wire_from(other_level);
    filter.wire_from(level);     // the last wire of the first input is followed
    mix.wire_from(plain, 1);      // second inputs are not
    mix.wire_from(filter, 0);
    // This case also checks that the search ends: following first inputs without a limit would go
    // round for ever.
    looping.wire_from(looping);  // a node wired into itself has no level
    struct Case {
        const char* what;
        CNode* start;
        InkPaintLevel* found;
    } cases[] = {
        {"the level itself", &level, &level},
        {"through two nodes", &mix, &level},
        {"a chain ending elsewhere", &plain, nullptr},
        {"a loop", &looping, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NodeColumn column(c.start);
        WalkingTrack track;
        // The search starts at the node of the parent column, so the parent must be set before the
        // level is asked for. The column is declared before the track and so outlives it.
        track.set_parent(&column);
        EXPECT_EQ(track.level(), c.found);
    }
}
