// The ordered drawings of one level as drawing object provider ids: new
// drawings named and placed in the level's folder, the order by name, the
// drawings taken out of the level until their files go at the next flush, and
// the repair of colour models and reference drawings that have moved. The list
// is a dependant of each of its drawings, so that a changed drawing makes it
// dirty. It is not streamed.
#pragma once
#include <functional>
#include <memory>

#include "DArray.h"
#include "DirtyableOb.h"
#include "QORFileReference.h"
#include "QORStringList.h"

class ChangeManager;
class ChangeRecorder;
class Drawing;
class ProvidedDrawing;

class DrawingList : public DirtyableOb {
public:
    explicit DrawingList(ChangeManager* cm = nullptr);
    // The same ids, nothing removed, a recorder on the other's manager.
    DrawingList(const DrawingList& other);
    DrawingList& operator=(const DrawingList&) = delete;
    // Leaves the dependants of the drawings it still lists.
    ~DrawingList() override;
    // Files the change of its dirty state with its recorder.
    void dirty_changed(bool dirty) override;

    int count() const { return ids_.size; }
    // -1 outside 0 .. count() - 1.
    int id_at(int index) const;
    // An index outside 0 .. count() inserts at the nearer end.
    void insert(int index, int id);
    void set_at(int index, int id);
    // Takes the drawing out of the level; its files go at the next flush.
    void take_out(int index);
    int removed_count() const { return removed_.size; }

    // Each path registered with the flags; paths that give no drawing are left out.
    static DrawingList* from_paths(const QORStringList& paths, int flags);
    void release_all();
    void reregister_all(int flags);

    // The "Name" of the drawing; "" for one that cannot be had.
    QORString name_at(int index) const;
    // Sets and saves it; 0 or the save's error code.
    int set_name_at(int index, const QORString& name);

    // Without a drawing: registers the one at path (flags 1), loads it once,
    // names it and inserts it. With one: moves it to path and saves it there
    // first, the provider then taking it. False with the list unchanged when it
    // cannot be loaded, saved or named (a given drawing is then deleted).
    bool add_drawing(int index, const QORString& name, const QORString& path, Drawing* drawing = nullptr);
    // add_drawing at the unique drawing path of the name in the folder; false
    // for a name that cannot name a drawing.
    bool add_new_drawing(int index, const QORString& name, const QORString& folder, Drawing* drawing = nullptr);

    // Saves every drawing (its fill work finished first), then releases the
    // drawings taken out and deletes their files. False when a save or a
    // removal failed.
    bool flush();
    // Reads every drawing's registration again, in order. With stopped given,
    // the file locator is asked after each drawing whether the user chose to
    // stop; when so, *stopped is set and the walk ends there.
    void reload_registration(bool* stopped = nullptr);

    // The first index whose name ("[Missing]" for a drawing that cannot be had)
    // the predicate rejects, or count().
    int find_first_rejected(const std::function<bool(const QORString&)>& accepts) const;
    int find_by_name(const QORString& name) const;
    int find_by_id(int id) const;
    void sort_by_name();

    // Replaces missing colour models of the drawings (models_replaced set when
    // one was) and missing reference drawings of the models; true when the
    // user cancelled.
    bool find_reference_drawings(bool* models_replaced);
    // Asks for a replacement of the missing model and points the drawings'
    // "Models" lists at it; a reference to the path taken.
    QORFileReference replace_model(const QORString& missing, bool* cancelled);

    ChangeRecorder* recorder() const { return recorder_.get(); }
    ChangeManager* change_manager() const;

private:
    // The name as find_first_rejected takes it.
    QORString listed_name(int index) const;

    intDArray ids_{0};
    intDArray removed_{0};
    std::unique_ptr<ChangeRecorder> recorder_;
};

// The name the level shows for a drawing id: "[Missing]" when it cannot be locked.
QORString drawing_name(int id);
// The side-data reference of a locked drawing's folder.
QORFileReference drawing_reference(const ProvidedDrawing& d);
// Asks for a replacement of every reference drawing of the model whose file is
// gone and saves the model's "Drawings" list when any was replaced; nothing is
// written once the user cancels. 0 or the save's error code.
int repair_reference_drawings(QORFileReference& model, bool* cancelled);
