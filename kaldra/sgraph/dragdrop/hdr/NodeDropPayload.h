// The two private formats nodes are dropped in and their bounded readers:
// a node type (a class name, then a blank and a macro scene path for a
// macro), and a parameter node named by the drag record. Drop data comes
// from any program: it is read by its length, and a macro path counts only
// when it is one the macro library found.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "QORString.h"

constexpr const char* kNodeFormat = "QOR Kaldra node";
constexpr const char* kParamNodeFormat = "QOR Kaldra param node";
// Longer node texts and record fields are refused whole.
constexpr std::size_t kMaxNodeDropText = 4096;

// The name a format travels under between windows: its spaces as hyphens,
// so that it makes a MIME type.
std::string node_drag_format(const char* format_name);

struct NodeDropText {
    QORString class_name;
    QORString macro_path;  // empty for a plain node type
};

// The class name and macro path of a node payload: text of at most
// kMaxNodeDropText bytes, optionally ended by one NUL, with no other NUL and
// a class name that is not empty; nothing otherwise.
std::optional<NodeDropText> parse_node_payload(const unsigned char* data, std::size_t size);
// The text of a drag-record field the same way (no blank is split off).
std::optional<QORString> parse_record_text(const unsigned char* data, std::size_t size);

// The macro scenes the macro library found; empty until there is one.
using MacroPathLister = std::function<std::vector<QORString>()>;
void set_macro_path_lister(MacroPathLister lister);
std::vector<QORString> listed_macro_paths();
// The path, canonicalised, equals one of the listed paths canonicalised.
// Only names are compared: nothing is opened.
bool is_listed_macro_path(const QORString& path, const std::vector<QORString>& listed);
