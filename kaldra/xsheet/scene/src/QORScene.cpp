#include "QORScene.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "CNode.h"
#include "CNodeGraph.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "CoverSheet.h"
#include "FileLocator.h"
#include "FileUtils.h"
#include "FrameNumberSubColumn.h"
#include "HeaderOStream.h"
#include "QORAssetManager.h"
#include "QORCamera.h"
#include "QORFieldChart.h"
#include "QORIStream.h"
#include "QORLinkedList.h"
#include "QORMessage.h"
#include "RasterSeqSubColumn.h"
#include "SceneFileOps.h"
#include "SceneWatcher.h"
#include "XSNode.h"
#include "XSheet.h"
#include "XSheetStoreController.h"

QOR_DEFINE_CLASS(QORScene, "QORObject", -1)

namespace {

constexpr int kLoadMode = XSheetStoreController::kLoading | XSheetStoreController::kTrackChanges;
constexpr int kSectionVersion = HeaderOStream::kDefaultVersion;

XSheetStoreController& controller() { return XSheetStoreController::instance(); }

QORLinkedList*& watcher_list() {
    static QORLinkedList* list = nullptr;
    return list;
}

template <class F>
void each_watcher(F f) {
    if (QORLinkedList* list = watcher_list()) {
        ListWalker w(*list);
        while (w.next() != nullptr) f(static_cast<SceneWatcher*>(w.current()));
    }
}

// The exposure sheet of a graph that a scene holds.
XSheet* scene_sheet_of(const CNodeGraph& graph) {
    auto* scene = dynamic_cast<QORScene*>(graph.scene());
    return scene != nullptr ? scene->xsheet() : nullptr;
}

// The cover sheet and asset list of the scene that holds a sheet, for the
// tracks that label frames or bind files.
const CoverSheet* scene_cover_sheet_of(const XSheet& sheet) {
    auto* scene = dynamic_cast<QORScene*>(sheet.scene());
    return scene != nullptr ? scene->cover_sheet() : nullptr;
}

QORAssetManager* scene_assets_of(const XSheet& sheet) {
    auto* scene = dynamic_cast<QORScene*>(sheet.scene());
    return scene != nullptr ? scene->assets() : nullptr;
}

void install_sheet_lookup() {
    static const bool installed = [] {
        XSNode::set_sheet_lookup(&scene_sheet_of);
        FrameNumberSubColumn::set_cover_sheet_lookup(&scene_cover_sheet_of);
        RasterSeqSubColumn::set_asset_manager_lookup(&scene_assets_of);
        return true;
    }();
    (void)installed;
}

// The root object of a section, of the class expected; null (and the
// controller failed) when the section is missing, damaged or holds another class.
template <class T>
T* read_section(const char* name) {
    XSheetStoreController& c = controller();
    if (c.is_failed()) return nullptr;
    QORIStream* in = c.open_section(name);
    if (in == nullptr) return nullptr;
    QORObject* ob = in->read_object(T::descriptor());
    // A fresh stream has nothing to refer back to; a root is always new.
    T* root = ob != nullptr && !in->last_read_was_back_reference() ? dynamic_cast<T*>(ob) : nullptr;
    if (in->error() != 0) {
        // The stream's own report, and no other.
        in->check_error();
        delete root;
        root = nullptr;
    } else if (root == nullptr) {
        c.report_failure(QORMessage("xsheetsc/WrongContents", MessageText(name)));
    }
    if (!c.close_section(in)) {
        delete root;
        root = nullptr;
    }
    return root;
}

bool is_regular_or_absent(const QORString& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return true;
    return S_ISREG(st.st_mode);
}

// Whether both paths name one folder, however each is spelt.
bool same_folder(const QORString& a, const QORString& b) {
    if (a == b) return true;
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// One file of a save: written under a name of its own beside the section it
// replaces, whose old file is kept aside under a third name until every new
// section is in place.
struct StagedFile {
    const char* name;
    QORString final_path;
    QORString staged_path;
    QORString kept_path;
    bool kept = false;    // the old section is under kept_path
    bool placed = false;  // the new section is under final_path
};

QORString beside(const QORString& folder, const char* name, const char* suffix) {
    QORString p(folder);
    p.add_path_component(QORString(".") + name + suffix);
    return p;
}

// Puts the staged sections in place, one after the other, each old one kept
// aside. A failure at any step puts every old section back and takes out new
// ones that had none before, so the folder holds the old scene or the new one,
// never a mixture; nothing else in the folder is touched. True when the new
// scene is in place.
bool replace_sections(XSheetStoreController& c, const QORString& folder, std::vector<StagedFile>& staged) {
    const SceneFileOps& ops = scene_file_ops();
    bool ok = true;
    for (StagedFile& f : staged) {
        if (file_exists(f.final_path)) {
            if (ops.rename(f.final_path, f.kept_path) != 0) {
                ok = false;
            } else {
                f.kept = true;
            }
        }
        if (ok && ops.rename(f.staged_path, f.final_path) != 0) ok = false;
        if (!ok) {
            c.report_failure(QORMessage("xsheetsc/CantWriteFile", MessageText(f.name)));
            break;
        }
        f.placed = true;
    }
    // The renames must reach the disk before the old sections go.
    if (ok && ops.sync_folder(folder) != 0) {
        c.report_failure(QORMessage("xsheetsc/CantWriteFile", MessageText(folder)));
        ok = false;
    }
    if (ok) {
        // A kept file that cannot go is only a stale copy beside the new scene.
        for (StagedFile& f : staged)
            if (f.kept && ops.remove(f.kept_path) == 0) f.kept = false;
        return true;
    }
    for (auto f = staged.rbegin(); f != staged.rend(); ++f) {
        if (f->kept) {
            // Over the new section, when it is in place: the old one is back at once.
            if (ops.rename(f->kept_path, f->final_path) == 0) f->kept = f->placed = false;
        } else if (f->placed && ops.remove(f->final_path) == 0) {
            f->placed = false;
        }
        if (is_regular_or_absent(f->staged_path) && file_exists(f->staged_path)) ops.remove(f->staged_path);
    }
    ops.sync_folder(folder);
    return false;
}

}  // namespace

// ---- construction and deletion ----

QORScene::QORScene() {
    install_sheet_lookup();
    each_watcher([&](SceneWatcher* w) { w->scene_constructing(this); });
    xsheet_ = new XSheet(this);
    graph_ = new CNodeGraph(xsheet_);
    cover_sheet_ = new CoverSheet(xsheet_);
    assets_ = new QORAssetManager;
    camera_ = new QORCamera(cover_sheet_);
    field_chart_ = new QORFieldChart(cover_sheet_);
    each_watcher([&](SceneWatcher* w) { w->scene_constructed(this); });
}

QORScene::QORScene(ReadSections) {
    install_sheet_lookup();
    read_sections();
}

QORScene::QORScene(QORIStream& in) : QORObject(in) {
    install_sheet_lookup();
    read_sections();
    // A scene missing a part must not be used.
    if (controller().is_failed()) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
}

QORScene::~QORScene() {
    each_watcher([&](SceneWatcher* w) { w->scene_destroying(this); });
    delete graph_;
    delete xsheet_;
    delete cover_sheet_;
    delete camera_;
    delete field_chart_;
    delete assets_;
    each_watcher([&](SceneWatcher* w) { w->scene_destroyed(this); });
}

void QORScene::read_sections() {
    XSheetStoreController& c = controller();
    read_only_ = false;
    each_watcher([&](SceneWatcher* w) { w->scene_loading(this, &c); });
    flags_ = 0;
    xsheet_ = read_section<XSheet>(scene_files::kXSheet);
    cover_sheet_ = read_section<CoverSheet>(scene_files::kCoverSheet);
    if (!c.is_failed()) {
        set_drawing_window_tags_present(c.file_exists(scene_files::kDrawingWindowTags));
        graph_ = read_section<CNodeGraph>(scene_files::kGraph);
        set_drawing_window_tags_present(true);
    }
    if (!c.is_failed()) assets_ = QORAssetManager::read_scene_assets(c);
    camera_ = new QORCamera(cover_sheet_);
    field_chart_ = new QORFieldChart(cover_sheet_);
    each_watcher([&](SceneWatcher* w) { w->scene_loaded(this, &c); });
}

// ---- loading ----

QORScene* QORScene::load(bool read_only, const QORString& path, FileLocator* handler, int attach_flag) {
    XSheetStoreController& c = controller();
    c.clear_failed();
    c.set_mode(kLoadMode);
    c.enter_folder(path, 0, 1);
    install_file_locator(handler);

    auto* scene = new QORScene(ReadSections{});
    if (c.is_failed()) {
        delete scene;
        c.clear_failed();
        scene = nullptr;
    } else {
        scene->name_ = path;
        if (read_only) scene->set_read_only();
        if (scene->attach(attach_flag)) {
            delete scene;
            scene = nullptr;
        } else if (current_file_locator()->replaced_any()) {
            scene->xsheet_->refresh();
        }
    }

    remove_file_locator();
    c.set_mode(XSheetStoreController::kTrackChanges);
    c.clear_failed();
    return scene;
}

void QORScene::set_read_only() {
    read_only_ = true;
    xsheet_->set_read_only(true);
    graph_->set_read_only(true);
    cover_sheet_->set_read_only(true);
}

bool QORScene::attach(int flag) {
    if (xsheet_->attach(this)) return true;
    cover_sheet_->attach_scene(xsheet_);
    graph_->set_load_option(flag != 0);
    const bool failed = graph_->bind_to_scene(this);
    XSheetStoreController& c = controller();
    each_watcher([&](SceneWatcher* w) { w->scene_attached(this, &c); });
    return failed;
}

// ---- storing ----

bool QORScene::store(const QORString& path, Codec codec) {
    XSheetStoreController& c = controller();
    c.clear_failed();
    // A folder opened read-only is not saved over.
    if (read_only_ && same_folder(path, name_)) {
        c.report_failure(QORMessage("xsheetsc/SceneReadOnly", MessageText(path)));
        c.clear_failed();
        return false;
    }
    const bool ok = c.enter_folder(path, 1, 1) && write_sections(codec);
    c.clear_failed();
    if (ok) clear_modified();
    return ok;
}

bool QORScene::write_sections(Codec codec) {
    XSheetStoreController& c = controller();
    const QORString folder = c.root_path();
    each_watcher([&](SceneWatcher* w) { w->scene_saving(this, &c); });
    // A node finds its column again on reading by the column id it stores.
    ListWalker nodes(graph_->nodes());
    while (nodes.next() != nullptr)
        if (auto* node = dynamic_cast<XSNode*>(nodes.current())) node->remember_column_id();

    struct Section {
        const char* name;
        const QORObject* root;
    };
    const Section sections[] = {{scene_files::kXSheet, xsheet_},
                                {scene_files::kCoverSheet, cover_sheet_},
                                {scene_files::kGraph, graph_},
                                {scene_files::kSideData, nullptr}};
    std::vector<StagedFile> staged;
    bool ok = true;
    for (const Section& s : sections) {
        StagedFile f{s.name, folder, beside(folder, s.name, ".saving"), beside(folder, s.name, ".previous")};
        f.final_path.add_path_component(s.name);
        // Only files are replaced: a folder or link under a section's name stays.
        if (!is_regular_or_absent(f.final_path)) {
            c.report_failure(QORMessage("xsheetsc/CantRenameNonFile", MessageText(s.name)));
            ok = false;
            break;
        }
        // A link under the new file's name would be written through, perhaps
        // outside the folder: only a plain file or nothing may be there. The
        // same for the name the old section is kept under.
        int error = is_regular_or_absent(f.staged_path) && is_regular_or_absent(f.kept_path) ? 0 : EEXIST;
        if (error != 0) {
        } else if (s.root != nullptr) {
            std::unique_ptr<HeaderOStream> out;
            if (codec == kBinary)
                out = std::make_unique<BinaryOStream>(f.staged_path.c_str(), 1, kSectionVersion);
            else
                out = std::make_unique<QOROFileStream>(f.staged_path.c_str(), 1, kSectionVersion);
            *out << s.root;
            out->close();
            error = out->error();
        } else {
            error = assets_->write_scene_assets(folder, f.staged_path);
        }
        if (error != 0) {
            c.report_failure(QORMessage("xsheetsc/CantWriteFile", MessageText(s.name)));
            ok = false;
            break;
        }
        staged.push_back(f);
    }
    // Every new file is there, each flushed to disk as it closed: they replace the old ones.
    if (ok) {
        ok = replace_sections(c, folder, staged);
    } else {
        for (const StagedFile& f : staged)
            if (is_regular_or_absent(f.staged_path) && file_exists(f.staged_path)) remove_file(f.staged_path);
    }
    each_watcher([&](SceneWatcher* w) { w->scene_saved(this, &c); });
    return ok;
}

// ---- modification ----

void QORScene::mark_modified() { flags_ = controller().marked_modified(flags_); }

void QORScene::clear_modified() {
    flags_ = controller().cleared_modified(flags_);
    if (xsheet_) xsheet_->clear_modified();
    if (cover_sheet_) cover_sheet_->clear_modified();
}

bool QORScene::is_modified() {
    if (controller().is_modified(flags_)) return true;
    if (xsheet_ && xsheet_->is_modified()) return true;
    if (cover_sheet_ && cover_sheet_->is_modified()) return true;
    bool modified = false;
    each_watcher([&](SceneWatcher* w) { modified = modified || w->is_scene_modified(this); });
    return modified;
}

void QORScene::set_name(const QORString& path) {
    name_ = path;
    mark_modified();
}

int QORScene::frame_count() const { return xsheet_ ? xsheet_->frame_count() : 0; }

namespace {
std::atomic<SceneVectorServices*> g_vector_services{nullptr};
}  // namespace

SceneVectorServices* QORScene::vector_services() { return g_vector_services.load(); }

void QORScene::set_vector_services(SceneVectorServices* services) { g_vector_services.store(services); }

void QORScene::add_watcher(SceneWatcher* watcher) {
    if (watcher_list() == nullptr) watcher_list() = new QORLinkedList(false);
    watcher_list()->append(watcher);
}
