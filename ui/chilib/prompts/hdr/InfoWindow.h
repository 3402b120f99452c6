// The "Info" box of the About command: the program's name, version and build
// date on three centred lines, and a Dismiss button.
#pragma once
#include <QString>
#include <memory>

class RealisedDialog;
struct DialogTemplate;

class InfoWindow {
public:
    static constexpr int kName = 6001, kVersion = 6002, kDate = 6003;

    InfoWindow();
    ~InfoWindow();
    InfoWindow(const InfoWindow&) = delete;
    InfoWindow& operator=(const InfoWindow&) = delete;

    void run();
    void set_name_line(const QString& text);
    void set_version_line(const QString& text);
    void set_date_line(const QString& text);
    QString version_line() const;

    RealisedDialog& dialog() const { return *dialog_; }
    static const DialogTemplate& dialog_template();

private:
    std::unique_ptr<RealisedDialog> dialog_;
};
