// The program's main menu, its accelerators and the identifier-to-code pairs
// merged at start-up: menus in order, each item with its text ("&" marks the
// mnemonic, "\t" starts the shortcut shown), identifier and command code.
#pragma once
#include <utility>
#include <vector>

struct MenuItemEntry {
    const char* text;  // null for a separator
    int id;
    int code;  // -1: left to the platform; kNoCode: handled by the frame
    const std::vector<MenuItemEntry>* submenu = nullptr;
};

struct MenuEntry {
    const char* title;
    std::vector<MenuItemEntry> items;
};

struct AcceleratorEntry {
    const char* keys;  // as QKeySequence reads it
    int id;
};

constexpr int kNoCode = -2;

const std::vector<MenuEntry>& main_menu();
const std::vector<AcceleratorEntry>& main_accelerators();
// Every (identifier, code) pair of the menu, then the identifiers that only
// accelerators reach, ended by (-1, -1).
const std::vector<std::pair<int, int>>& main_command_pairs();

// Dynamic menu insertion points of the program: (key, menu index, offset).
struct InsertionPointEntry {
    int key, menu, offset;
};
const std::vector<InsertionPointEntry>& main_insertion_points();
