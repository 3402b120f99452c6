// The five render switches of a drawing window: what the Quality choice writes
// whole and the Display choice's colour switch (off for "Line Test").
#pragma once
#include <cstdint>

struct RenderSettings {
    bool sixteen_bit = false;
    bool colour = true;
    int32_t preview_level = 0;
    bool filters = false;
    bool fast = false;

    bool operator==(const RenderSettings&) const = default;
};
