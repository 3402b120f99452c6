// Who may edit palettes from the palette column's key-cell page: the login
// names listed in "color_stylists" in the data folder, or everybody when that
// file is missing. A workflow guard, not a security boundary.
#pragma once
#include <string>
#include <string_view>

// Whether the list (login names separated by any white space) holds the login
// exactly, letter case included. Words are taken whole, however long.
bool stylist_list_holds(std::string_view list, std::string_view login);

// The rule for one file: true when no file exists at the path, else whether
// its list holds the login. A file that exists but cannot be read grants nothing.
bool file_grants_stylist(const std::string& path, std::string_view login);

// The login name of the real user from the account database; "" when unknown.
std::string real_login_name();

// The rule for the running user and the data folder's list, computed on the
// first call and kept for the life of the process.
bool is_colour_stylist();
// Forgets the kept answer; the next call reads the list at the path (the
// data folder's when empty).
void reset_colour_stylist_for_tests(const std::string& path = std::string());
