// A column of the exposure sheet: the tracks of one node of the scene graph,
// itself a track holding further tracks. The sheet is the top column.
#pragma once
#include "QORLinkedList.h"
#include "SubColumn.h"

class QORColour;
class XSNode;

class Column : public SubColumn {
    QOR_DECLARE_CLASS(Column)
public:
    Column();
    Column(const Column& other);
    explicit Column(QORIStream& in);
    ~Column() override;
    void storer(QOROStream& out) const override;
    SubColumn* clone() const override { return new Column(*this); }

    void set_parent(SubColumn* column) override;
    std::vector<KeyCell*> list_key_cells() const override;
    int first_header_row() const override { return 1 - header_rows(); }
    bool can_add_key(int) override { return false; }
    void detaching() override;
    void attached() override;
    bool is_compound() const override { return true; }
    void clear_modified() override;
    bool has_modified_cells() override;
    bool is_past_last_key(int f) const override;
    void adopt_frame_count(int n) override;
    bool is_column() const override { return true; }
    bool same_at(int a, int b) override;
    void widen_key_range(int& first, int& last) const override;
    const QORColour* colour() const override { return colour_; }
    int category() const override { return category_; }
    int find_text(const QORString& text, int frame, int flags) override;
    void collect_file_names(QORStringList& list, bool unique) override;
    void mark_assets_used() override;
    void flush_all_inbetweens() override;
    void drop_dead_links() override;
    bool is_empty() const override;
    void destroying() override;
    CNode* column_node() const override;

    virtual bool add_sub_column(SubColumn* sub, SubColumn* after);
    virtual bool move_sub_column(SubColumn* sub, SubColumn* after);
    virtual SubColumn* remove_sub_column(SubColumn* sub);
    // Lists of tracks, not owning them.
    virtual std::vector<SubColumn*> all_sub_columns() const;
    virtual std::vector<SubColumn*> tracks_of_type(int code) const;
    virtual std::vector<SubColumn*> leaf_sub_columns() const;
    virtual std::vector<SubColumn*> all_columns() const;

    const QORLinkedList& tracks() const { return tracks_; }
    int track_count() const { return tracks_.count(); }
    SubColumn* find_sub_column(int id) const;
    void set_category(int n);
    void set_colour(const QORColour& c);
    std::vector<SubColumn*> tracks_by_kind(bool columns_only) const;
    // 1 when exactly one track has the name, 0 for none, -1 for several.
    int find_by_name(const QORString& name, SubColumn*& out, bool recurse) const;
    XSNode* node() const { return node_; }
    void set_node(XSNode* node) { node_ = node; }

    // Reading a sheet whose links name tracks of later columns: such a column
    // is first read through its track's reference to its parent, and keeps a
    // place for that track, which is still being read. The track takes the
    // place (true when the column kept one for it and is not the track's own
    // descendant); the column's parent column settles the places when it
    // reaches the column in its own list.
    bool claim_place(SubColumn* track);
    // Such columns not yet reached by their parent's list.
    static bool unowned_columns_pending();

private:
    // The tracks in the chain form of streams up to version 104.
    void read_old_tracks(QORIStream& in);
    // What follows the tracks in the stored form.
    void read_tail(QORIStream& in, int version);
    bool has_place_for(const SubColumn* track) const;
    // Fills the kept places with the tracks that took them, in this column and
    // its columns; false when a place stays empty.
    bool settle_places();

    struct Place {
        QORLinkOb* link;
        SubColumn* track;
        bool taken;
    };
    std::vector<Place>* places_ = nullptr;
    int column_reserved_ = 1;
    XSNode* node_ = nullptr;
    QORColour* colour_ = nullptr;
    int category_ = -1;
    QORLinkedList tracks_;
};
