/*
 * Holds the fixed tables that tie menu texts and key sequences to identifiers, and identifiers to
 * command codes. Each table is built on the first call of its function and returned by reference,
 * so it stays valid for the rest of the run. The pairs are gathered from the menu itself, so a new
 * menu item needs no second entry. Accelerators carry only an identifier, and one without a menu
 * item gets its pair by hand in main_command_pairs().
 */
#include "MainMenu.h"

namespace {

// The null text is what marks a separator for both the menu builder and add_items(); the
// identifier is not used.
const MenuItemEntry kSeparator{nullptr, 0, kNoCode};

// Stands outside main_menu() because the "&Output" item stores its address, which must stay valid
// after that call. It is filled during this file's static initialisation, so main_command_pairs()
// must not run before that: it would read the list too early and keep the result.
const std::vector<MenuItemEntry> output_menu = {
    {"&Render (Batch)...", 51031, 114},
    {"Render (&Local)...", 51200, 119},
    kSeparator,
    {"&Make New Level...", 51032, 115},
};

}  // namespace

// The order of menus and items is part of the data: main_insertion_points() refers to menus by
// index (0 is "&File", 8 is "3&D", 9 is "&Window") and to places in them by offset. Moving an
// entry or adding a separator means checking those numbers too.
const std::vector<MenuEntry>& main_menu() {
    // The shortcut after "\t" is only shown; the key itself works through main_accelerators(), so
    // the two must be changed together. Items marked kNoCode get no pair: "&Output" merely opens
    // its submenu, and the frame handles the Window items by identifier.
    static const std::vector<MenuEntry> menu = {
        {"&File",
         {{"&New\tCtrl+N", 57600, 106},
          {"&Open...\tCtrl+O", 57601, 101},
          {"Open &Read Only...", 51111, 108},
          {"&Close", 57602, 105},
          kSeparator,
          {"&Save\tCtrl+S", 57603, 102},
          {"Save &As...", 51000, 103},
          kSeparator,
          {"Page Set&up...", 51050, 124},
          {"&Print...\tCtrl+P", 57607, -1},
          kSeparator,
          {"&Load Sound...", 51051, 712},
          {"&Import Vector File...", 51055, 741},
          {"Import v1.7 Pencil &Test...", 51052, 732},
          {"Load &Motion Data...", 51053, 725},
          {"Save Motion &Data...", 51054, 726},
          kSeparator,
          {"E&xit\tCtrl+Q", 51001, 107}}},
        {"&Edit",
         {{"&Undo\tCtrl+Z", 57643, 301},
          {"&Redo\tCtrl+Y", 57644, 302},
          kSeparator,
          {"Cu&t\tCtrl+X", 57635, -1},
          {"&Copy\tCtrl+C", 57634, -1},
          {"&Paste\tCtrl+V", 57637, -1},
          kSeparator,
          {"&Find...\tCtrl+F", 57636, 320},
          kSeparator,
          {"&Delete\tDel", 51002, -1},
          {"Empty &XSheet", 51056, 734}}},
        {"&View",
         {{"&Drawing Window", 51074, 201},
          {"&Scene Graph", 51077, 203},
          {"&XSheet", 51075, 205},
          kSeparator,
          {"&Cover Sheet", 51076, 206},
          {"&Properties\tAlt+Enter", 51078, 202}}},
        {"&Scene",
         {{"&Enable Selected", 51059, 727},
          {"&Disable Selected", 51060, 728},
          kSeparator,
          {"&Ungroup All", 51061, 739}}},
        {"&XSheet",
         {{"Add &Notes Column", 51057, 707},
          {"Add &Frame Number Column", 51058, 711},
          kSeparator,
          {"&Contract Selected", 51008, 717},
          {"Contract &Unselected", 51009, 721},
          kSeparator,
          {"Expand Se&lected", 51013, 720},
          {"Expand &All\tCtrl+E", 51012, 719},
          kSeparator,
          {"Hide &Selected", 51010, 718},
          {"Hide U&nselected", 51011, 722},
          kSeparator,
          {"Hide E&mpty Selected Sub-columns", 51014, 729},
          {"Hide Em&pty Unselected Sub-columns", 51015, 730},
          {"Show Emp&ty Sub-columns in Selection", 51016, 731},
          kSeparator,
          {"Show &Header Area", 51021, 724},
          {"Hi&de Header Area", 51020, 723},
          kSeparator,
          {"&Ring/UnRing Cells", 51023, 735}}},
        {"Ti&ming",
         {{"&Auto Retime Cells", 51062, 350},
          {"&Reverse Timing", 51063, 356},
          {"Randomi&ze", 51064, 357},
          {"Repeat &Once\tCtrl+0", 51095, 358},
          {"Repeat to &End\tCtrl+Shift+0", 51096, 359},
          kSeparator,
          {"Retime on &1's\tCtrl+1", 51065, 351},
          {"Retime on &2's\tCtrl+2", 51079, 352},
          {"Retime on &3's\tCtrl+3", 51080, 353},
          {"Retime on &4's\tCtrl+4", 51081, 354},
          {"Retime on &8's\tCtrl+8", 51082, 355},
          kSeparator,
          {"&Dope from Soundtrack...", 51099, 714},
          kSeparator,
          {"Set &Blank", 51066, 736},
          {"Set &Hold", 51067, 737},
          {"Set Keys &Inbetween", 51068, 738}}},
        {"&Palette",
         {{"&Clear Selected Attributes", 51043, 402},
          {"Set &Number of Columns...", 51044, 403},
          {"&Select All Attributes", 51045, 404},
          {"C&olor Correct...", 51046, 405},
          {"&Delete Palette", 51048, 401},
          {"&Import Palette...", 51049, 407}}},
        {"&Tools",
         {{"&Colors...\tCtrl+L", 51083, 117},
          {"&Replay...\tCtrl+R", 51084, 207},
          {"&Node Panel", 51085, 204},
          {"&Level Inspector", 51110, 118},
          {"P&honeme Configuration...", 51202, 740},
          kSeparator,
          {"&Output", 0, kNoCode, &output_menu},
          kSeparator,
          {"&Preferences...", 51086, 112},
          {"&Save Selected Node Preferences", 51087, 733},
          {"Pl&ugin Info...", 51201, 761}}},
        {"3&D",
         {{"&New World...", 4051, 610},
          {"&Load World...", 4052, 611},
          {"&Save All Worlds", 4053, 612},
          {"&Close All Worlds", 4054, 613},
          kSeparator,
          {"&World Manager", 4055, 614},
          {"&Material Editor", 4056, 615},
          {"Node &Properties\tCtrl+Enter", 4057, 616}}},
        {"&Window",
         {{"&Arrange All", 32013, kNoCode},
          {"&Cascade", 32000, kNoCode},
          {"Tile &Horizontally", 32001, kNoCode},
          {"Tile &Vertically", 32002, kNoCode}}},
        {"&Help",
         {{"&Introduction...", 51069, 51075},
          {"&Contents...", 51070, 51076},
          {"Inde&x...", 57666, 51077},
          kSeparator,
          {"&Tutorial...", 51097, 51078},
          kSeparator,
          {"&About Kaldra", 51071, 51073}}},
    };
    return menu;
}

// The keys use Qt's names, where Return is the main key and Enter the one on the keypad, so the
// menu's "Alt+Enter" is "Alt+Return" here. An identifier may also be absent from the menu, as
// those of Alt+0 to Alt+9 are.
const std::vector<AcceleratorEntry>& main_accelerators() {
    static const std::vector<AcceleratorEntry> keys = {
        {"Ctrl+0", 51095}, {"Ctrl+Shift+0", 51096}, {"Ctrl+1", 51065}, {"Ctrl+2", 51079}, {"Ctrl+3", 51080},
        {"Ctrl+4", 51081}, {"Ctrl+8", 51082},       {"Alt+0", 51100},  {"Alt+1", 51101},  {"Alt+2", 51102},
        {"Alt+3", 51103},  {"Alt+4", 51104},        {"Alt+5", 51105},  {"Alt+6", 51106},  {"Alt+7", 51107},
        {"Alt+8", 51108},  {"Alt+9", 51109},        {"Ctrl+A", 51003}, {"Ctrl+C", 57634}, {"Ctrl+E", 51012},
        {"Ctrl+F", 57636}, {"Ctrl+L", 51083},       {"Ctrl+N", 57600}, {"Ctrl+O", 57601}, {"Ctrl+P", 57607},
        {"Ctrl+Q", 51001}, {"Ctrl+R", 51084},       {"Ctrl+S", 57603}, {"Ctrl+V", 57637}, {"Ctrl+X", 57635},
        {"Ctrl+Y", 57644}, {"Ctrl+Z", 57643},       {"Ctrl+Return", 4057}, {"Alt+Return", 51078},
    };
    return keys;
}

namespace {

void add_items(const std::vector<MenuItemEntry>& items, std::vector<std::pair<int, int>>& out) {
    for (const MenuItemEntry& i : items) {
        // Comes before the test below because the parent may have no code of its own. "&Output" is
        // skipped, yet its three commands are added; its separator is dropped for its null text.
        if (i.submenu) add_items(*i.submenu, out);
        // Only kNoCode is left out. An item with code -1, such as "Cu&t", still gets its pair
        // (57635, -1).
        if (i.text && i.code != kNoCode) out.emplace_back(i.id, i.code);
    }
}

}  // namespace

const std::vector<std::pair<int, int>>& main_command_pairs() {
    // The lambda runs once, on the first call; later calls return the same finished list.
    static const std::vector<std::pair<int, int>> pairs = [] {
        std::vector<std::pair<int, int>> out;
        for (const MenuEntry& m : main_menu()) add_items(m.items, out);
        // Ctrl+A has no menu item, so the walk above does not find its identifier.
        out.emplace_back(51003, -1);
        // This identifier and the next are in neither main_menu() nor main_accelerators(), so the
        // pairs would lack them without these lines.
        out.emplace_back(51047, 406);
        out.emplace_back(4040, 760);
        // The ten Alt+digit identifiers map in step with their codes: Alt+3 sends 51103, which
        // becomes 523.
        for (int k = 0; k < 10; ++k) out.emplace_back(51100 + k, 520 + k);
        // The end mark must stay last. Both halves count, since a code of -1 alone also occurs in
        // ordinary pairs.
        out.emplace_back(-1, -1);
        return out;
    }();
    return pairs;
}

// Offsets count the fixed entries, separators included, and leave out items added at run time,
// which DynamicMenuManager adds itself. Key 3 points at offset 6 of "&File", just before "Save
// &As..."; one item added at key 1 moves its place to 7. Key 5 has offset 8 in a menu of eight
// entries, which is its end.
const std::vector<InsertionPointEntry>& main_insertion_points() {
    static const std::vector<InsertionPointEntry> points = {{1, 0, 1}, {2, 0, 2}, {3, 0, 6},
                                                            {4, 2, 3}, {5, 8, 8}, {10, 9, 0}};
    return points;
}
