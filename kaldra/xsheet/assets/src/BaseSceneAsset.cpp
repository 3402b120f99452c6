/*
 * Keeps the file behind each scene asset current, from stream reading and writing through
 * lost-file checks to bitmap slots. The file-backed kinds pass their path to the current file
 * locator through check_with_locator, and a different answer goes into set_file. Raster assets
 * also hold one handle per bitmap provider, taken again on each check because the path may have
 * changed. The provider hooks are one shared pointer for the whole process, read whenever slots
 * are taken or released.
 */
#include "BaseSceneAsset.h"

#include <iostream>

#include "AlertHandler.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "FileLocator.h"
#include "FileUtils.h"
#include "QORIStream.h"
#include "QORMessage.h"
#include "QOROStream.h"
#include "Settings.h"

QOR_DEFINE_CLASS(BaseSceneAsset, "QORObject", -1)
QOR_DEFINE_CLASS(LevelAsset, "BaseSceneAsset", -1)
QOR_DEFINE_CLASS(RasterAsset, "BaseSceneAsset", -1)
QOR_DEFINE_CLASS(SoundAsset, "BaseSceneAsset", -1)
QOR_DEFINE_CLASS(ModelAsset, "BaseSceneAsset", -1)
QOR_DEFINE_CLASS(WorldAsset, "BaseSceneAsset", -1)

namespace {

// The order must follow SceneAssetCategory, which indexes this table. The words are also stored in
// the side data: after a rename, read_scene_assets would meet the old word as an unknown relation
// and report damage.
const char* const kCategoryKeys[kAssetCategoryCount] = {"Images", "Levels", "Sounds", "Models", "Worlds"};

const BitmapProviderHooks*& provider_hooks() {
    static const BitmapProviderHooks* hooks = nullptr;
    return hooks;
}

// A string stored as an object of its own; the object stays with its holder.
bool read_string_object(QORIStream& in, std::unique_ptr<QORObject>& holder, QORString& text) {
    // Null without a stream error counts as success and leaves text as it was, so a missing name
    // or path reads as empty.
    QORObject* ob = in.read_object(QORString::descriptor());
    if (ob == nullptr) return in.error() == 0;
    if (in.last_read_was_back_reference()) {
        // Another object owns it; the text is still the asset's.
        text = *static_cast<QORString*>(ob);
        return true;
    }
    holder.reset(ob);
    text = *static_cast<QORString*>(ob);
    return true;
}

}  // namespace

const char* asset_category_key(int category) {
    return category >= 0 && category < kAssetCategoryCount ? kCategoryKeys[category] : nullptr;
}

// Only the pointer is kept, so the hooks must outlive their use here, including the release calls
// made when raster assets are destroyed.
void set_bitmap_provider_hooks(const BitmapProviderHooks* hooks) { provider_hooks() = hooks; }

// ---- BaseSceneAsset ----

BaseSceneAsset::BaseSceneAsset(int category, const QORFileReference& file)
    : category_(category), file_(file), name_(file.base_name()) {}

BaseSceneAsset::BaseSceneAsset(QORIStream& in) : QORObject(in) {
    // Fields come in the order storer writes them: id as a long, category, name object, path
    // object. Any failure returns early and leaves the later fields at their defaults.
    long id = 0;
    in >> id >> category_;
    id_ = static_cast<int>(id);
    QORString stored;
    if (in.error() != 0 || !read_string_object(in, read_name_, name_)) return;
    if (in.error() != 0 || !read_string_object(in, read_path_, stored)) return;
    if (in.error() != 0) return;
    std::cout << "Read user name : " << name_.c_str() << "\n"
              << "Read file name : " << stored.c_str() << "\n";
    // An empty stored path leaves the file reference in its default state.
    if (!stored.is_empty()) file_.set_universal_path(stored);
}

BaseSceneAsset::~BaseSceneAsset() = default;

void BaseSceneAsset::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<long>(id_) << category_;
    out << static_cast<const QORObject*>(&name_);
    const QORString stored = file_.universal_path();
    out << static_cast<const QORObject*>(&stored);
}

bool BaseSceneAsset::check() { return true; }

// The name stays as it was when the asset was added; only the reference and the replaced flag
// change.
void BaseSceneAsset::set_file(const QORString& path) {
    file_.set_path(path, true);
    replaced_ = true;
}

bool BaseSceneAsset::check_with_locator() {
    bool skipped = false;
    const QORString current = file_.local_path();
    const QORString result = current_file_locator()->check(current, prompt(), &skipped);
    // An empty answer without a skip means the file is still lost, yet the asset keeps its old
    // path and check reports false.
    if (!skipped && !result.is_empty() && result != current) set_file(result);
    return skipped;
}

// ---- LevelAsset ----

LevelAsset::LevelAsset(const QORFileReference& file)
    : BaseSceneAsset(kLevelAssets, file), edit_registration_(defaults_bool("InkPaintEditRegistration", false)) {}

LevelAsset::LevelAsset(QORIStream& in)
    : BaseSceneAsset(in), edit_registration_(defaults_bool("InkPaintEditRegistration", false)) {
    // Takes the trailing integer that storer writes as -1, so that the stream stands at the next
    // object. The registration flag comes from the user's settings, not from the stream.
    int ignored = 0;
    if (in.error() == 0) in >> ignored;
}

void LevelAsset::storer(QOROStream& out) const {
    BaseSceneAsset::storer(out);
    out << -1;
}

// ---- RasterAsset ----

RasterAsset::RasterAsset(const QORFileReference& file) : BaseSceneAsset(kImageAssets, file) {
    // Must come before register_slots, which first releases whatever the slots hold and would take
    // uninitialised values for handles.
    slots_.fill(-1);
    register_slots();
}

RasterAsset::RasterAsset(QORIStream& in) : BaseSceneAsset(in) { slots_.fill(-1); }

RasterAsset::~RasterAsset() { release_slots(); }

bool RasterAsset::check() {
    const bool skipped = check_with_locator();
    // Runs even when the file was given up, and gives assets read from a stream their first slots.
    register_slots();
    if (!skipped) report_if_unreadable();
    return skipped;
}

void RasterAsset::report_if_unreadable() const {
    const BitmapProviderHooks* hooks = provider_hooks();
    const QORString& path = file().local_path();
    // A missing file is left to the lost-file check, so the alert is only for a file that exists
    // but that provider 0 says it cannot read.
    if (hooks == nullptr || hooks->readable == nullptr || slots_[0] < 0 || !file_exists(path) ||
        hooks->readable(0, slots_[0]))
        return;
    QORMessage text("stream/ReadingError", MessageText(path));
    QORStream::stream_error_text(STREAM_BAD_READ_BASIC_OBJECT_ERROR, text);
    alert(text);
}

int RasterAsset::slot(int provider) const {
    return provider >= 0 && provider < BitmapProviderHooks::kProviderCount ? slots_[provider] : -1;
}

void RasterAsset::register_slots() {
    release_slots();
    const BitmapProviderHooks* hooks = provider_hooks();
    if (hooks == nullptr || hooks->register_path == nullptr) return;
    for (int p = 0; p < BitmapProviderHooks::kProviderCount; ++p)
        slots_[p] = hooks->register_path(p, file().local_path());
}

void RasterAsset::release_slots() {
    const BitmapProviderHooks* hooks = provider_hooks();
    for (int p = 0; p < BitmapProviderHooks::kProviderCount; ++p) {
        if (slots_[p] != -1 && hooks != nullptr && hooks->release != nullptr) hooks->release(p, slots_[p]);
        // Cleared even when no release hook is installed, so a second call finds nothing to
        // release.
        slots_[p] = -1;
    }
}

// ---- SoundAsset, ModelAsset ----

QORString SoundAsset::prompt() const {
    // "a.snd" gives "Sound file to be replaced:", and "a.aif" gives "SoundTrack file to be
    // replaced:".
    QORString text("Sound");
    if (file().local_path().extension() != ".snd") text += "Track";
    text += " file to be replaced:";
    return text;
}

ModelAsset::ModelAsset(QORIStream& in) : BaseSceneAsset(in) {
    std::cerr << "Shouldn't be trying to read a ModelAsset from disc\n";
}

void ModelAsset::storer(QOROStream&) const { std::cerr << "Shouldn't be trying to store a ModelAsset to disc\n"; }
