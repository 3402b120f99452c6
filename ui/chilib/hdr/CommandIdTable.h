// The menu and accelerator identifiers' internal command codes: pairs ended
// by (-1, -1), merged table by table. Identifiers 56000 to 56999 are the
// dynamic menu items, codes 2000 to 2999.
#pragma once
#include <utility>
#include <vector>

class CommandIdTable {
public:
    using Pair = std::pair<int, int>;
    // The first table is used in place (it must outlive this object); each
    // later one gives a new array: the old pairs, the new ones, (-1, -1).
    void merge(const Pair* pairs);
    // -1 when neither the dynamic range nor a pair has the identifier (first
    // match wins; a pair may itself map to -1).
    int code_for(int id) const;
    // Pairs before the end pair.
    int size() const;
    const Pair* pairs() const { return pairs_; }

private:
    const Pair* pairs_ = nullptr;
    std::vector<Pair> merged_;
};
