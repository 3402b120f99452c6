// StatusRecord: the abstract base of the small reports that an evaluation
// sends its watchers (progress, errors found in the graph). Each watcher gets
// its own copy made with copy(). Not registered: its class name is the root's.
#pragma once
#include "QORObject.h"
#include "QORString.h"

class StatusRecord : public QORObject {
public:
    StatusRecord(int code, int value) : code_(code), value_(value) {}
    ~StatusRecord() override;

    // What the report says, for a person.
    virtual QORString text() const = 0;

    int code() const { return code_; }
    // Passed along for the derived class; the base gives it no meaning.
    int value() const { return value_; }

protected:
    StatusRecord(const StatusRecord&) = default;
    StatusRecord& operator=(const StatusRecord&) = default;

private:
    int code_;
    int value_;
};
