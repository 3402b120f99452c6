// The library's converters, registered by the registry's set-up in their
// fixed order.
#include "ImageConverters.h"

void image_register_converters() {
    ImageRegistrar(QORBitmapDGConverterImp(), ImageRegistrar::CONVERTER);
    ImageRegistrar(RunLengthConverterImp(), ImageRegistrar::CONVERTER);
    ImageRegistrar(BitmapDepthConverterImp(), ImageRegistrar::CONVERTER);
    ImageRegistrar(DiskImageConverterImp(), ImageRegistrar::CONVERTER);
    ImageRegistrar(PixmapImageConverterImp(), ImageRegistrar::CONVERTER);
}
