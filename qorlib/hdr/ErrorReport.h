// A numbered error report that the scene graph's evaluation hands to its error
// handler: a code, a severity and a message text. Whoever receives one deletes it.
#pragma once
#include "QORString.h"

class ErrorReport : public QORObject {
public:
    ErrorReport(int code, int severity) : code_(code), severity_(severity) {}
    ~ErrorReport() override;

    int code() const { return code_; }
    int severity() const { return severity_; }
    virtual QORString message_text() const = 0;

private:
    int code_;
    int severity_;
};
