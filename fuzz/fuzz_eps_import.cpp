// Imports arbitrary bytes as an EPS file: the DOS EPS header is checked and
// the section read through a stand-in interpreter, which then drives the
// import device with paths, graphics states and images decoded from the same
// bytes. Every input must finish with no crash, hang or leak.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "EpsImageSink.h"
#include "EpsImportDevice.h"
#include "EpsImporter.h"
#include "FrameSet.h"
#include "../kaldra_plugins/vector/import/tests/FakeInterpreter.h"
#include "PaintList.h"
#include "PaintTable.h"
#include "fuzz_scratch_folder.h"

namespace {

// Takes numbers from the program text it was given.
struct Bytes {
    const std::string& s;
    size_t at = 0;
    bool more() const { return at < s.size(); }
    unsigned byte() { return at < s.size() ? static_cast<unsigned char>(s[at++]) : 0u; }
    double coord() { return (static_cast<int>(byte() | byte() << 8) - 32768) / 64.0; }
};

void drive(VectorDevice& dev, const std::string& program) {
    Bytes in{program};
    ps_fake::Path path;
    ps_fake::GState gs;
    static const int kKinds[] = {kPsMoveTo, kPsLineTo, kPsCurveTo, kPsClosePath, 7};
    for (int steps = 0; in.more() && steps < 4000; ++steps) {
        const unsigned op = in.byte();
        switch (op % 8) {
        case 0:
        case 1:
        case 2: {
            const int kind = kKinds[in.byte() % 5];
            std::array<Vector2, 3> p{Vector2(in.coord(), in.coord()), Vector2(in.coord(), in.coord()),
                                     Vector2(in.coord(), in.coord())};
            if (path.elements.size() < 512) path.elements.emplace_back(kind, p);
            path.changed_flag = true;
            break;
        }
        case 3:
        case 4:
            if (op & 8)
                dev.stroke(path, gs);
            else
                dev.fill(path, gs);
            path.painted_flag = (op & 16) != 0;
            path.changed_flag = (op & 32) != 0;
            break;
        case 5:
            gs.r = in.byte() / 255.0;
            gs.g = in.byte() / 255.0;
            gs.b = in.byte() / 255.0;
            gs.width = in.coord();
            gs.scale = static_cast<float>(in.coord());
            gs.cap = static_cast<int>(in.byte()) - 2;
            gs.join = static_cast<int>(in.byte()) - 2;
            break;
        case 6: {
            const int w = static_cast<int>(in.byte() | in.byte() << 8 | in.byte() << 16 | in.byte() << 24);
            const int h = static_cast<int>(in.byte() | in.byte() << 8);
            const int bits = static_cast<int>(in.byte() % 10);
            const int spp = static_cast<int>(in.byte() % 6);
            // Kept images decode too, unlike the import's own.
            EpsImageSink sink(w % 64, h % 64, bits, spp, (op & 8) != 0);
            std::unique_ptr<PsImageSink> own = dev.begin_image(w, h, bits, spp);
            const std::string block = program.substr(in.at, 64);
            const unsigned char* planes[4] = {};
            for (auto& p : planes) p = reinterpret_cast<const unsigned char*>(block.data());
            const int n = 1 + static_cast<int>(in.byte() % 4);
            sink.data(planes, n, block.size());
            own->data(planes, n, block.size());
            break;
        }
        default:
            path.elements.clear();
            path.changed_flag = true;
            break;
        }
    }
}

class FuzzInterpreter : public PsInterpreter {
public:
    void run(PsClient& client, PsInput& program, const PsRunOptions&) override {
        std::string text;
        char buf[4096];
        for (size_t n; text.size() < (1u << 20) && (n = program.read(buf, sizeof buf)) > 0;) text.append(buf, n);
        current_ = &client;
        drive(*client.device(), text);
        current_ = nullptr;
    }
    std::string error_code() const override { return ""; }
    PsClient* current_client() const override { return current_; }

private:
    PsClient* current_ = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::streambuf* const quiet_err = std::cerr.rdbuf(nullptr);
    static std::streambuf* const quiet_out = std::cout.rdbuf(nullptr);
    (void)quiet_err;
    (void)quiet_out;
    static FuzzInterpreter interpreter;
    PsInterpreter::install(&interpreter);
    static const fuzz_scratch::Folder dir("eps");
    const std::string path = dir.path + "/in.eps";
    fuzz_scratch::put(path, data, size);
    PaintTable table;
    FrameSet curves;
    PaintFrame paint(&table);
    (void)eps_import_message(path.c_str(), curves, paint);
    return 0;
}
