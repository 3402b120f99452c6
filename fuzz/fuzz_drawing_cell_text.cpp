// Texts typed into drawing cells and the names re-timing reads, from outside
// (whatever a user types or a scene holds): the drawing name a typed text
// gives, its validity, the pegging it gives and the order of a name. Whatever
// the text: no crash, a name free of separators, and a valid name found again
// behind either placement of the level's prefix.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DopingCellText.h"
#include "MeasureUnits.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool prefix_first : {true, false}) {
        const std::string name = typed_drawing_name(text, prefix_first);
        check(name.find('-') == std::string::npos && name.find('=') == std::string::npos);
        check(trim_blanks(name) == name);
        if (is_drawing_name(name)) {
            check(name.find(' ') == std::string::npos);
            check(typed_drawing_name("Level " + name, true) == name);
            check(typed_drawing_name(name + " Level", false) == name);
            // Up to nine digits always fit; a longer number may not, and then reads as none.
            if (name.size() <= 9) check(drawing_name_order(name).number >= 0);
        }
    }
    static const MeasureUnits units(MeasureUnits::kFieldStandard, MeasureUnits::kDefaultAspect);
    for (bool numeric : {false, true})
        if (const auto peg = typed_pegging(text, numeric, &units)) {
            check(std::isfinite(*peg));
            if (!numeric) check(*peg >= 0.0 && *peg <= 25.0 && std::floor(*peg) == *peg);
        }
    const DrawingNameOrder order = drawing_name_order(text);
    check(std::isfinite(order.key));
    // Letters only ever add to the number ("-1" reads as a number too).
    check(order.key >= order.number && order.key < static_cast<double>(order.number) + 1.0);
    return 0;
}
