// Cut, copy, paste and delete of selected glyphs through a clipboard in
// memory: providers, paste offsets, the stored list and hostile clipboard data.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "CapturedStderr.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "FakeClipboardService.h"
#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "GlyphClipBoard.h"
#include "GlyphClipboardCommands.h"
#include "GlyphToolkit.h"
#include "GlyphFakes.h"
#include "GlyphOffset.h"
#include "ObjectPayload.h"
#include "QtTestEnv.h"
#include "StreamRoundTrip.h"
// After the headers above: Qt's keyword macros clash with QORStringSet::slots.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Every rectangle that a clipboard object pasted, in order.
std::vector<std::string>& pasted_log() {
    // One log for the whole program run, filled by paste() on objects that the tests can't reach.
    // It outlives each test, so SetUp() has to empty it.
    static std::vector<std::string> log;
    return log;
}

// The material of one provider: a rectangle, pasted as a new glyph.
class RectClipObject : public GlyphClipBoardObject {
    QOR_DECLARE_CLASS(RectClipObject)
public:
    explicit RectClipObject(const QORRectangle& r) : rect(r) {}
    explicit RectClipObject(QORIStream& in) : GlyphClipBoardObject(in) {
        // The base part is read first by its own constructor, then the four numbers in the order
        // storer() writes them. They start at zero, so they have a value even if the stream sets
        // none.
        double v[4] = {};
        for (double& d : v) in >> d;
        rect = QORRectangle(Vector2(v[0], v[1]), Vector2(v[2], v[3]));
    }
    void storer(QOROStream& out) const override {
        GlyphClipBoardObject::storer(out);
        // Minimum corner before maximum, x before y; the reading constructor relies on this order,
        // so the two have to change together.
        for (double d : {rect.inq_min().x, rect.inq_min().y, rect.inq_max().x, rect.inq_max().y}) out << d;
    }
    void paste(GlyphToolkit*, GlyphCanvas* cursor, const Vector2& offset) override {
        // Both corners move by the offset, so the size stays: (1, 2)-(3, 4) with offset (10, 10)
        // becomes (11, 12)-(13, 14).
        QORRectangle r(rect.inq_min() + offset, rect.inq_max() + offset);
        pasted_log().push_back(rect_text(r));
        auto* g = new TestGlyph;
        g->next_bounds = BoundRect(r);
        // The cursor has to stand on a group, as the new glyph becomes its member. The toolkit is
        // not used, so a site may pass null. The glyph stays in the tree until the site's
        // destructor deletes it.
        cursor->inq_current()->add_sub(0, g);
    }
    QORRectangle rect;
};

}  // namespace

QOR_DEFINE_CLASS(RectClipObject, "GlyphClipBoardObject", -1)

namespace {

class RectProvider : public GlyphClipBoardProvider {
public:
    explicit RectProvider(QORRectangle r, bool makes_objects = true) : rect(r), makes_objects_(makes_objects) {}
    QORRectangle rect;
    int cuts = 0, copies = 0;
    GlyphClipBoardObject* make_cut_object() override {
        ++cuts;
        // Null stands for a provider with nothing to store. The call is counted all the same, and
        // inq_copy_bounds() still answers with the rectangle.
        return makes_objects_ ? new RectClipObject(rect) : nullptr;
    }
    GlyphClipBoardObject* make_copy_object() override {
        ++copies;
        return makes_objects_ ? new RectClipObject(rect) : nullptr;
    }
    QORRectangle inq_copy_bounds() override { return rect; }

private:
    bool makes_objects_;
};

// A glyph that names a provider and answers delete requests as told.
class ClipGlyph : public TestGlyph {
public:
    // The provider may be null, for a glyph that offers no material. goes is the answer to a
    // delete request: true lets the glyph be deleted, false keeps it. deaths, if given, has to
    // outlive the glyph, whose destructor counts there.
    explicit ClipGlyph(RectProvider* p, bool goes = true, int* deaths = nullptr)
        : provider(p), goes_(goes), deaths_(deaths) {}
    ~ClipGlyph() override {
        if (deaths_) ++*deaths_;
    }
    GlyphClipBoardProvider* inq_clipboard_provider(GlyphCanvas*) override { return provider; }
    bool delete_selected_parts() override {
        ++delete_asks;
        return goes_;
    }
    RectProvider* provider;
    int delete_asks = 0;

private:
    bool goes_;
    int* deaths_;
};

class ClipboardWindow : public GlyphRootWindow {
public:
    std::vector<std::string> log;
    void repaint(const QORRectangle& r) override { log.push_back("repaint " + rect_text(r)); }
    // A fixed area, so a repaint of everything visible can be recognised in the log as "repaint 0
    // 0 100 100".
    QORRectangle inq_visible_rect() override { return QORRectangle(Vector2(0, 0), Vector2(100, 100)); }
    void update_requested() override {}
    void glyphs_changed(int) override {}
};

// One glyph tree in its window, with a cursor on its content group: what a
// glyph toolkit offers the commands.
struct TreeSite : GlyphClipboardSite {
    ClipboardWindow window;
    GlyphCanvasRoot root{&window};
    GlyphCanvas cursor;

    TreeSite() {
        cursor.set_root(&root);
        // Steps from the root to its content group, the place where pastes add their glyphs.
        cursor.push_instance(root.inq_content()->find_instance_in(&root));
    }
    // Goes through a copy of the member list, so that deleting a glyph can't upset the loop. The
    // exact type is compared because ClipGlyph derives from TestGlyph: a dynamic_cast would match
    // the tests' stack glyphs as well and delete them.
    ~TreeSite() override {
        // What the pastes made; the tests' own glyphs are on their stacks.
        for (Glyph* g : std::vector<Glyph*>(*root.inq_content()->inq_sub_glyphs()))
            if (typeid(*g) == typeid(TestGlyph)) delete g;
    }
    GlyphToolkit* inq_toolkit() override { return nullptr; }
    GlyphCanvas* inq_glyph_canvas() override { return &cursor; }
    GlyphCanvasRoot* inq_host() override { return &root; }
    void* inq_clipboard_owner() override { return &window; }
};

struct Clipboard : ::testing::Test, TreeSite {
    // Declared before the board, which is built on it, so the service exists first and goes last.
    FakeClipboardService service;
    QORClipboard board{service};

    void SetUp() override { pasted_log().clear(); }

    // A cursor on the glyph in its placement in the group.
    GlyphCanvas at(Glyph* glyph, GlyphGroup* group) {
        GlyphCanvas c(cursor);
        c.push_instance(glyph->find_instance_in(group));
        return c;
    }
    void place_and_select(Glyph* glyph) {
        root.inq_content()->add_sub(0, glyph);
        // The cursor here is a temporary. The selection outlives it, because it belongs to the
        // placement and is seen by other cursors on the same tree.
        at(glyph, root.inq_content()).select(0);
    }
    std::unique_ptr<GlyphClipBoardObjectList> stored() {
        // Reads back the bytes the service holds under the glyph format, so tests see what another
        // reader would. Null means that nothing was stored or that the bytes could not be read.
        auto it = service.content.find(kGlyphClipboardFormat);
        if (it == service.content.end()) return nullptr;
        return read_glyph_clipboard_list(it->second.data(), it->second.size());
    }
    int selected_count() { return static_cast<int>(cursor.inq_selection()->size()); }
};

TEST_F(Clipboard, GlyphsSharingAProviderGiveOneObjectAndTheCornerOfTheirMaterial) {
    RectProvider shared(QORRectangle(Vector2(10, 20), Vector2(30, 40)));
    RectProvider empty(QORRectangle(Vector2(5, 50), Vector2(6, 60)), false);
    ClipGlyph a(&shared), b(&shared), c(&empty);
    for (ClipGlyph* g : {&a, &b, &c}) place_and_select(g);
    // Selecting may already have caused repaints; what the log holds afterwards comes from the
    // copy.
    window.log.clear();

    copy_glyphs(this, board);
    EXPECT_EQ(shared.copies, 1);
    EXPECT_EQ(empty.copies, 1);
    EXPECT_EQ(service.order, (std::vector<std::string>{"GlyphClipBoardObjectList"}));
    auto list = stored();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->inq_objects()->size(), 1u) << "the provider without an object gives only its bounds";
    EXPECT_EQ(rect_text(static_cast<RectClipObject*>((*list->inq_objects())[0])->rect), "10 20 30 40");
    // The smallest x and the smallest y are taken separately: 5 from the empty provider's bounds,
    // 20 from the shared one's. No single rectangle has this corner.
    EXPECT_EQ(point_text(list->inq_reference_point()), "5 20");
    EXPECT_EQ(window.log, (std::vector<std::string>{"repaint 0 0 100 100"}));
    EXPECT_EQ(point_text(cursor.inq_paste_origin()), "15 30") << "the corner moved on by (10, 10)";
}

TEST_F(Clipboard, PastesCascadeAfterACopyAndStartInPlaceAfterACut) {
    struct Case {
        GlyphStoreMode mode;
        std::vector<std::string> pastes;
    };
    // An object moves by the paste origin less the stored corner (1, 2), and each paste then moves
    // the origin on by (10, 10). A copy leaves the origin at (11, 12), so the first paste is
    // already shifted by (10, 10); a cut leaves it at (1, 2), a shift of zero.
    const Case cases[] = {
        {GlyphStoreMode::kCopy, {"11 12 13 14", "21 22 23 24"}},
        {GlyphStoreMode::kCut, {"1 2 3 4", "11 12 13 14"}},
    };
    for (const Case& c : cases) {
        pasted_log().clear();
        RectProvider provider(QORRectangle(Vector2(1, 2), Vector2(3, 4)));
        ClipGlyph glyph(&provider);
        place_and_select(&glyph);
        store_glyphs(this, c.mode, board);
        EXPECT_EQ(provider.cuts, c.mode == GlyphStoreMode::kCut ? 1 : 0);
        paste_glyphs(this, board);
        paste_glyphs(this, board);
        EXPECT_EQ(pasted_log(), c.pastes);
        // The glyph ends with this round, so it leaves the tree before the next case places
        // another.
        root.inq_content()->remove_sub(&glyph);
    }
}

TEST_F(Clipboard, PastingDeselectsTheSelectionFirst) {
    RectProvider provider(QORRectangle(Vector2(0, 0), Vector2(8, 8)));
    ClipGlyph glyph(&provider);
    place_and_select(&glyph);
    copy_glyphs(this, board);
    ASSERT_EQ(selected_count(), 1);
    window.log.clear();

    paste_glyphs(this, board);
    EXPECT_FALSE(at(&glyph, root.inq_content()).is_current_selected());
    EXPECT_EQ(selected_count(), 0);
    EXPECT_FALSE(window.log.empty()) << "the deselected glyph was repainted";
    EXPECT_EQ(pasted_log().size(), 1u);
}

TEST_F(Clipboard, NothingIsStoredWithoutAProviderNorPastedWithoutAList) {
    ClipGlyph orphan(nullptr);
    place_and_select(&orphan);
    copy_glyphs(this, board);
    // The put is not even begun, so a copy without material leaves what the clipboard held before.
    EXPECT_EQ(service.puts_started, 0);
    EXPECT_EQ(point_text(cursor.inq_paste_origin()), "0 0");

    service.set_text("plain text from another program");
    paste_glyphs(this, board);
    EXPECT_TRUE(pasted_log().empty());
    EXPECT_EQ(point_text(cursor.inq_paste_origin()), "0 0") << "a paste that found nothing leaves the origin";
}

TEST_F(Clipboard, ListStoresTheCornerThenTheObjects) {
    auto* objects = new GlyphClipBoardObjectPtrEDList;
    objects->push_back(new RectClipObject(QORRectangle(Vector2(1, 1), Vector2(2, 2))));
    // A null element is kept in its place, so the list read back has two entries and not one.
    objects->push_back(nullptr);
    const GlyphClipBoardObjectList list(objects, Vector2(-3, 7));
    auto back = roundtrip::round_trip<GlyphClipBoardObjectList>(true, &list);
    ASSERT_EQ(back.error, 0);
    EXPECT_EQ(point_text(back.object->inq_reference_point()), "-3 7");
    ASSERT_EQ(back.object->inq_objects()->size(), 2u);
    EXPECT_EQ((*back.object->inq_objects())[1], nullptr);

    Vector2 corner(4, 5);
    GlyphClipBoardObjectPtrEDList none;
    // Writes the body by hand, corner first. A round trip alone would still pass if writer and
    // reader swapped the two fields together; this fixes the order for data stored earlier.
    roundtrip::Record record(GlyphClipBoardObjectList::descriptor(), [&](QOROStream& out) {
        out << static_cast<const QORObject*>(&corner);
        out << static_cast<const QORObject*>(&none);
    });
    auto written = roundtrip::read_object<GlyphClipBoardObjectList>(roundtrip::write_object(true, &record));
    ASSERT_EQ(written.error, 0);
    EXPECT_EQ(point_text(written.object->inq_reference_point()), "4 5");
    EXPECT_TRUE(written.object->inq_objects()->empty());
}

TEST_F(Clipboard, HostileClipboardDataPastesNothing) {
    RectClipObject good(QORRectangle(Vector2(0, 0), Vector2(1, 1)));
    QORString not_an_object("text");
    Vector2 corner(0, 0);
    // A list body: the corner, then a list record holding the given elements.
    const auto list_of = [&](std::vector<const QORObject*> elements) {
        // The closure runs after list_of() has returned, so it holds the elements by value. The
        // corner belongs to the test and outlives it, so a reference is enough.
        return [&corner, elements](QOROStream& out) {
            out << static_cast<const QORObject*>(&corner);
            roundtrip::Record list(GlyphClipBoardObjectPtrEDList::descriptor(), [elements](QOROStream& o) {
                // The body of the list: the number of elements, then for each a 1 followed by the
                // object.
                o << static_cast<int>(elements.size());
                for (const QORObject* e : elements) {
                    o << 1;
                    o << e;
                }
            });
            out << static_cast<const QORObject*>(&list);
        };
    };
    const auto payload_of = [](ClassDescriptor* d, const std::function<void(QOROStream&)>& body) {
        roundtrip::Record record(d, body);
        return *write_object_payload(record);
    };
    // Built by the same helpers as the bad payloads, so a refusal below is due to what was altered
    // and not to how the bytes were made.
    const PayloadBytes sound = payload_of(GlyphClipBoardObjectList::descriptor(), list_of({&good}));
    struct Case {
        const char* what;
        PayloadBytes bytes;
    };
    // In the first case a good object comes before the bad one and must not be pasted either: the
    // list is taken whole or not at all.
    const Case cases[] = {
        {"an element that is not a clipboard object",
         payload_of(GlyphClipBoardObjectList::descriptor(), list_of({&good, &not_an_object}))},
        {"the same element twice", payload_of(GlyphClipBoardObjectList::descriptor(), list_of({&good, &good}))},
        {"another class under the format", payload_of(Vector2::descriptor(), [](QOROStream& out) {
             out << 1.0;
             out << 2.0;
         })},
        {"a truncated list", PayloadBytes(sound.begin(), sound.begin() + sound.size() / 2)},
        {"no bytes", PayloadBytes()},
    };
    ASSERT_TRUE(read_glyph_clipboard_list(sound.data(), sound.size())) << "the sound payload reads";
    for (const Case& c : cases) {
        pasted_log().clear();
        service.begin_put();
        service.put(kGlyphClipboardFormat, c.bytes);
        service.end_put();
        // Catches what the refused read may print, so it doesn't clutter the test output; the text
        // itself is not checked.
        stderr_of([&] { paste_glyphs(this, board); });
        EXPECT_TRUE(pasted_log().empty()) << c.what;
        EXPECT_EQ(point_text(cursor.inq_paste_origin()), "0 0") << c.what;
    }
}

TEST_F(Clipboard, DeleteTakesEachGlyphOnceAndLeavesThoseThatKeepThemselves) {
    int deaths = 0;
    // On the heap, because delete_selected_glyphs() deletes a glyph that agrees to go. The one
    // that refuses can be on the stack, since it has to survive the call.
    auto* twice = new ClipGlyph(nullptr, true, &deaths);
    ClipGlyph keeps(nullptr, false, &deaths);
    GlyphGroup other;
    root.inq_content()->add_sub(0, &other);
    place_and_select(twice);
    other.add_sub(0, twice);
    at(twice, &other).select(0);
    place_and_select(&keeps);
    ASSERT_EQ(selected_count(), 3) << "the glyph is selected in both placements";

    delete_selected_glyphs(this);
    // Selected in two placements yet deleted once; a second delete would touch a glyph that is
    // already gone. Its place in the other group has to vanish with it, as the empty member list
    // shows.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(keeps.delete_asks, 1);
    EXPECT_TRUE(other.inq_sub_glyphs()->empty());
    EXPECT_EQ(selected_count(), 1);
    root.inq_content()->remove_sub(&keeps);
    root.inq_content()->remove_sub(&other);
}

// The copy travels through the system clipboard under its MIME type, so
// that another window, or another instance of the program, can paste it.
TEST_F(Clipboard, CopyInOneTreePastesIntoAnotherThroughTheSystemClipboard) {
    // Qt's clipboard needs a running QGuiApplication, so this comes before the first call that
    // uses the system clipboard.
    test_app();
    RectProvider provider(QORRectangle(Vector2(2, 2), Vector2(4, 6)));
    ClipGlyph glyph(&provider);
    place_and_select(&glyph);
    copy_glyphs(this);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The name is spelled out instead of taken from a constant, because it is what two instances
    // of the program agree on: changing it would end the exchange between them.
    EXPECT_TRUE(data->hasFormat("application/x-qor-GlyphClipBoardObjectList"));

    TreeSite other;
    paste_glyphs(&other);
    // The stored corner is (2, 2) and the second tree's origin is still (0, 0), so the offset is
    // (-2, -2): the first tree's paste origin does not travel with the data.
    EXPECT_EQ(pasted_log(), (std::vector<std::string>{"0 0 2 4"})) << "its corner at the second tree's paste origin";
    EXPECT_EQ(other.root.inq_content()->inq_sub_glyphs()->size(), 1u);
    QGuiApplication::clipboard()->setText("text");
    paste_glyphs(&other);
    EXPECT_EQ(pasted_log().size(), 1u) << "text from another program pastes nothing";
}

TEST_F(Clipboard, ToolkitActionsCopyInOneWindowAndPasteInAnotherThroughTheSystemClipboard) {
    test_app();
    // Works on the same root as the fixture's cursor, so a selection made through that cursor is
    // the one this toolkit copies and cuts.
    GlyphToolkit first(&root);
    RectProvider provider(QORRectangle(Vector2(2, 2), Vector2(4, 6)));
    ClipGlyph glyph(&provider);
    place_and_select(&glyph);
    EXPECT_TRUE(first.do_glyph_action(GlyphToolkit::kCopy));

    TreeSite other;
    // Declared after the tree it works on, so it is destroyed before that tree's root.
    GlyphToolkit second(&other.root);
    EXPECT_TRUE(second.do_glyph_action(GlyphToolkit::kPaste));
    EXPECT_TRUE(second.do_glyph_action(GlyphToolkit::kPaste));
    // The first offset is (0, 0) - (2, 2); the second is (10, 10) - (2, 2) = (8, 8), which puts
    // the corner at (10, 10).
    EXPECT_EQ(pasted_log(), (std::vector<std::string>{"0 0 2 4", "10 10 12 14"}))
        << "the second window's paste origin, then moved on by (10, 10)";
    EXPECT_EQ(other.root.inq_content()->inq_sub_glyphs()->size(), 2u);

    // The pastes cleared the selection of the second tree, not of the first, so there is still a
    // glyph here to cut.
    EXPECT_TRUE(first.do_glyph_action(GlyphToolkit::kCut));
    EXPECT_EQ(provider.cuts, 1);
    // The cut asked the provider for its object and left the glyph in place, so the stack glyph is
    // taken out by hand.
    root.inq_content()->remove_sub(&glyph);
}

}  // namespace
