#include "WindowLayoutShotbox.h"

#include <new>

#include "QORClass.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(WindowLayoutShotbox, "QORObject", 0)

namespace {
struct Hooks {
    WindowLayoutShotbox::Hook store, restore;
    std::function<void()> save_all;
};
Hooks& hooks() {
    static Hooks h;
    return h;
}
}  // namespace

WindowLayoutShotbox::WindowLayoutShotbox() : list_(std::make_unique<NumberedList>()) {}

WindowLayoutShotbox::WindowLayoutShotbox(QORIStream& in) : QORObject(in), list_(std::make_unique<NumberedList>(in)) {}

WindowLayoutShotbox::~WindowLayoutShotbox() = default;

void WindowLayoutShotbox::storer(QOROStream& out) const {
    QORObject::storer(out);
    list_->storer(out);
    save_all_layouts();
}

void WindowLayoutShotbox::set_hooks(Hook store, Hook restore, std::function<void()> save_all) {
    hooks() = Hooks{std::move(store), std::move(restore), std::move(save_all)};
}

bool WindowLayoutShotbox::store_layout(int n) {
    if (n < 0) n = 0;
    return hooks().store && hooks().store(n);
}

bool WindowLayoutShotbox::restore(int n) {
    if (n < 0) n = 0;
    return hooks().restore && hooks().restore(n);
}

void WindowLayoutShotbox::save_all_layouts() {
    if (hooks().save_all) hooks().save_all();
}
