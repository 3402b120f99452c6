// A provided drawing that is also a drawing-image source, registered with the
// drawing object provider under a path of the running test.
#pragma once
#include <string>

#include <gtest/gtest.h>

#include "BitmapAlignment.h"
#include "DrawingObjectProvider.h"
#include "fake_drawing.h"
#include "image_source.h"

class ProvidedSource : public fake_drawing::Drawing, public ImageSource {
public:
    ProvidedSource(const QORString& path, int w, int h)
        : fake_drawing::Drawing(path), ImageSource(w, h), align_(120, Vector2(0, 0), "Test", 0, 0, 0) {
        alignment = &align_;
    }
    int width() const override { return ImageSource::width(); }
    int height() const override { return ImageSource::height(); }

private:
    BitmapAlignment align_;
};

// Registers the drawing: the provider first loads a stand-in through the
// test maker, then takes the drawing over.
inline int register_source(ProvidedSource* d) {
    set_drawing_maker(&fake_drawing::make);
    return register_drawing_object(d);
}

// A path of the running test (the providers live for the process).
inline QORString test_path(const char* leaf) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QORString((std::string("/rendered-test/") + info->test_suite_name() + "/" + info->name() + "/" + leaf).c_str());
}
