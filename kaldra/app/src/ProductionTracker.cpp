/*
 * Stands between the application and an optional production tracking client. Scenes are checked
 * out and released through the client, and documents_ remembers the identifier it gave for each
 * local path. In the other direction the client calls the functions in the host table, which lead
 * back to the single tracker instance to show messages, open or close documents and read settings.
 * Text handed to the client is kept in messages_, so that the returned pointers have something to
 * point to.
 */
#include "ProductionTracker.h"

#include "AlertHandler.h"
#include "FileUtils.h"
#include "QORFileReference.h"
#include "QORFrameWin.h"
#include "QORMessage.h"
#include "SceneController.h"
#include "Settings.h"

namespace {
// A default that marks an absent setting, so setting() can tell it from one that is stored but
// empty.
constexpr const char* kUnset = "xyz_17263_ekd";

const char* or_empty(const char* s) { return s ? s : ""; }

// The path as this machine opens it; no alert for a foreign form.
std::string converted(const char* path) {
    // The keys of documents_ are made through this function, so that storing and finding a path
    // use the same form.
    const QORString local = QORFileReference(QORString(or_empty(path)), 0, false).local_path();
    return or_empty(local.c_str());
}

ProductionTracker& t() { return ProductionTracker::instance(); }

// The lambdas capture nothing; each one finds the tracker through t().
const TrackerHostTable kHostTable = {
    [](const char* key) { return t().message(key, 0, nullptr, nullptr, nullptr); },
    [](const char* key, const char* a) { return t().message(key, 1, a, nullptr, nullptr); },
    [](const char* key, const char* a, const char* b) { return t().message(key, 2, a, b, nullptr); },
    [](const char* key, const char* a, const char* b, const char* c) { return t().message(key, 3, a, b, c); },
    [](const char* text, int flags) { return t().message_box(text, flags); },
    []() { return t().main_window(); },
    [](bool on) { t().busy(on); },
    [](int id, const char* path, const char* type) { return t().open_document(id, path, type); },
    [](int id, const char* path, const char* type) { t().close_document(id, path, type); },
    [](const char* name) { return t().setting(name); },
};
}  // namespace

ProductionTracker& ProductionTracker::instance() {
    static ProductionTracker tracker;
    return tracker;
}

void ProductionTracker::reset() {
    messages_.clear();
    // The client is shut down while the documents and the application pointer are still in place.
    if (client_) client_->shutdown();
    client_.reset();
    documents_.clear();
    app_ = nullptr;
    status_key_ = "tracker/NoInit";
}

void ProductionTracker::init(SceneController* app) {
    messages_.clear();
    // A null application leaves the earlier one attached.
    if (app) app_ = app;
    status_key_ = "tracker/NotIncluded";
}

void ProductionTracker::attach_client(std::unique_ptr<TrackerClient> client) {
    if (client_) client_->shutdown();
    client_ = std::move(client);
    // The identifiers came from the previous client, so they are dropped with it.
    documents_.clear();
}

const TrackerHostTable* ProductionTracker::host_table() const { return &kHostTable; }

bool ProductionTracker::check_out(const QORString& path, const char* type) {
    messages_.clear();
    // With no client nothing is tracked and each scene may be opened.
    if (!client_) return true;
    const std::string local = converted(path.c_str());
    const int id = client_->check_out(local.c_str(), or_empty(type), 1);
    // -1 refuses the scene and 0 allows it without a record. An identifier such as 7 allows it and
    // is stored, so that release() can find it.
    if (id != 0 && id != -1) documents_[local] = id;
    return id != -1;
}

void ProductionTracker::release(const QORString& path) {
    messages_.clear();
    if (!client_) return;
    auto it = documents_.find(converted(path.c_str()));
    // A path that was not recorded is not reported to the client.
    if (it == documents_.end()) return;
    const int id = it->second;
    client_->release(id);
    forget_id(id);
}

int ProductionTracker::document_id(const QORString& path) const {
    auto it = documents_.find(converted(path.c_str()));
    return it == documents_.end() ? 0 : it->second;
}

void ProductionTracker::forget_id(int id) {
    // Erases by value, so each path recorded under the identifier goes.
    std::erase_if(documents_, [id](const auto& entry) { return entry.second == id; });
}

void ProductionTracker::show_status() {
    QORMessage title("tracker/StatusTitle");
    if (client_) {
        alert2(QORMessage("tracker/Working", or_empty(client_->status_text())), title);
        return;
    }
    alert2(QORMessage("tracker/NotAvail", QORMessage(status_key_)), title);
}

const char* ProductionTracker::keep(const QORString& text) {
    // The result points into the stored text, so it must not be used after init(), reset(),
    // check_out() or release() has cleared the list.
    messages_.push_back(text);
    return or_empty(messages_.back().c_str());
}

const char* ProductionTracker::message(const char* key, int params, const char* p0, const char* p1, const char* p2) {
    const std::string full = std::string("prodman/") + or_empty(key);
    QORMessage m(full.c_str());
    const char* values[] = {p0, p1, p2};
    // Null parameters become empty text, and a count above three is cut to the three values there
    // are.
    for (int i = 0; i < params && i < 3; ++i) m.set_parameter(i, or_empty(values[i]));
    return keep(m.text);
}

int ProductionTracker::message_box(const char* text, int flags) {
    static const char* const kTitles[] = {"Error", "Warning", "Information", "Question"};
    QORMessage message(nullptr);
    message.text = or_empty(text);
    QORMessage title(nullptr);
    // The low two bits choose the title and the next two the buttons. Flags 13 give "Warning" (13
    // & 3 = 1) with Yes, No and Cancel (13 & 12 = 12). The results are 0 for Yes, 1 for OK, 2 for
    // No and 3 for Cancel.
    title.text = kTitles[flags & 3];
    switch (flags & 12) {
    case 4: return alert_choice3(message, title, QORMessage("base/OK"), QORMessage("base/Cancel")) == 1 ? 1 : 3;
    case 8: return alert_choice3(message, title, QORMessage("base/Yes"), QORMessage("base/No")) == 1 ? 0 : 2;
    case 12: {
        const int r = alert5(message, title, QORMessage("base/Yes"), QORMessage("base/No"), QORMessage("base/Cancel"));
        // Here 1 is the first button and 0 the second; any other answer counts as Cancel.
        return r == 1 ? 0 : r == 0 ? 2 : 3;
    }
    default: alert3(message, title, QORMessage("base/OK")); return 1;
    }
}

void* ProductionTracker::main_window() const { return app_ ? app_->main_frame() : nullptr; }

void ProductionTracker::busy(bool on) {
    if (app_) app_->set_wait_cursor(on);
}

bool ProductionTracker::open_document(int id, const char* path, const char* type) {
    if (!app_) return false;
    const QORString p(or_empty(path));
    // Only an absolute path that names an existing file is opened; anything else falls through to
    // a new scene.
    if (is_absolute_path(p)) {
        const std::string local = converted(path);
        if (file_exists(local.c_str())) {
            // Recorded only once open, so that a refused path leaves no stale entry.
            const bool open = app_->open_document(QORString(local.c_str()), type);
            if (open) documents_[local] = id;
            return open;
        }
    }
    // A new scene takes an absolute path that names no file yet.
    QORFileReference reference;
    // A relative path is dropped, so the new scene starts without a name.
    if (is_absolute_path(p)) reference.set_path(QORString(converted(path).c_str()), false);
    return app_->new_document(&reference, type);
}

void ProductionTracker::close_document(int id, const char* path, const char* type) {
    const std::string local = converted(path);
    // The entry goes before the scene is closed. The application then closes it without releasing
    // it, so the client is not called back about its own request.
    forget_id(id);
    if (app_) app_->close_document(QORString(local.c_str()), type);
}

const char* ProductionTracker::setting(const char* name) {
    const std::string key = std::string("PM") + or_empty(name);
    const QORString value = defaults_string(key.c_str(), kUnset);
    if (value == kUnset) return nullptr;
    return keep(value);
}
