// The generated builder code, compiled into this test, rebuilds the layout it
// was written from, item by item.
#include <gtest/gtest.h>

#include <string>

#include "EveryKindLayout.h"

// The definition is the text that write_round_trip prints, so name and parameter here must match
// the header line it writes, or the test does not link.
void describe_generated(LayoutBuilder& l);

namespace {

// Each combo value is followed by a bar and the count comes last: values A and B give "A|B|2", an
// empty combo gives "0". Other kinds give an empty string, and that early return is what makes the
// cast below valid.
std::string values_of(const LayoutItem& item) {
    std::string s;
    if (item.kind() != kComboKind) return s;
    const auto& combo = static_cast<const ComboItem&>(item);
    for (int i = 0; i < combo.count(); ++i) s += std::string(combo.values()[i].c_str()) + "|";
    return s + std::to_string(combo.count());
}

// Every field the builder can set, as text, so that a mismatch names itself.
std::string describe(const LayoutItem& item) {
    // Coordinates go through std::to_string, which prints six decimals (5 becomes "5.000000"), so
    // a smaller difference would not show.
    std::string s = std::to_string(item.kind()) + " " + std::to_string(item.id()) + " " + item.name().c_str() +
                    " [" + item.label().c_str() + "] " + std::to_string(item.rect().min_x()) + "," +
                    std::to_string(item.rect().min_y()) + "," + std::to_string(item.rect().max_x()) + "," +
                    std::to_string(item.rect().max_y()) + " a=" + std::to_string(item.anchor_id()) + "/" +
                    item.anchor_name().c_str() + " m=" + std::to_string(item.h_mode()) +
                    std::to_string(item.v_mode());
    // These are separate tests, not an else chain, so an item whose class derives from another of
    // them gets both parts.
    if (const auto* b = dynamic_cast<const ButtonItem*>(&item)) s += " bitmap=" + std::to_string(b->bitmap);
    if (const auto* r = dynamic_cast<const RadioButtonItem*>(&item))
        s += " radio=" + std::to_string(r->leader_id) + "," + std::to_string(r->member) + "," +
             std::to_string(r->group_size);
    if (const auto* e = dynamic_cast<const EditItem*>(&item)) s += " edit=" + std::to_string(e->edit_kind);
    if (const auto* l = dynamic_cast<const ListItem*>(&item)) s += " single=" + std::to_string(l->single_select);
    if (const auto* c = dynamic_cast<const CanvasItem*>(&item))
        s += " canvas=" + std::to_string(c->graphic) + std::to_string(c->opengl);
    return s + " " + values_of(item);
}

TEST(LayoutCodeRoundTrip, GeneratedCodeRebuildsEveryItem) {
    LayoutBuilder reference(kEveryKindLayout);
    describe_every_kind(reference);
    LayoutBuilder generated(kEveryKindLayout);
    describe_generated(generated);

    const PanelLayout& a = *reference.layout();
    const PanelLayout& b = *generated.layout();
    EXPECT_EQ(a.initial_size().x, b.initial_size().x);
    EXPECT_EQ(a.initial_size().y, b.initial_size().y);
    // The loop indexes both layouts by the reference's count, so a shorter generated layout must
    // stop the test here.
    ASSERT_EQ(a.item_count(), b.item_count());
    for (int i = 0; i < a.item_count(); ++i) EXPECT_EQ(describe(*a.item_at(i)), describe(*b.item_at(i))) << "item " << i;
}

}  // namespace
