// Helpers of the pixmap and pixel-row tests: captured program errors and
// alerts, and byte views of pixel buffers.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CapturedStderr.h"
#include "AlertHandler.h"
#include "QORMessage.h"

// Records the text of every alert shown while it lives; answers the first choice.
class RecordingAlerts : public AlertHandler {
public:
    RecordingAlerts() : scope_(this) {}
    int show(const QORMessage* message, const QORMessage*, const QORMessage*, const QORMessage*,
             const QORMessage*) override {
        texts.push_back(message && message->text.text() ? message->text.text() : "");
        return 1;
    }
    std::vector<std::string> texts;

private:
    ScopedAlertHandler scope_;
};


inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

inline std::vector<uint16_t> words_of(const unsigned char* p, size_t n) {
    std::vector<uint16_t> w(n);
    std::memcpy(w.data(), p, n * 2);
    return w;
}
