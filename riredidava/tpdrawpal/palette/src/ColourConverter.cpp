/*
 * Keeps the name of the current colour space and a table of converters by name, both behind one
 * mutex so that threads can set and look them up at the same time. Setting the current name does
 * not require a converter for it.
 */
#include "ColourConverter.h"

#include <map>
#include <mutex>
#include <string>

namespace {
struct Spaces {
    std::mutex lock;
    QORString current;
    std::map<std::string, std::shared_ptr<const ColourConverter>> converters;
};
Spaces& spaces() {
    // Never deleted, so calls made during program exit still find the mutex and the table.
    static Spaces* s = new Spaces();
    return *s;
}
}  // namespace

QORString current_colour_space() {
    std::lock_guard<std::mutex> hold(spaces().lock);
    return spaces().current;
}

void set_current_colour_space(const QORString& name) {
    std::lock_guard<std::mutex> hold(spaces().lock);
    spaces().current = name;
}

void register_colour_converter(const QORString& name, std::shared_ptr<const ColourConverter> converter) {
    std::lock_guard<std::mutex> hold(spaces().lock);
    if (converter)
        spaces().converters[name.c_str()] = std::move(converter);
    else
        spaces().converters.erase(name.c_str());
}

// The shared pointer is copied under the lock, so the caller's converter stays alive when the name
// is registered anew or removed.
std::shared_ptr<const ColourConverter> lock_colour_converter(const QORString& name) {
    std::lock_guard<std::mutex> hold(spaces().lock);
    auto it = spaces().converters.find(name.c_str());
    return it == spaces().converters.end() ? nullptr : it->second;
}
