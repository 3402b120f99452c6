// What the production tracker asks of a production-management client, and the
// table of host operations it hands one. No client ships with the program.
#pragma once

class TrackerClient {
public:
    virtual ~TrackerClient() = default;
    // When the tracker goes away.
    virtual void shutdown() = 0;
    // Shown by the status command.
    virtual const char* status_text() = 0;
    // The client's identifier for the document; 0 none, -1 refused.
    virtual int check_out(const char* path, const char* type, int flag) = 0;
    virtual void release(int id) = 0;
};

// Texts answered stay valid until the tracker next calls its client.
struct TrackerHostTable {
    // The message "prodman/" + key, with up to three parameters.
    const char* (*message)(const char* key);
    const char* (*message1)(const char* key, const char* p0);
    const char* (*message2)(const char* key, const char* p0, const char* p1);
    const char* (*message3)(const char* key, const char* p0, const char* p1, const char* p2);
    int (*message_box)(const char* text, int flags);
    void* (*main_window)();
    void (*busy)(bool on);
    // True when the document is open.
    bool (*open_document)(int id, const char* path, const char* type);
    void (*close_document)(int id, const char* path, const char* type);
    // The setting "PM" + name, or null when it is not set.
    const char* (*setting)(const char* name);
};
