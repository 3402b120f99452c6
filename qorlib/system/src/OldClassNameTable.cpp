/*
 * Translates old class names into current ones through a dictionary that the constructor fills
 * from a fixed list of pairs. Names without a row come back unchanged, so callers can pass any
 * name through.
 */
#include "OldClassNameTable.h"

#include <new>

#include "Dictionary.h"
#include "QORString.h"

namespace {
// Most rows only add the QOR prefix, but a few, such as InkPaintPrefs, follow no rule, so the
// mapping has to be listed.
const char* const kRows[][2] = {
    {"String", "QORString"},
    {"Rectangle", "QORRectangle"},
    {"OStream", "QOROStream"},
    {"StringArray", "QORStringArray"},
    {"StringPair", "QORStringPair"},
    {"LinkOb", "QORLinkOb"},
    {"LinkedList", "QORLinkedList"},
    {"StringList", "QORStringList"},
    {"IStream", "QORIStream"},
    {"Iterator", "QORIterator"},
    {"Stream", "QORStream"},
    {"StreamErrManager", "QORStreamErrManager"},
    {"StringCoOp", "QORStringCoOp"},
    {"PixmapServer", "QORPixmapServer"},
    {"PixmapWriter", "QORPixmapWriter"},
    {"Pixmap", "QORPixmap"},
    {"PixmapReader", "QORPixmapReader"},
    {"StringShowData", "QORStringShowData"},
    {"StringShow", "QORStringShow"},
    {"StringSet", "QORStringSet"},
    {"StringSetToString", "QORStringSetToString"},
    {"RectangleTool", "QORRectangleTool"},
    {"PixmapDrawableUpdate", "QORPixmapDrawableUpdate"},
    {"StringListBag", "QORStringListBag"},
    {"DrawSeqDrawingInfoList", "ColModDrawingInfoList"},
    {"DrawSeqDrawingInfo", "ColModDrawingInfo"},
    {"Region", "QORRegion"},
    {"ColModColourNames", "PalTemplate"},
    {"InkPaintPrefs", "SLPrefs"},
};
}  // namespace

// If the allocation fails, table_ stays null; the other methods test for that, and lookups then
// return the name they were given.
OldClassNameTable::OldClassNameTable() : table_(new (std::nothrow) Dictionary(64)) {
    for (const auto& row : kRows) add_row(row[0], row[1]);
}

OldClassNameTable::~OldClassNameTable() {
    if (!table_) return;
    // The table owns both strings of every row; the dictionary owns neither.
    DictionaryIterator it(*table_);
    while (it.next()) delete static_cast<AssocTableEntry*>(it.current())->key;
    // Keys must go before this call, while the entries still lead to them.
    table_->clear_and_delete_values();
    delete table_;
}

// A hit returns a pointer into the table, valid only while the table lives; a miss returns the
// caller's own pointer.
const char* OldClassNameTable::current_name(const char* name) const {
    if (!table_ || !name) return name;
    const QORString key(name);
    QORObject* value = nullptr;
    if (!table_->find(&key, value) || !value) return name;
    return static_cast<const QORString*>(value)->c_str();
}

void OldClassNameTable::add_row(const char* old_name, const char* current_name) {
    if (!table_ || !old_name || !current_name) return;
    auto* key = new (std::nothrow) QORString(old_name);
    auto* value = new (std::nothrow) QORString(current_name);
    // insert runs only if both allocations succeeded, and deleting a null pointer does nothing.
    if (!key || !value || !table_->insert(key, value)) {
        // A repeated old name keeps its first row.
        delete key;
        delete value;
    }
}
