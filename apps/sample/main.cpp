// kaldra-make-sample: writes the sample scene the README renders.
#include <iostream>
#include <string>

#include "SampleScene.h"

namespace {
const char kUsage[] = "usage: kaldra-make-sample SCENE_FOLDER\n";
}

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    // An option is never taken for a folder name: a mistyped one would leave a scene named after it.
    if (argc != 2 || first.empty() || first[0] == '-') {
        std::cerr << kUsage;
        return 2;
    }
    std::string error;
    if (!write_sample_scene(argv[1], error)) {
        std::cerr << "kaldra-make-sample: " << error << "\n";
        return 1;
    }
    std::cout << "sample scene written to " << argv[1] << "\n";
    return 0;
}
