// One registration of a drawing in its older registration member: the path of
// the drawing or image registered to, a flag carried with it, the transform
// from this drawing's pixels to the referenced ones and an optional second path.
// DrawRegInfoElemPtrDArray is the stored array of them; it owns its elements.
#pragma once
#include <memory>

#include "DArray.h"
#include "Matrix.h"
#include "QORString.h"

class DrawRegInfoElem : public QORObject {
    QOR_DECLARE_CLASS(DrawRegInfoElem)
public:
    DrawRegInfoElem(const QORString& path, bool flag, const Matrix33& transform, const QORString* second_path);
    // Reads the forms of every stream version; on a failed stream the element
    // keeps what it read so far, with an identity transform where none was read.
    explicit DrawRegInfoElem(QORIStream& in);
    DrawRegInfoElem(const DrawRegInfoElem& other);
    DrawRegInfoElem& operator=(const DrawRegInfoElem&) = delete;
    ~DrawRegInfoElem() override;

    void storer(QOROStream& out) const override;

    const QORString& path() const { return path_; }
    void set_path(const QORString& path) { path_ = path; }
    bool flag() const { return flag_; }
    const Matrix33& transform() const { return transform_; }
    void set_transform(const Matrix33& m) { transform_ = m; }
    const QORString* second_path() const { return second_path_.get(); }

private:
    QORString path_;
    bool flag_ = false;
    Matrix33 transform_;
    std::unique_ptr<QORString> second_path_;
};

// Reads an element pointer as the generated arrays do, but owning it: a
// reference back to an object read before, or an object of another class, is
// bad data.
struct OwnedRegInfoElemTraits : ElementTraits<DrawRegInfoElem*> {
    static void read(QORIStream& in, DrawRegInfoElem*& slot);
};

class DrawRegInfoElemPtrDArray : public DArray<DrawRegInfoElem*, OwnedRegInfoElemTraits> {
    QOR_DECLARE_CLASS(DrawRegInfoElemPtrDArray)
public:
    using DArray::DArray;
    DrawRegInfoElemPtrDArray(const DrawRegInfoElemPtrDArray&) = delete;
    DrawRegInfoElemPtrDArray& operator=(const DrawRegInfoElemPtrDArray&) = delete;
    // Deletes every element in use.
    ~DrawRegInfoElemPtrDArray() override;
};
