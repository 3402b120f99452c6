// A page set-up dialog for tests: records the set-up it was opened on and
// answers with its own (or cancels).
#pragma once
#include <vector>

#include "PrintSetupService.h"

class FakePrintSetupService : public PrintSetupService {
public:
    std::vector<PageSetup> opened_on;
    PageSetup answer;
    bool accept = true;
    bool run_page_setup(PageSetup& setup) override {
        opened_on.push_back(setup);
        if (accept) setup = answer;
        return accept;
    }
};

class ScopedPrintSetupService {
public:
    explicit ScopedPrintSetupService(PrintSetupService* s) { set_print_setup_service(s); }
    ~ScopedPrintSetupService() { set_print_setup_service(nullptr); }
    ScopedPrintSetupService(const ScopedPrintSetupService&) = delete;
    ScopedPrintSetupService& operator=(const ScopedPrintSetupService&) = delete;
};
