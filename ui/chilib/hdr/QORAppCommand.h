// A command object: what a module registers under an internal command code.
// The application runs it for the code and never deletes it.
#pragma once
#include "QORObject.h"

class QORApp_PBC;

class QORAppCommand : public QORObject {
public:
    virtual void execute(QORApp_PBC& app) = 0;
    virtual bool is_enabled() const { return true; }
};
