// Column preferences of a node type: one small object stream per type in the
// "Kaldra" folder of the user's preferences folder.
#include <algorithm>
#include <memory>
#include <vector>

#include "AlertHandler.h"
#include "ClassManager.h"
#include "Column.h"
#include "FileUtils.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "NumberedList.h"
#include "ProcessEnv.h"
#include "QORMessage.h"
#include "SubColPrefs.h"
#include "XSNode.h"

QOR_DEFINE_CLASS(SubColPrefs, "QORObject", -1)

SubColPrefs::~SubColPrefs() = default;

// Separators, ampersands and blanks in the menu name become underscores, so "Color & Key" gives
// "Color___Key_col.prefs". Folders are made only when create is true, so loading leaves the disk
// untouched. If the folder can't be made, the user is alerted and the path is still returned.
QORString XSNode::column_prefs_path(bool create) const {
    if (create) make_user_prefs_dir();
    QORString path = user_prefs_dir();
    path.add_path_component("Kaldra");
    if (create && !is_directory(path) && make_directory(path, 0755) != 0)
        alert(QORMessage("base/CantMakePrefsDir", MessageText(path)));
    const CNodeDescriptor* d = node_class_descriptor();
    std::string name = d ? d->menu_name().c_str() : "";
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '&' || c == ' ' || c == '\t') c = '_';
    path.add_path_component((name + "_col.prefs").c_str());
    return path;
}

void XSNode::load_column_prefs() {
    if (column_ == nullptr) return;
    const QORString path = column_prefs_path(false);
    if (!file_exists(path)) return;
    HeaderIStream in(path.c_str());
    if (in.error() != 0) return;
    std::unique_ptr<QORObject> ob(in.read_object(NumberedList::descriptor()));
    auto* list = dynamic_cast<NumberedList*>(ob.get());
    if (list == nullptr) return;
    // Each preference object once, whatever the list's links say.
    std::vector<QORObject*> items;
    // Collected before the error check below, so that objects from a partly read list are freed
    // too.
    for (QORLinkOb* l = list->list().head(); l; l = l->next())
        if (l->object()) items.push_back(l->object());
    if (in.error() == 0) {
        for (QORLinkOb* l = column_->tracks().head(); l; l = l->next()) {
            auto* s = static_cast<SubColumn*>(l->object());
            // Entries are numbered by track id less one, as save_column_prefs writes them: track 3
            // looks up entry 2. Tracks without an entry keep their settings.
            auto* prefs = dynamic_cast<SubColPrefs*>(list->find(s->id() - 1));
            if (prefs) s->apply_prefs(*prefs);
        }
    }
    // Sorting puts equal pointers side by side so that unique can drop the repeats; an object
    // linked twice would otherwise be deleted twice.
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    for (QORObject* item : items) delete item;
}

// Tracks whose make_prefs returns null are left out. Returns false when there is no column or the
// write fails.
bool XSNode::save_column_prefs() const {
    if (column_ == nullptr) return false;
    NumberedList list;
    // Owns the preference objects, which must stay alive until the list has been written.
    std::vector<std::unique_ptr<SubColPrefs>> made;
    for (QORLinkOb* l = column_->tracks().head(); l; l = l->next()) {
        auto* s = static_cast<SubColumn*>(l->object());
        if (SubColPrefs* p = s->make_prefs()) {
            made.emplace_back(p);
            list.add(p, s->id() - 1);
        }
    }
    // The file sink replaces the old file only when everything was written.
    QOROFileStream out(column_prefs_path(true).c_str());
    out << static_cast<const QORObject*>(&list);
    // Closing comes before the error test so that a failure in finishing the file can count in the
    // result.
    out.close();
    return out.error() == 0;
}
