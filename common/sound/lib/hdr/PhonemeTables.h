// The fixed phoneme vocabulary of lip-sync: 59 symbols, ordered once in 18
// configuration groups (the order of the phoneme configuration) and once in
// 18 lip-sync groups (mouth shapes, the order lip-sync looks symbols up in).
#pragma once

namespace phonemes {

constexpr int kCount = 59;
constexpr int kGroups = 18;

struct Entry {
    const char* symbol;
    int group;
};

// Entry i of the configuration table.
const Entry& config_entry(int index);
// Entry i of the lip-sync table.
const Entry& lipsync_entry(int index);
// The lip-sync index of a symbol (compared exactly), -1 when it is not one.
int lipsync_index(const char* symbol);
// The lip-sync group of a symbol; -1 when it is not one.
int lipsync_group(const char* symbol);

}  // namespace phonemes
