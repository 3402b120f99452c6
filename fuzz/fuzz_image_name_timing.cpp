// Raster-sequence auto-timing over lists of image names from outside (the
// names of scanned or imported files): each name's number and the frames the
// keys get. Whatever the names: either a refusal, or every key on a frame of
// its own, no earlier than its number, in the order of the numbers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "RasterSeqRetimer.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The names are the newline-separated pieces of the input.
    std::vector<RasterSeqRetimer::Item> items;
    std::string name;
    auto add = [&] {
        RasterSeqRetimer::Item item{name, static_cast<int>(items.size()) + 1};
        item.number = RasterSeqRetimer::number_of(item.name).value_or(-1);
        items.push_back(std::move(item));
        name.clear();
    };
    for (std::size_t i = 0; i < size && items.size() < 4096; ++i) {
        if (data[i] == '\n') add();
        else name.push_back(static_cast<char>(data[i]));
    }
    add();
    const std::size_t count = items.size();
    const bool ok = RasterSeqRetimer::assign_frames(items);
    check(items.size() == count);
    if (!ok) return 0;
    std::set<int> frames, keys;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const RasterSeqRetimer::Item& item = items[i];
        check(item.number >= 1 && item.new_frame >= item.number);
        check(frames.insert(item.new_frame).second);
        check(keys.insert(item.old_frame).second);
        if (i > 0) check(items[i - 1].number <= item.number && items[i - 1].new_frame < item.new_frame);
        check(RasterSeqRetimer::number_of(item.name) == item.number);
    }
    return 0;
}
