// A clipboard in memory for tests; other content is modelled as a count of
// unnamed formats, which formats() never lists.
#pragma once
#include <map>

#include "ClipboardService.h"

class FakeClipboardService : public ClipboardService {
public:
    void begin_put() override {
        pending.clear();
        order_pending.clear();
        puts_started++;
    }
    bool put(const std::string& name, const std::vector<unsigned char>& bytes) override {
        if (!pending.count(name)) order_pending.push_back(name);
        pending[name] = bytes;
        return true;
    }
    void end_put() override {
        content = pending;
        order = order_pending;
        text.clear();
    }
    std::vector<std::string> formats() const override { return order; }
    bool get(const std::string& name, std::vector<unsigned char>& bytes) const override {
        auto it = content.find(name);
        if (it == content.end()) return false;
        bytes = it->second;
        return true;
    }
    // Another program copied plain text.
    void set_text(const std::string& t) {
        content.clear();
        order.clear();
        text = t;
    }

    std::map<std::string, std::vector<unsigned char>> content, pending;
    std::vector<std::string> order, order_pending;
    std::string text;
    int puts_started = 0;
};
