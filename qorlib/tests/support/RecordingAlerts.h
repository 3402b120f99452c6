// An alert handler for tests: records each alert's message and title, and
// answers every question with one choice, as real handlers number them.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "QORMessage.h"

struct RecordingAlerts : AlertHandler {
    std::vector<std::string> texts, titles;
    int answer = 1;  // 1 the first choice, 0 the second, -1 the third

    int show(const QORMessage* m, const QORMessage* t, const QORMessage*, const QORMessage*,
             const QORMessage*) override {
        texts.push_back(m ? m->text.c_str() : "");
        titles.push_back(t ? t->text.c_str() : "");
        return answer;
    }
    int count(const std::string& text) const { return static_cast<int>(std::count(texts.begin(), texts.end(), text)); }
};
