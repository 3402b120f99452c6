// The naming service: proposes names for a run of drawings that continue the
// names around it, lets the user edit them in the naming window and hands the
// accepted list back. It changes nothing itself; its callers apply the names.
#pragma once
#include <memory>

#include "ServiceBase.h"

class NameList;
class NamingWindow_PBC;
class QORString;

class NamingService : public ServiceBase {
public:
    NamingService() = default;
    ~NamingService() override;
    const char* name() const override { return "Naming"; }

    // names: the current names in order; [from, to) the run replaced (from ==
    // to inserts before from); min and max bound the number of names accepted
    // (max 0: no bound). The accepted names, or an empty list when the input
    // is invalid, the user cancelled or the count is out of bounds. The names
    // read through the result stay valid until the next run or the service's end.
    std::unique_ptr<NameList> run(const QORString& title, const NameList& names, int from, int to, int min, int max);

    NamingWindow_PBC* window() const { return window_; }

private:
    NamingWindow_PBC* window_ = nullptr;
};
