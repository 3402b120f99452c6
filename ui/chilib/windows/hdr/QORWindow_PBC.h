// The platform-free part of every toolkit window: its name, controller,
// edited marker, precise-cursor flag and layout group. Constructing one puts
// it in the registry's window list; destroying it takes it out of all three.
#pragma once
#include "QORObject.h"
#include "QORString.h"
#include "WindowPrimitives.h"

class ToolController;

class QORWindow_PBC : public QORObject {
    QOR_DECLARE_CLASS(QORWindow_PBC)
public:
    QORWindow_PBC();
    // Its stored form: the name, the instance id and the layout group (the
    // controller and the two flags belong to the running window).
    explicit QORWindow_PBC(QORIStream& in);
    void storer(QOROStream& out) const override;
    ~QORWindow_PBC() override;
    QORWindow_PBC(const QORWindow_PBC&) = delete;
    QORWindow_PBC& operator=(const QORWindow_PBC&) = delete;

    // Asks the controller to refresh its tool.
    void update() override;

    virtual void update_cursor() {}
    virtual void set_controller(ToolController* controller) { controller_ = controller; }
    ToolController* controller() const { return controller_; }

    virtual WindowRect placement() const = 0;
    virtual bool is_visible() const = 0;
    virtual void set_placement(const WindowRect& r, bool visible) = 0;
    virtual void set_title(const QORString& title) = 0;
    virtual QORString title() const = 0;
    // Adds " (Edited)" to the title, or cuts it off again at the last "(".
    virtual void set_edited(bool edited);
    bool edited() const { return edited_; }
    // The key of the window's stored placement; empty here.
    virtual QORString layout_name() const { return QORString(""); }
    virtual bool is_resizable() const { return true; }

    QORString name;
    bool precise_cursor = false;
    int instance_id = -1;
    int layout_group = -1;

private:
    ToolController* controller_ = nullptr;
    bool edited_ = false;
};
