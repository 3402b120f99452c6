// The link to a production-management client: asked before a scene opens and
// after it closes, and answering the client's host operations. No client is
// attached by the program, so every question is agreed to and the status
// reads "tracker/NotIncluded".
#pragma once
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "QORString.h"
#include "TrackerClient.h"

class SceneController;

class ProductionTracker {
public:
    static ProductionTracker& instance();
    ProductionTracker(const ProductionTracker&) = delete;
    ProductionTracker& operator=(const ProductionTracker&) = delete;
    ~ProductionTracker() { reset(); }
    // Back to the state before init: the client shut down and gone, no
    // documents, status "tracker/NoInit".
    void reset();

    // No client; the status becomes "tracker/NotIncluded". The application
    // answers the document operations.
    void init(SceneController* app = nullptr);
    void set_application(SceneController* app) { app_ = app; }
    SceneController* application() const { return app_; }
    // A client made in code (never loaded from a file); null detaches.
    void attach_client(std::unique_ptr<TrackerClient> client);
    const TrackerHostTable* host_table() const;

    // False only when a client refuses the document.
    bool check_out(const QORString& path, const char* type);
    void release(const QORString& path);
    // An alert with the client's status, or why there is none.
    void show_status();
    const char* status_key() const { return status_key_; }
    // The client's identifier for the path, or 0.
    int document_id(const QORString& path) const;

    // Host operations.
    const char* message(const char* key, int params, const char* p0, const char* p1, const char* p2);
    // flags & 3 picks the title ("Error", "Warning", "Information",
    // "Question"); flags & 12 the choices: 4 OK/Cancel (1/3), 8 Yes/No (0/2),
    // 12 Yes/No/Cancel (0/2/3), 0 OK (1).
    int message_box(const char* text, int flags);
    void* main_window() const;
    void busy(bool on);
    // An existing absolute path opens; anything else makes a new scene.
    bool open_document(int id, const char* path, const char* type);
    void close_document(int id, const char* path, const char* type);
    const char* setting(const char* name);

private:
    ProductionTracker() = default;
    const char* keep(const QORString& text);
    void forget_id(int id);
    const char* status_key_ = "tracker/NoInit";
    std::deque<QORString> messages_;  // texts handed to the client
    std::map<std::string, int> documents_;
    std::unique_ptr<TrackerClient> client_;
    SceneController* app_ = nullptr;
};
