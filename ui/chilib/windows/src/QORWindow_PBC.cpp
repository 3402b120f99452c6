/*
 * Keeps a window in the registry's window list from construction to destruction, so that
 * update_all reaches it and its update refreshes the controller. It also stores the window's name
 * and numbers and marks its title as edited.
 */
#include "QORWindow_PBC.h"

#include "QORClass.h"

#include "ToolController.h"
#include "WindowRegistry.h"

QOR_DEFINE_ABSTRACT_CLASS(QORWindow_PBC, "QORObject", 80)

QORWindow_PBC::QORWindow_PBC() { WindowRegistry::instance().insert(WindowRegistry::kWindows, this); }

QORWindow_PBC::QORWindow_PBC(QORIStream& in) : QORObject(in), name(in) {
    in >> instance_id >> layout_group;
    WindowRegistry::instance().insert(WindowRegistry::kWindows, this);
}

void QORWindow_PBC::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(name);
    out << instance_id << layout_group;
}

QORWindow_PBC::~QORWindow_PBC() { WindowRegistry::instance().remove(this); }

void QORWindow_PBC::update() {
    if (controller_) controller_->refresh();
}

void QORWindow_PBC::set_edited(bool on) {
    if (!edited_ && on) {
        set_title(title() + " (Edited)");
    } else if (edited_ && !on) {
        const QORString t = title();
        // "Scene (Edited)" has its last parenthesis at 6, so the first 5 characters, "Scene", are
        // kept.
        const int paren = t.last_index_of('(');
        // The space in front of the marker goes with it.
        if (paren >= 0) set_title(QORString(t, paren > 0 ? paren - 1 : 0));
    }
    edited_ = on;
}
