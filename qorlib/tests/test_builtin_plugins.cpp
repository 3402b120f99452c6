/*
 * Checks that a provider runs the factories of its table in slot order, whatever order they were
 * set in, and that a slot takes one factory and refuses a second. The fake factories append their
 * number to one shared vector and the fake listeners append their name to another, and the tests
 * compare these with the expected sequence. Both vectors outlive a test, so they are cleared
 * before the start-up being measured. The last test uses the program-wide table and listener list
 * instead of a local table.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "BuiltinPluginProvider.h"
#include "StartupListeners.h"

namespace {

std::vector<int> built;

// One factory per slot, recording the slot it stands for.
template <int N>
bool record() {
    built.push_back(N);
    return true;
}
// Records the call before failing, so a test can tell a factory that ran and failed from one that
// was not run.
bool fails() {
    built.push_back(-1);
    return false;
}

// Expands to record<0>, record<1> and so on, so the factory at index i reports i and results
// compare directly with slot numbers.
template <int... N>
std::vector<BuiltinPluginFactory> factories(std::integer_sequence<int, N...>) {
    return {&record<N>...};
}

constexpr int kSlots = static_cast<int>(BuiltinPlugin::Count);

std::vector<std::string> heard;

class NamedListener : public StartupListener {
public:
    explicit NamedListener(std::string name) : name_(std::move(name)) {}
    void startup() override { heard.push_back(name_); }

private:
    std::string name_;
};

}  // namespace

TEST(BuiltinPlugins, TheTableHasTheSlotsInStartUpOrder) {
    EXPECT_EQ(kSlots, 25);
    EXPECT_EQ(static_cast<int>(BuiltinPlugin::VectorLibrary), 0);
    EXPECT_EQ(static_cast<int>(BuiltinPlugin::VectorToolsUiRegistrar), 1);
    EXPECT_EQ(static_cast<int>(BuiltinPlugin::InkPaintLibrary), 2);
    EXPECT_EQ(static_cast<int>(BuiltinPlugin::register_sound_command), 6);
    EXPECT_EQ(static_cast<int>(BuiltinPlugin::ImageArithmeticLibrary), 7);
    EXPECT_EQ(static_cast<int>(BuiltinPlugin::GradientLibrary), 12);
    EXPECT_EQ(static_cast<int>(BuiltinPlugin::RegistrationUiRegistrar), 20);
    EXPECT_EQ(static_cast<int>(BuiltinPlugin::World3DLibrary), 24);
}

TEST(BuiltinPlugins, SlotsAreBuiltInTableOrderWhateverTheRegistrationOrder) {
    const auto all = factories(std::make_integer_sequence<int, kSlots>());
    BuiltinPluginTable table;
    for (int i = kSlots - 1; i >= 0; --i) EXPECT_TRUE(table.set(static_cast<BuiltinPlugin>(i), all[i]));
    built.clear();
    BuiltinPluginProvider provider(table);
    provider.startup();
    std::vector<int> expected;
    for (int i = 0; i < kSlots; ++i) expected.push_back(i);
    EXPECT_EQ(built, expected);
    EXPECT_EQ(provider.built(), kSlots);
    // Once per provider: a second start-up would register every class again.
    provider.startup();
    EXPECT_EQ(built.size(), static_cast<size_t>(kSlots));
}

TEST(BuiltinPlugins, FailedAndEmptySlotsAreSkipped) {
    BuiltinPluginTable table;
    table.set(BuiltinPlugin::VectorLibrary, &record<0>);
    table.set(BuiltinPlugin::InkPaintLibrary, &fails);
    table.set(BuiltinPlugin::FiltersLibrary, &record<10>);
    table.set(BuiltinPlugin::World3DLibrary, &record<24>);
    built.clear();
    BuiltinPluginProvider provider(table);
    provider.startup();
    EXPECT_EQ(built, (std::vector<int>{0, -1, 10, 24}));
    // Four factories ran, but the one in slot 2 returned false, so the count is 3 while the vector
    // has 4 entries.
    EXPECT_EQ(provider.built(), 3);
}

TEST(BuiltinPlugins, ASlotIsFilledOnce) {
    BuiltinPluginTable table;
    EXPECT_TRUE(table.set(BuiltinPlugin::OrderLibrary, &record<15>));
    EXPECT_FALSE(table.set(BuiltinPlugin::OrderLibrary, &record<99>));
    EXPECT_EQ(table.at(BuiltinPlugin::OrderLibrary), &record<15>);
    // Count is one past the last slot and -1 lies before the first, so both ends of the range are
    // refused.
    EXPECT_FALSE(table.set(BuiltinPlugin::Count, &record<1>));
    EXPECT_FALSE(table.set(static_cast<BuiltinPlugin>(-1), &record<1>));
    EXPECT_FALSE(table.set(BuiltinPlugin::GradientLibrary, nullptr));
    EXPECT_EQ(table.at(BuiltinPlugin::GradientLibrary), nullptr);
    EXPECT_EQ(table.at(BuiltinPlugin::Count), nullptr);
}

// The program's provider listens with the others, in the order they were added,
// and builds the program's table.
TEST(BuiltinPlugins, TheProgramsProviderRunsWithTheStartUpListeners) {
    ASSERT_TRUE(register_builtin_plugin(BuiltinPlugin::Scene3DNodeLibrary, &record<23>));
    add_startup_listener(new NamedListener("first"));
    add_startup_listener(new NamedListener("second"));
    add_startup_listener(nullptr);
    built.clear();
    heard.clear();
    notify_startup_listeners();
    // Slot 23 is the one filled in the program's table, so its factory alone runs.
    EXPECT_EQ(built, std::vector<int>{23});
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
}
