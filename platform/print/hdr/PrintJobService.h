// The platform's print dialog that starts a print job: it chooses the
// printer (or a file) for a printer set up from the program's page set-up.
#pragma once

class QPrinter;
struct PageSetup;

class PrintJobService {
public:
    virtual ~PrintJobService() = default;
    // True when the user chose to print, with the printer set as chosen.
    virtual bool run_print_dialog(QPrinter& printer) = 0;
};

// The one installed, else the Qt print dialog.
PrintJobService& print_job_service();
void set_print_job_service(PrintJobService* service);  // null puts the Qt one back

// The set-up's printer (when the system has it), paper, orientation and margins.
void apply_page_setup(QPrinter& printer, const PageSetup& setup);
