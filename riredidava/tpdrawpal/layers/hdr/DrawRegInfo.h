// The registrations a drawing keeps in its older registration member: one
// element per drawing or image whose grayscale it is registered to.
#pragma once
#include <functional>
#include <memory>

#include "DirtyableOb.h"
#include "DrawRegInfoElem.h"

class BitmapAlignment;
class Matrix33;

class DrawRegInfo : public DirtyableOb {
    QOR_DECLARE_CLASS(DrawRegInfo)
public:
    DrawRegInfo();
    // Streams before version 115 hold a second array, read and dropped.
    explicit DrawRegInfo(QORIStream& in);
    DrawRegInfo(const DrawRegInfo&) = delete;
    DrawRegInfo& operator=(const DrawRegInfo&) = delete;
    ~DrawRegInfo() override;

    void storer(QOROStream& out) const override;

    int count() const { return elements_ ? elements_->size : 0; }
    // Out of range: an empty path.
    QORString path_at(int i) const;
    // Out of range: nothing happens.
    void set_path(int i, const QORString& path);
    // Null out of range or for a null entry.
    DrawRegInfoElem* element_at(int i) const;
    // The path's extension is neither empty, ".gra" nor ".drw".
    bool is_image_reference(int i) const;
    // Offers each missing referenced file to the file locator; a drawing keeps
    // its name in the level folder chosen, an image is replaced whole.
    void check_references();

    // Recomputes each transform from the alignments, for members written
    // before transforms were stored: checks the references, then sets each
    // element's transform to the inverse of own's matrix times the referenced
    // drawing's alignment matrix (moved by half a pixel), for the elements
    // whose alignment matrix the lookup finds.
    using AlignmentLookup = std::function<bool(const QORString& path, Matrix33& matrix)>;
    void update_transforms(const BitmapAlignment& own, const AlignmentLookup& alignment_of);

    // Takes ownership of the element.
    void append(std::unique_ptr<DrawRegInfoElem> element);

private:
    std::unique_ptr<DrawRegInfoElemPtrDArray> elements_;
};
