// The repository window's form: the category tabs over its canvas, which
// also passes the window's letter keys to a handler.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "QORString.h"

class QTabBar;
class QVBoxLayout;
class QWidget;

class MFCRepositoryWindowForm {
public:
    // The form's widget shows the tabs above the canvas widget (not owned
    // until shown in the form, then the form's widget's child).
    explicit MFCRepositoryWindowForm(QWidget* canvas_widget);
    ~MFCRepositoryWindowForm();
    MFCRepositoryWindowForm(const MFCRepositoryWindowForm&) = delete;
    MFCRepositoryWindowForm& operator=(const MFCRepositoryWindowForm&) = delete;

    int count() const { return static_cast<int>(names_.size()); }
    // -1 when the name is not in the list.
    int index_of(const QORString& name) const;
    void append(const QORString& name);
    void select(const QORString& name);
    void select_index(int index);
    // The selected tab; -1 selects every category.
    int selected() const { return selected_; }
    const QORString& name(int index) const { return names_[static_cast<std::size_t>(index)]; }

    // Called with a key code (65-90, 48-57 for letters and digits); true when used.
    using KeyHandler = std::function<bool(int)>;
    void set_key_handler(KeyHandler handler) { key_handler_ = std::move(handler); }
    bool key(int code) { return key_handler_ && key_handler_(code); }
    // Told after the user picked another tab.
    void set_selection_hook(std::function<void()> hook) { selection_hook_ = std::move(hook); }
    // Told after the canvas widget changed its size.
    void set_resize_hook(std::function<void()> hook) { resize_hook_ = std::move(hook); }

    QWidget* widget() const { return widget_.get(); }
    QTabBar* tabs() const { return tabs_; }

private:
    std::vector<QORString> names_;
    int selected_ = 0;
    KeyHandler key_handler_;
    std::function<void()> selection_hook_;
    std::function<void()> resize_hook_;
    std::unique_ptr<QWidget> widget_;
    QTabBar* tabs_ = nullptr;
    class KeyFilter;
    std::unique_ptr<KeyFilter> filter_;
};
