// Drags for tests: data in memory and a drag loop that records its runs.
#pragma once
#include <map>

#include "DragService.h"

// A drag's data in memory.
class FakeDragData : public DragData {
public:
    std::map<std::string, std::vector<unsigned char>> formats;
    bool has_format(const std::string& name) const override { return formats.count(name) != 0; }
    bool data(const std::string& name, std::vector<unsigned char>& bytes) const override {
        auto it = formats.find(name);
        if (it == formats.end()) return false;
        bytes = it->second;
        return true;
    }
};

// Records the drags it is asked to run and answers a fixed effect.
class FakeDragRunner : public DragRunner {
public:
    int answer = kDropCopy;
    std::vector<std::pair<DragFormats, int>> runs;
    int run_drag(const DragFormats& formats, int allowed) override {
        runs.emplace_back(formats, allowed);
        return answer;
    }
};
