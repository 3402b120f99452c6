// The base of the modal services that the application hands work to: a busy
// value that is set while the service runs, and the service's name.
#pragma once

class ServiceBase {
public:
    ServiceBase() = default;
    ServiceBase(const ServiceBase&) = delete;
    ServiceBase& operator=(const ServiceBase&) = delete;
    virtual void set_busy(int busy) { busy_ = busy; }
    virtual ~ServiceBase();
    // Called by the application between runs; nothing to do by default.
    virtual void idle() {}
    virtual const char* name() const = 0;

    int busy() const { return busy_; }

private:
    int busy_ = 0;
};
