// The categories that group node types in the node menus, each with the colour
// index by which the scene-graph window colours its nodes.
#pragma once
#include "QORObject.h"
#include "QORString.h"

#include <vector>

class CNodeCategory : public QORObject {
public:
    CNodeCategory(int number, const char* name, int colour_index)
        : number(number), name(name), colour_index(colour_index) {}
    int number;
    QORString name;
    int colour_index;
};

// The start-up registration of the categories; `all` adds the categories of
// the optional node families too. Called once at start-up.
void register_categories(bool all);
// The first category with the number, else the default ("Misc."); null before
// any registration.
const CNodeCategory* find_category(int number);
int category_colour(int number);
QORString category_name(int number);
// The names of the categories in list order.
std::vector<QORString> category_names();
// Appends to the list; the list does not own the category.
void add_category(CNodeCategory* category);
