// Reads arbitrary bytes the two ways a vector level reads its files: as a
// level file (a curve set moved into a drawing's curves) and as a stored
// drawing (curves and the paint on them). The drawing's paint is rendered into
// a small image, anti-aliased and point-sampled, when its curves and paint stay
// under a work cap; every input must finish with no crash or leak.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>

#include "ByteReader.h"
#include "CNodeVector.h"
#include "FrameSet.h"
#include "HeaderIStream.h"
#include "ImagerDriver.h"
#include "PaintOb.h"
#include "PixelRows.h"
#include "ProcessEnv.h"
#include "QORLinkedList.h"
#include "SquidgeSet.h"
#include "SetSquidge.h"
#include "VecImage.h"
#include "VectorPluginLibrary.h"

namespace {

constexpr int kMaxKnots = 4000;
constexpr int kMaxPaint = 200;
constexpr int kSide = 24;

int knot_count(const SquidgeSet& set) {
    int n = 0;
    for (QORLinkOb* l = set.squidges().head(); l != nullptr && n <= kMaxKnots; l = l->next())
        if (auto* s = dynamic_cast<SetSquidge*>(l->object())) n += s->knot_count();
    return n;
}

void render(VecImage& image) {
    SquidgeSet* curves = image.curves();
    if (curves == nullptr || knot_count(*curves) > kMaxKnots) return;
    int paint = 0;
    image.paint().for_each_paint([] { return true; }, [&](PaintOb*) { ++paint; });
    if (paint > kMaxPaint) return;
    image.paint().attach();
    QORRectangle box = curves->bounding_box();
    for (int aa : {1, 0}) {
        ImagerDriver driver(ImagerSettings(kSide, kSide, aa, 1.0, aa), 0.0);
        if (box.width() > 0 && box.height() > 0 && box.width() < 1e12 && box.height() < 1e12) driver.fit_view(box);
        std::unique_ptr<PaintSetIterator> it(image.paint().order_iterator());
        if (it != nullptr && it->valid())
            for (PaintOb* p = it->next(); p != nullptr; p = it->next()) p->image(driver.imager());
        std::unique_ptr<QORPixelRow> row(new_rgba_pixelrow(aa ? 2 : 1, kSide));
        for (int y = 0; y < kSide && row != nullptr; ++y) {
            row->set_premultiplied(false);
            row->clear();
            driver.render_row(*row);
        }
    }
    image.paint().detach();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const char* argv[] = {"fuzz_vector_level", nullptr};
    set_cmdline_args(1, argv);
    vector_plugin_start_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::streambuf* const quiet_err = std::cerr.rdbuf(nullptr);
    static std::streambuf* const quiet_out = std::cout.rdbuf(nullptr);
    (void)quiet_err;
    (void)quiet_out;
    {
        ByteReader reader(data, static_cast<int>(size));
        HeaderIStream in(&reader, false);
        FrameSet drawing;
        CNodeVector::read_vec_stream(in, drawing);
        (void)drawing.bounding_box();
    }
    {
        ByteReader reader(data, static_cast<int>(size));
        HeaderIStream in(&reader, false);
        if (in.error() == 0) {
            std::unique_ptr<QORObject> ob(in.read_object(VecImage::descriptor()));
            if (auto* image = dynamic_cast<VecImage*>(ob.get())) render(*image);
        }
    }
    return 0;
}
