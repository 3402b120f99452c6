/*
 * Keeps the node categories in one locked, process-wide list and looks them up by number for their
 * name and colour. register_categories() fills the list and sets the fallback that find_category()
 * returns for an unknown number. Before it has run there is no fallback, so the lookups for colour
 * and name allow for null and give 0 and an empty text.
 */
#include "CNodeCategory.h"

#include <mutex>
#include <vector>

namespace {
struct Categories {
    std::mutex lock;
    std::vector<CNodeCategory*> list;
    CNodeCategory* fallback = nullptr;
};
Categories& categories() {
    static Categories* c = new Categories;
    return *c;
}
}  // namespace

void add_category(CNodeCategory* category) {
    Categories& c = categories();
    std::lock_guard<std::mutex> g(c.lock);
    c.list.push_back(category);
}

std::vector<QORString> category_names() {
    Categories& c = categories();
    std::lock_guard<std::mutex> g(c.lock);
    std::vector<QORString> names;
    for (const CNodeCategory* k : c.list) names.push_back(k->name);
    return names;
}

void register_categories(bool all) {
    struct Row {
        int number;
        const char* name;
        int colour;
        bool always;
    };
    static const Row rows[] = {
        {1, "", 6, true},           {10, "Position", 0, true},  {11, "Position", 2, true},
        {20, "Filters", 3, false},  {21, "Filters", 1, false},  {41, "Ink&Paint", 7, false},
        {40, "Ink&Paint", 5, true}, {30, "Image", 4, true},     {100, "3D", 4, false},
    };
    auto* misc = new CNodeCategory(0, "Misc.", 7);
    {
        Categories& c = categories();
        std::lock_guard<std::mutex> g(c.lock);
        c.fallback = misc;
    }
    for (const Row& r : rows) {
        // Without all, the rows marked false are left out and their numbers fall back:
        // find_category(20) then returns "Misc." with colour 7.
        if (r.always || all) add_category(new CNodeCategory(r.number, r.name, r.colour));
    }
    // Added last, so it ends the list of names.
    add_category(misc);
}

const CNodeCategory* find_category(int number) {
    Categories& c = categories();
    std::lock_guard<std::mutex> g(c.lock);
    // Matches by number, since names repeat: 10 and 11 are both "Position".
    for (const CNodeCategory* k : c.list) {
        if (k->number == number) return k;
    }
    return c.fallback;
}

int category_colour(int number) {
    const CNodeCategory* k = find_category(number);
    return k != nullptr ? k->colour_index : 0;
}

QORString category_name(int number) {
    const CNodeCategory* k = find_category(number);
    return k != nullptr ? k->name : QORString();
}
