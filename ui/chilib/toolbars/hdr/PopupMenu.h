// Context menus built from a static description and tracked once at a screen
// position; the picked item goes to the caller's done callback.
#pragma once
#include <QMenu>
#include <QPointer>

#include <functional>

class QWidget;

// One record of a description: kinds 1, 2 and 3 add an item (kind 3 with its
// extra), 4 a separator; any other kind (0) ends the description.
struct PopupMenuRecord {
    int kind;
    int id;
    const char* text;
    int extra;
};

class PopupMenu_PBC {
public:
    explicit PopupMenu_PBC(const PopupMenuRecord* description = nullptr) : owner_(description) {}
    virtual ~PopupMenu_PBC();
    PopupMenu_PBC(const PopupMenu_PBC&) = delete;
    PopupMenu_PBC& operator=(const PopupMenu_PBC&) = delete;

    virtual void add_item(const char* text, int id) { insert_item(text, id, -1); }
    virtual void insert_item(const char* text, int id, int position) = 0;
    virtual void add_item_2(const char* text, int id) { insert_item_2(text, id, -1); }
    virtual void insert_item_2(const char* text, int id, int position) = 0;
    virtual void add_item_3(const char* text, int id, int extra) { insert_item_3(text, id, extra, -1); }
    virtual void insert_item_3(const char* text, int id, int extra, int position) = 0;
    virtual void add_separator() { insert_separator(-1); }
    virtual void insert_separator(int position) = 0;
    // Makes the empty platform menu and builds the description into it.
    virtual bool create() = 0;
    virtual void build(const PopupMenuRecord* description);
    // Enables or greys the item of an id; true when it exists.
    virtual bool enable_item(int id, bool enabled);
    virtual bool check_item(int id, bool checked);
    // Renames the item of an id; true when it exists.
    virtual bool set_item_text(int id, const char* text);
    virtual void menu_changed() {}

    const PopupMenuRecord* owner() const { return owner_; }
    bool building() const { return building_; }

private:
    const PopupMenuRecord* owner_;
    bool building_ = false;
};

class PopupMenu : public PopupMenu_PBC {
public:
    using Prepare = std::function<bool(PopupMenu_PBC* menu, void* context)>;
    using Done = std::function<int(int id, bool checked, PopupMenu_PBC* menu, void* context)>;

    explicit PopupMenu(const PopupMenuRecord* description = nullptr) : PopupMenu_PBC(description) {}
    ~PopupMenu() override;

    // Items are always appended: the position is not used.
    void insert_item(const char* text, int id, int position) override;
    void insert_item_2(const char* text, int id, int position) override;
    void insert_item_3(const char* text, int id, int extra, int position) override;
    void insert_separator(int position) override;
    bool create() override;
    bool enable_item(int id, bool enabled) override;
    bool set_item_text(int id, const char* text) override;

    // 0 unless there is a window and prepare answers true; shows the menu at the
    // screen point (x, y) until a pick or a cancel (0); a pick gives done's answer
    // to (id, checked, menu, context).
    int track(QWidget* window, int x, int y, void* context, const Prepare& prepare, const Done& done);

    QMenu* menu() const { return menu_; }
    // The item of an id; null for none (separators have none).
    QAction* action_for(int id) const;

private:
    QPointer<QMenu> menu_;
};
