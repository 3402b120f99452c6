#include "ProductionTracker.h"

#include "AlertHandler.h"
#include "QORMessage.h"
#include "Settings.h"

namespace {
constexpr const char* kUnset = "xyz_17263_ekd";
}

ProductionTracker& ProductionTracker::instance() {
    static ProductionTracker tracker;
    return tracker;
}

void ProductionTracker::init() {
    kept_ = QORString();
    status_key_ = "tracker/NotIncluded";
}

bool ProductionTracker::check_out(const QORString&, const char*) { return true; }

void ProductionTracker::release(const QORString& path) { documents_.erase(path.c_str()); }

void ProductionTracker::show_status() {
    QORMessage title("tracker/StatusTitle");
    QORMessage text("tracker/NotAvail", QORMessage(status_key_));
    alert2(text, title);
}

int ProductionTracker::message_box(const char* text, int flags) {
    static const char* const kTitles[] = {"Error", "Warning", "Information", "Question"};
    QORMessage message(nullptr);
    message.text = text ? text : "";
    QORMessage title(nullptr);
    title.text = kTitles[flags & 3];
    switch (flags & 12) {
    case 4: return alert_choice3(message, title, QORMessage("base/OK"), QORMessage("base/Cancel")) == 1 ? 1 : 3;
    case 8: return alert_choice3(message, title, QORMessage("base/Yes"), QORMessage("base/No")) == 1 ? 0 : 2;
    case 12: {
        const int r = alert5(message, title, QORMessage("base/Yes"), QORMessage("base/No"), QORMessage("base/Cancel"));
        return r == 1 ? 0 : r == 0 ? 2 : 3;
    }
    default: alert3(message, title, QORMessage("base/OK")); return 1;
    }
}

const char* ProductionTracker::setting(const char* name) {
    const std::string key = std::string("PM") + (name ? name : "");
    const QORString value = defaults_string(key.c_str(), kUnset);
    if (value == kUnset) return nullptr;
    kept_ = value;
    return kept_.c_str();
}
