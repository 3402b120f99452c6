// A stored description of an area to render: the rectangle in scene
// coordinates, the output size in pixels, settings kept for the files that
// hold them, and the image format renders of the area are written in.
#pragma once
#include <memory>

#include "ImageFileFormat.h"
#include "QORObject.h"
#include "Rectangle.h"

class RenderRectangle : public QORObject {
    QOR_DECLARE_CLASS(RenderRectangle)
public:
    static constexpr int kVersion = 66;
    RenderRectangle();
    explicit RenderRectangle(QORIStream& in);
    ~RenderRectangle() override;
    void storer(QOROStream& out) const override;

    // 0 a TiffFileFormat, 10 a Tiff16FileFormat (each with the parameter), any
    // other kind a plain ImageFileFormat of that kind.
    void set_file_format(int kind, int parameter);
    const ImageFileFormat* file_format() const { return format_.get(); }
    double aspect() const { return aspect_; }
    double resolution() const { return resolution_; }

    QORRectangle area{Vector2(-288, -216), Vector2(288, 216)};
    double factor = 1.0;
    double output_width = 576.0;
    double output_height = 432.0;
    bool first_flag = true;
    bool second_flag = false;
    int first_setting = 5;
    int second_setting = 8;

private:
    void set_defaults();
    void compute();

    std::unique_ptr<ImageFileFormat> format_;
    double aspect_ = 0;
    double resolution_ = 0;
};
