// A tabbed property sheet: pages with their titles on tabs, Control+Tab and
// Control+Page Down for the next page, Control+Shift+Tab and Control+Page Up
// for the previous one, and one callback when the user brings a page up.
#pragma once
#include <QTabWidget>
#include <functional>

class PropertySheetWidget : public QTabWidget {
public:
    explicit PropertySheetWidget(QWidget* parent = nullptr);

    // The page and its index, each time a page becomes current by the user's
    // doing (a click or a key) or by set_current_quietly's absence.
    using Activated = std::function<void(QWidget* page, int index)>;
    void set_activated(Activated fn) { activated_ = std::move(fn); }
    // Changes of the page set or of the current page that tell no one.
    void set_current_quietly(QWidget* page);
    int insert_quietly(int index, QWidget* page, const QString& title);
    void remove_quietly(QWidget* page);
    // Ctrl+Tab, Ctrl+PgDn, Ctrl+Shift+Tab, Ctrl+PgUp: true when a page switch was made.
    bool switch_page_key(int key, Qt::KeyboardModifiers mods);

protected:
    bool event(QEvent* e) override;

private:
    Activated activated_;
    int quiet_ = 0;
};
