// The scene graph's evaluation error handler: receives error reports and keeps
// their texts. Both operations take ownership of the report.
#pragma once
#include "QORObject.h"

class ErrorReport;

class ErrorHandler : public QORObject {
public:
    ~ErrorHandler() override;
    virtual void report_error(ErrorReport* report) = 0;
    virtual void keep_error_text(ErrorReport* report) = 0;
};
