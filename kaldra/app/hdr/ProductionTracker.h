// The link to a production-management client: asked before a scene opens and
// after it closes. No client is attached, so every question is agreed to and
// the status reads "tracker/NotIncluded".
#pragma once
#include <map>
#include <string>

#include "QORString.h"

class ProductionTracker {
public:
    static ProductionTracker& instance();
    // No client; the status becomes "tracker/NotIncluded".
    void init();
    // False only when a client refuses the document.
    bool check_out(const QORString& path, const char* type);
    void release(const QORString& path);
    // An alert with the client's status, or why there is none.
    void show_status();
    const char* status_key() const { return status_key_; }

    // Host operations a client calls.
    // flags & 3 picks the title ("Error", "Warning", "Information",
    // "Question"); flags & 12 the choices: 4 OK/Cancel (1/3), 8 Yes/No (0/2),
    // 12 Yes/No/Cancel (0/2/3), 0 OK (1).
    int message_box(const char* text, int flags);
    // The setting "PM" + name, or null when it is not set.
    const char* setting(const char* name);

private:
    const char* status_key_ = "tracker/NoInit";
    std::map<std::string, int> documents_;
    QORString kept_;  // the last setting handed out stays valid until the next
};
