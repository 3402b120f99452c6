/*
 * Takes a run through one window, made at first need and kept: set_up fills it, the user edits,
 * the count is checked, and the result only views the window's list.
 */
#include "NamingService.h"

#include "NameList.h"
#include "NamingWindow_PBC.h"

namespace {

// Clears the busy value on every way out of a run.
struct BusyScope {
    explicit BusyScope(ServiceBase& s) : service(s) { service.set_busy(1); }
    ~BusyScope() { service.set_busy(0); }
    ServiceBase& service;
};

}  // namespace

NamingService::~NamingService() { delete window_; }

std::unique_ptr<NameList> NamingService::run(const QORString& title, const NameList& names, int from, int to,
                                             int min, int max) {
    BusyScope busy(*this);
    if (window_ == nullptr) window_ = NamingWindow_PBC::make();
    // Failure gives an empty list, not null, so callers can read its count untested.
    if (window_ == nullptr || !window_->set_up(title, &names, from, to, min, max)) return std::make_unique<NameList>();
    if (!window_->run_modal()) return std::make_unique<NameList>();
    if (!window_->count_accepted()) {
        window_->drop_list();
        return std::make_unique<NameList>();
    }
    return std::make_unique<GapStringList>(window_->list());
}
