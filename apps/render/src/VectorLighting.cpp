#include "VectorLighting.h"

#include <new>

#include "CData.h"
#include "CNodeGenericOp.h"
#include "QORDataBacklight.h"
#include "VectorImageConverter.h"

namespace {

// Renders as the vector converter does, into lighting data that is no light.
class VectorToBacklightConvertor : public VectorImageConverter {
public:
    using VectorImageConverter::VectorImageConverter;
    void convert_generated_data_to(CData& data, CData& requested, ProgressMonitor* progress) override {
        VectorImageConverter::convert_generated_data_to(data, requested, progress);
        QORDataBacklight::arrive_as_image(requested);
    }
};

class VectorToBacklight : public CDataTypeCompat {
public:
    VectorToBacklight() : CDataTypeCompat(kDataVector, QORDataBacklight::kType) {}
    CDataConvertor* make_converter(CNodeOp& op) override {
        return new (std::nothrow) VectorToBacklightConvertor(&op);
    }
};

}  // namespace

void register_vector_lighting_conversion() {
    // Kept for the process: the registry holds the pair.
    static const bool done = [] {
        (void)new (std::nothrow) VectorToBacklight;
        return true;
    }();
    (void)done;
}
