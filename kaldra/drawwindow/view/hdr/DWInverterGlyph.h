// The group a path node glyph hangs its motion path under: its matrix undoes
// the owner's node matrix, so that what it holds is drawn in the coordinates
// of the node's parent. Without an owner (the camera's) the matrix is the identity.
#pragma once
#include <memory>

#include "GlyphGroup.h"

class DWPathNodeGlyph;

class DWInverterGlyph : public GlyphGroup {
public:
    // The owner's node matrix is inverted at once.
    explicit DWInverterGlyph(DWPathNodeGlyph* owner);
    ~DWInverterGlyph() override;

    bool has_transform() override { return true; }
    Matrix44* inq_transform() override { return &matrix_; }
    // What is added goes into the content group, the only sub-glyph.
    void add_sub(int where, Glyph* glyph) override;
    void add_sub_rel(Glyph* relative, int where, Glyph* glyph) override;
    Glyph* remove_sub(Glyph* glyph) override;
    void delete_sub(Glyph* glyph) override;

    // Takes the owner's node matrix again; a matrix that cannot be inverted
    // gives the identity and a message on the error console.
    void reinvert();

    const Matrix44& matrix() const { return matrix_; }
    GlyphGroup* content() const { return content_.get(); }

private:
    void invert_owner();

    Matrix44 matrix_;
    DWPathNodeGlyph* owner_;
    std::unique_ptr<GlyphGroup> content_;
};
