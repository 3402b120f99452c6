// Finds the strip of a colour code among up to 256 strips by open addressing.
#pragma once
#include <array>

class ColourStrip;

class StripHashTable {
public:
    static int hash(int a) { return (a >> 3 ^ a >> 9 ^ a ^ a << 4) & 255; }
    // False (and a program error) when every slot is taken.
    bool insert(ColourStrip* strip);
    ColourStrip* find(int code) const;
    int count() const { return count_; }

private:
    std::array<ColourStrip*, 256> slots_{};
    int count_ = 0;
};
