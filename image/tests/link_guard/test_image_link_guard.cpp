// This binary refers to no class of the image library directly: each layer's
// registered classes must still be found, or the linker dropped static
// registrations.
#include <gtest/gtest.h>

#include "ClassManager.h"

TEST(ImageLinkGuard, EveryLayersRegisteredClassesSurviveLinking) {
    ClassManager* registry = ClassManager::instance();
    ASSERT_NE(registry, nullptr);
    for (const char* name : {// pixmaps
                             "QORPixmap", "AlignInfo", "BitmapAlignment", "FramePixmapServer", "NullPixmapServer",
                             // colour management
                             "CMSDescriptor",
                             // image files
                             "QORPixmapReaderDescriptor", "QORPixmapWriterDescriptor", "ImageFileFormat",
                             "TiffFileFormat", "TiffReader", "TiffWriter", "TargaReader", "TargaWriter",
                             "BmpReader", "GifReader", "JPegReader", "TtifReader", "TtifWriter", "MtifReader",
                             "MtifWriter",
                             // image classes
                             "QORBitmap", "QORMipmap", "AlignedImage", "QORImageDescriptor", "QORTiledImage"}) {
        EXPECT_NE(registry->inq_descriptor(name), nullptr) << name;
    }
}
