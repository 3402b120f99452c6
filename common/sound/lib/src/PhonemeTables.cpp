/*
 * Holds two tables of the same symbols, each ordered by its own groups: one for the phoneme
 * configuration, one for lip sync. Indexes and groups do not carry over between them: "N" is index
 * 11 in group 2 of the first, but index 7 in group 1 of the second.
 */
#include "PhonemeTables.h"

#include <cstring>

namespace phonemes {
namespace {

// PhonemeConfig stores its names by position and takes their groups from here, so moving a row
// would put names already saved into other groups.
constexpr Entry kConfig[kCount] = {
    {"!", 0},       {".", 0},       {"SIL", 0},     {"+OTHER+", 0}, {"+RUSTLE+", 0}, {"+LIPS+", 0},
    {"+BREATH+", 1}, {"+HUMAN+", 1}, {"+VOICE+", 1}, {"HH", 1},      {"NG", 2},       {"N", 2},
    {"TS", 3},      {"S", 3},       {"Z", 3},       {"JH", 4},      {"CH", 4},       {"ZH", 4},
    {"SH", 4},      {"GD", 5},      {"G", 5},       {"KD", 5},      {"K", 5},        {"DX", 6},
    {"DD", 6},      {"D", 6},       {"TD", 6},      {"T", 6},       {"Y", 7},        {"L", 8},
    {"DH", 9},      {"TH", 9},      {"R", 10},      {"OW", 11},     {"AW", 11},      {"AA", 11},
    {"AXR", 12},    {"AX", 12},     {"AH", 12},     {"AY", 13},     {"EY", 13},      {"AE", 13},
    {"EH", 13},     {"ER", 13},     {"IX", 14},     {"IH", 14},     {"IY", 14},      {"W", 15},
    {"OY", 15},     {"AO", 15},     {"UH", 15},     {"UW", 15},     {"V", 16},       {"F", 16},
    {"BD", 17},     {"PD", 17},     {"M", 17},      {"B", 17},      {"P", 17},
};

// There must be kCount rows: a shorter list would leave null symbols for strcmp in lipsync_index.
constexpr Entry kLipSync[kCount] = {
    {"!", 0},       {".", 0},       {"SIL", 0},     {"+OTHER+", 0}, {"+RUSTLE+", 0}, {"+LIPS+", 0},
    {"NG", 1},      {"N", 1},       {"JH", 2},      {"CH", 2},      {"ZH", 2},       {"SH", 2},
    {"DX", 3},      {"DD", 3},      {"D", 3},       {"TD", 3},      {"T", 3},        {"L", 4},
    {"R", 5},       {"AXR", 6},     {"AX", 6},      {"AH", 6},      {"IX", 7},       {"IH", 7},
    {"IY", 7},      {"V", 8},       {"F", 8},       {"+BREATH+", 9}, {"+HUMAN+", 9},  {"+VOICE+", 9},
    {"HH", 9},      {"TS", 10},     {"S", 10},      {"Z", 10},      {"GD", 11},      {"G", 11},
    {"KD", 11},     {"K", 11},      {"Y", 12},      {"DH", 13},     {"TH", 13},      {"OW", 14},
    {"AW", 14},     {"AA", 14},     {"AY", 15},     {"EY", 15},     {"AE", 15},      {"EH", 15},
    {"ER", 15},     {"W", 16},      {"OY", 16},     {"AO", 16},     {"UH", 16},      {"UW", 16},
    {"BD", 17},     {"PD", 17},     {"M", 17},      {"B", 17},      {"P", 17},
};

// Stands for an index out of range; its group of -1 cannot be confused with group 0, which is in
// use.
const Entry kNone{"", -1};

}  // namespace

const Entry& config_entry(int index) { return index >= 0 && index < kCount ? kConfig[index] : kNone; }
const Entry& lipsync_entry(int index) { return index >= 0 && index < kCount ? kLipSync[index] : kNone; }

int lipsync_index(const char* symbol) {
    if (symbol == nullptr) return -1;
    // The match is exact, case included. The index found is valid for lipsync_entry, not
    // config_entry.
    for (int i = 0; i < kCount; ++i)
        if (std::strcmp(kLipSync[i].symbol, symbol) == 0) return i;
    return -1;
}

int lipsync_group(const char* symbol) {
    const int i = lipsync_index(symbol);
    // "DH" is found at index 39 and gives group 13.
    return i < 0 ? -1 : kLipSync[i].group;
}

}  // namespace phonemes
