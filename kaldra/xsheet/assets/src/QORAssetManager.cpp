/*
 * Holds the scene's assets in one dictionary per category, keyed by id, and moves them to and from
 * disk. Assets enter through insert, which picks the next free id, or insert_with_id, which keeps
 * a given one; the manager then owns them and deletes them with its lists. read_scene_assets
 * prefers the side data that write_scene_assets produces and falls back on the older "Assets"
 * section, whose lists take_read_list verifies. The id ties both directions together, since it is
 * stored with each file and must come back unchanged for lookups to succeed.
 */
#include "QORAssetManager.h"

#include <algorithm>
#include <climits>
#include <iostream>
#include <memory>
#include <unordered_set>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "Dictionary.h"
#include "FileUtils.h"
#include "QORIStream.h"
#include "QORMessage.h"
#include "QOROStream.h"
#include "XSheetStoreController.h"

QOR_DEFINE_CLASS(QORAssetManager, "QORObject", -1)

namespace {
constexpr unsigned kBuckets = 128;
// Categories of the earlier stored form.
constexpr int kStoredCategories = 3;
}  // namespace

QORAssetManager::QORAssetManager() {
    for (auto& list : lists_) list = new NameKeyDictionary(kBuckets);
}

QORAssetManager::QORAssetManager(QORIStream& in) : QORObject(in) {
    bool ok = true;
    for (int c = 0; c < kStoredCategories && ok; ++c) {
        // Each stored category is a list followed by its next id, so the two reads must stay in
        // this order.
        QORObject* ob = in.read_object(NameKeyDictionary::descriptor());
        if (in.error() != 0) {
            ok = false;
            break;
        }
        // A list another object already holds cannot be this manager's.
        if (ob != nullptr && in.last_read_was_back_reference()) {
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            ok = false;
            break;
        }
        in >> next_ids_[c];
        if (in.error() != 0 || !take_read_list(c, static_cast<NameKeyDictionary*>(ob))) ok = false;
    }
    if (!ok) {
        // The reader deletes what it made and nothing holds; the lists must
        // not be deleted twice.
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        // With null entries the destructor passes over the lists, which leaves their deletion to
        // the reader.
        lists_.fill(nullptr);
        return;
    }
    // Fills the model and world categories, which this form does not store, and any list that was
    // read as null.
    for (auto& list : lists_)
        if (list == nullptr) list = new NameKeyDictionary(kBuckets);
    flags_ = 1;
}

bool QORAssetManager::take_read_list(int category, NameKeyDictionary* list) {
    // A null list is made empty once the whole manager has been read.
    if (list == nullptr) return true;
    // Set before the checks, so that the next category's call finds this list when it collects the
    // assets already seen.
    lists_[category] = list;
    // Every value an asset, and each asset in one list entry only, so that
    // deleting the lists deletes each once.
    std::unordered_set<const QORObject*> seen;
    for (int c = 0; c < category; ++c) {
        if (lists_[c] == nullptr) continue;
        DictionaryIterator it(*lists_[c]);
        while (it.next()) seen.insert(it.current()->value);
    }
    // Stays -1 for an empty list, so a negative stored next id becomes 0. With ids up to 7 and a
    // stored next id of 5, the next id becomes 8.
    long long highest = -1;
    DictionaryIterator it(*list);
    while (it.next()) {
        auto* entry = static_cast<NameKeyAssocEntry*>(it.current());
        // INT_MAX - 1 is the highest key allowed, so that highest + 1 still fits an int.
        if (dynamic_cast<BaseSceneAsset*>(entry->value) == nullptr || !seen.insert(entry->value).second ||
            entry->value == this || entry->key > static_cast<unsigned>(INT_MAX - 1))
            return false;
        highest = std::max<long long>(highest, entry->key);
    }
    // Ids handed out later must not meet the ones already listed.
    if (next_ids_[category] <= highest || next_ids_[category] < 0)
        next_ids_[category] = static_cast<int>(highest + 1);
    return true;
}

QORAssetManager::~QORAssetManager() {
    for (NameKeyDictionary* list : lists_) {
        if (list == nullptr) continue;
        // The values go first, because the lists are what owns the assets.
        list->clear_and_delete_values();
        delete list;
    }
}

void QORAssetManager::storer(QOROStream&) const {
    std::cerr << "QORAssetManager is obsolete and cannot be stored.\n";
}

// The controller singleton works out the new flags; this object only stores them.
void QORAssetManager::mark_modified() { flags_ = XSheetStoreController::instance().marked_modified(flags_); }

void QORAssetManager::clear_modified() { flags_ = XSheetStoreController::instance().cleared_modified(flags_); }

bool QORAssetManager::is_modified() const { return XSheetStoreController::instance().is_modified(flags_); }

BaseSceneAsset* QORAssetManager::make_asset(int category, const QORFileReference& file) {
    switch (category) {
        case kImageAssets: return new RasterAsset(file);
        case kLevelAssets: return new LevelAsset(file);
        case kSoundAssets: return new SoundAsset(file);
        case kModelAssets: return new ModelAsset(file);
        case kWorldAssets: return new WorldAsset(file);
        // A category without a class of its own gets the plain base asset, whose check always
        // reports the file as given up. The add methods refuse such categories before they get
        // here.
        default: return new BaseSceneAsset(category, file);
    }
}

BaseSceneAsset* QORAssetManager::make_asset_for_path(const QORString& path, int category) {
    QORFileReference file;
    file.set_path(path, true);
    return make_asset(category, file);
}

BaseSceneAsset* QORAssetManager::add(const QORString& path, int category) {
    if (category < 0 || category >= kAssetCategoryCount) return nullptr;
    BaseSceneAsset* asset = make_asset_for_path(path, category);
    // A refused asset still belongs to the caller, so it is deleted here.
    if (!insert(asset)) {
        delete asset;
        return nullptr;
    }
    return asset;
}

BaseSceneAsset* QORAssetManager::add_reference(const QORFileReference& file, int category) {
    if (category < 0 || category >= kAssetCategoryCount) return nullptr;
    BaseSceneAsset* asset = make_asset(category, file);
    if (!insert(asset)) {
        delete asset;
        return nullptr;
    }
    return asset;
}

bool QORAssetManager::insert(BaseSceneAsset* asset) {
    const int c = asset ? asset->category() : -1;
    // A next id of INT_MAX means the category is full, as the increment below would overflow.
    if (c < 0 || c >= kAssetCategoryCount || lists_[c] == nullptr || next_ids_[c] == INT_MAX) return false;
    // Ids already taken through insert_with_id are passed over.
    QORObject* present = nullptr;
    while (lists_[c]->find(static_cast<unsigned>(next_ids_[c]), present)) {
        // INT_MAX - 1 is the last id that can be given out; if it is taken as well, the asset is
        // refused.
        if (next_ids_[c] == INT_MAX - 1) return false;
        ++next_ids_[c];
    }
    // The id must be set before the asset is entered, because the dictionary key is taken from it.
    asset->set_id(next_ids_[c]++);
    lists_[c]->insert(static_cast<unsigned>(asset->id()), asset);
    mark_modified();
    return true;
}

BaseSceneAsset* QORAssetManager::insert_with_id(const QORFileReference& file, int category, int id) {
    if (category < 0 || category >= kAssetCategoryCount || lists_[category] == nullptr) return nullptr;
    if (id < 0 || id == INT_MAX) return nullptr;
    QORObject* present = nullptr;
    // The check comes before the asset is made, so a refused id leaves nothing to delete.
    if (lists_[category]->find(static_cast<unsigned>(id), present)) return nullptr;
    BaseSceneAsset* asset = make_asset(category, file);
    // Keeps the next id above every id entered here: id 9 with a next id of 4 moves it to 10,
    // while id 2 leaves it at 4.
    if (id >= next_ids_[category]) next_ids_[category] = id + 1;
    asset->set_id(id);
    lists_[category]->insert(static_cast<unsigned>(id), asset);
    mark_modified();
    return asset;
}

BaseSceneAsset* QORAssetManager::asset_for(int id, int category) const {
    if (category < 0 || category >= kAssetCategoryCount || lists_[category] == nullptr || id < 0) return nullptr;
    QORObject* value = nullptr;
    if (!lists_[category]->find(static_cast<unsigned>(id), value)) return nullptr;
    // The cast relies on the lists holding nothing but scene assets, which both insert methods and
    // take_read_list ensure.
    return static_cast<BaseSceneAsset*>(value);
}

std::vector<BaseSceneAsset*> QORAssetManager::assets(int category) const {
    std::vector<BaseSceneAsset*> found;
    if (category < 0 || category >= kAssetCategoryCount || lists_[category] == nullptr) return found;
    DictionaryIterator it(*lists_[category]);
    while (it.next()) found.push_back(static_cast<BaseSceneAsset*>(it.current()->value));
    // Sorted by id, so that callers do not depend on the dictionary's own order.
    std::sort(found.begin(), found.end(),
              [](const BaseSceneAsset* a, const BaseSceneAsset* b) { return a->id() < b->id(); });
    return found;
}

int QORAssetManager::next_id(int category) const {
    return category >= 0 && category < kAssetCategoryCount ? next_ids_[category] : 0;
}

QORAssetManager* QORAssetManager::read_scene_assets(XSheetStoreController& controller) {
    QORString side_file(controller.root_path());
    side_file.add_path_component("kvd");
    if (::file_exists(side_file)) {
        QORFileReference folder;
        folder.set_path(controller.root_path(), true);
        // What is on disk, not what an earlier load or save left in the registry.
        folder.revert();
        auto* manager = new QORAssetManager;
        // Lists lost to damage would leave the scene's columns without their
        // files: so would a list whose name a flipped byte changed, or an
        // asset the manager cannot take.
        bool damaged = folder.side_file_damaged();
        for (const QORString& relation : folder.relations()) {
            bool known = false;
            // A relation must equal one of the five category keys; a single unknown one marks the
            // whole side file as damaged, and no list is then entered.
            for (int c = 0; c < kAssetCategoryCount; ++c) known = known || relation == asset_category_key(c);
            damaged = damaged || !known;
        }
        for (int c = 0; c < kAssetCategoryCount && !damaged; ++c) {
            std::unique_ptr<QORFileReferenceList> list(folder.referrers(asset_category_key(c)));
            if (!list) continue;
            // The count of each reference carries the asset's id. insert_with_id answers null for
            // a negative or repeated id, which ends both loops as damage.
            for (FileRefDictIter it(list.get()); it.more() && !damaged; it.next())
                damaged = manager->insert_with_id(*it.value(), c, it.count()) == nullptr;
        }
        // The manager is still returned, with the assets entered so far; the controller's failure
        // is what tells the caller not to rely on it.
        if (damaged) controller.report_failure(QORMessage("xsheetsc/DamagedSideData", MessageText(side_file)));
        return manager;
    }
    QORAssetManager* manager = nullptr;
    QORIStream* in = controller.open_section("Assets");
    if (in != nullptr && !controller.is_failed()) {
        QORObject* ob = in->read_object(descriptor());
        // An object met as a back reference belongs to something else, so it is neither kept nor
        // deleted here and counts as wrong contents.
        const bool owned = ob != nullptr && !in->last_read_was_back_reference();
        manager = owned ? dynamic_cast<QORAssetManager*>(ob) : nullptr;
        // An object of another class was still made for this call and has to be deleted.
        if (owned && manager == nullptr) delete ob;
        if (in->error() != 0) {
            in->check_error();
        } else if (manager == nullptr) {
            controller.report_failure(QORMessage("xsheetsc/WrongContents", MessageText("Assets")));
        }
        // A section that does not close properly discards the manager just read, and an empty one
        // is returned instead.
        if (!controller.close_section(in) && manager != nullptr) {
            delete manager;
            manager = nullptr;
        }
    } else if (in != nullptr) {
        controller.close_section(in);
    }
    // Without a section, or after a failed read, the caller gets an empty manager with all five
    // lists in place.
    return manager ? manager : new QORAssetManager;
}

int QORAssetManager::write_scene_assets(const QORString& folder, const QORString& file) const {
    QORFileReference owner;
    owner.set_path(folder, true);
    for (int c = 0; c < kAssetCategoryCount; ++c) {
        const char* key = asset_category_key(c);
        QORFileReferenceList list;
        // The id is passed as the count that read_scene_assets hands back to insert_with_id, so
        // image 4 is image 4 again after loading.
        for (const BaseSceneAsset* asset : assets(c)) list.add(FileReferenceRecord(owner, asset->file(), key), asset->id());
        // Called for empty categories too, so each of the five keys is set from the present lists
        // before the save.
        owner.set_referrers(key, &list);
    }
    return owner.save_side_data(file);
}
