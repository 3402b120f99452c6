// The page set-up of the printer the program prints on (printer, paper,
// orientation, margins) and the platform's modal dialog that chooses it.
#pragma once
#include <string>

struct PageSetup {
    std::string printer;       // empty: the system's default printer
    std::string paper = "A4";  // the paper's name as the platform gives it
    bool landscape = false;
    double paper_width_mm = 210.0, paper_height_mm = 297.0;  // upright
    double margin_left_mm = 10.0, margin_top_mm = 10.0, margin_right_mm = 10.0, margin_bottom_mm = 10.0;
    bool operator==(const PageSetup&) const = default;
};

class PrintSetupService {
public:
    virtual ~PrintSetupService() = default;
    // The set-up-only dialog, opened on the given set-up; true with the
    // chosen set-up in it when the user accepts, false and unchanged when
    // cancelled.
    virtual bool run_page_setup(PageSetup& setup) = 0;
};

// The one installed, else the Qt page set-up dialog.
PrintSetupService& print_setup_service();
void set_print_setup_service(PrintSetupService* service);  // null puts the Qt one back
