// The Window menu's list of open windows: its four fixed items, then a
// separator and one numbered item per visible MDI child (eight at most, then
// "&Windows..."), and the list dialog that shows them all.
#pragma once
#include <string>
#include <vector>

class MdiHost;
class MenuModel;

namespace window_ids {
constexpr int kCascade = 32000, kTileHorizontally = 32001, kTileVertically = 32002;
constexpr int kFirstWindow = 32003, kLastWindow = 32011, kMoreWindows = 32012, kArrangeAll = 32013;
}  // namespace window_ids

// Rebuilds the list in the last top-level menu titled "&Window"; false when
// there is none or the list is already right (the menu is left untouched).
bool rebuild_window_menu(MenuModel& menu, const MdiHost& mdi);

// The "Windows" dialog: the titles listed, the first selected. The chosen
// window's identifier (32003 + its index), or -1 when cancelled.
int run_window_list(const std::vector<std::string>& titles);
