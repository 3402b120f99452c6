// The scene document: owns one scene's exposure sheet, scene graph, cover
// sheet, asset list, camera and field chart, and reads and writes them as the
// section files of a scene folder.
#pragma once
#include "QORObject.h"
#include "QORString.h"

class CNodeGraph;
class CoverSheet;
class FileLocator;
class QORAssetManager;
class QORCamera;
class QORFieldChart;
class SceneVectorServices;
class SceneWatcher;
class XSheet;

// Names of the scene folder's files.
namespace scene_files {
inline constexpr const char* kXSheet = "XSheet";
inline constexpr const char* kCoverSheet = "CoverSheet";
inline constexpr const char* kGraph = "Graph";
inline constexpr const char* kAssets = "Assets";
inline constexpr const char* kContents = "Scene.contents";
inline constexpr const char* kDLLUsage = "DLLUsage";
inline constexpr const char* kSideData = "kvd";
inline constexpr const char* kDrawingWindowTags = "drawing_window_tags";
}  // namespace scene_files

class QORScene : public QORObject {
    QOR_DECLARE_CLASS(QORScene)
public:
    // A new, empty scene.
    QORScene();
    // Reads the sections of the store controller's current folder; the
    // stream itself holds nothing of the scene.
    explicit QORScene(QORIStream& in);
    QORScene(const QORScene&) = delete;
    QORScene& operator=(const QORScene&) = delete;
    ~QORScene() override;
    // A scene is stored only as its folder (store).
    void storer(QOROStream&) const override {}

    // Reads the scene folder at path with handler (owned; null for the default
    // locator) as the file locator of the load. Null when the folder or any
    // section cannot be read or the parts do not attach; nothing is then left.
    static QORScene* load(bool read_only, const QORString& path, FileLocator* handler, int attach_flag);

    enum Codec { kText = 0, kBinary = 1 };
    // Writes the scene into the folder at path (made when missing): the
    // "XSheet", "CoverSheet" and "Graph" sections and the asset lists in the
    // folder's side data. Every file is written beside the old one; once all
    // are written they replace the old ones, which are kept aside until every
    // new one is in place and put back when any step fails, so a failed save
    // leaves the folder as it was. Other files of the folder are never
    // touched. True on success.
    bool store(const QORString& path, Codec codec = kText);

    // True on failure.
    virtual bool attach(int flag);
    virtual void mark_modified();
    virtual void clear_modified();
    bool is_modified();
    void set_name(const QORString& path);
    int frame_count() const;

    static void add_watcher(SceneWatcher* watcher);
    // The vector plug-in's services (not owned), null until it installs them.
    static SceneVectorServices* vector_services();
    static void set_vector_services(SceneVectorServices* services);

    XSheet* xsheet() const { return xsheet_; }
    CNodeGraph* graph() const { return graph_; }
    CoverSheet* cover_sheet() const { return cover_sheet_; }
    const QORString& name() const { return name_; }
    QORAssetManager* assets() const { return assets_; }
    QORCamera* camera() const { return camera_; }
    QORFieldChart* field_chart() const { return field_chart_; }
    int flags() const { return flags_; }
    bool read_only() const { return read_only_; }

private:
    struct ReadSections {};
    explicit QORScene(ReadSections);
    void read_sections();
    void set_read_only();
    bool write_sections(Codec codec);

    XSheet* xsheet_ = nullptr;
    CNodeGraph* graph_ = nullptr;
    CoverSheet* cover_sheet_ = nullptr;
    QORString name_;
    QORAssetManager* assets_ = nullptr;
    QORCamera* camera_ = nullptr;
    QORFieldChart* field_chart_ = nullptr;
    int flags_ = 0;
    bool read_only_ = false;
};
