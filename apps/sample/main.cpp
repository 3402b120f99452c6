// kaldra-make-sample: writes the sample scene the README renders.
#include <iostream>
#include <string>

#include "SampleScene.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kaldra-make-sample SCENE_FOLDER\n";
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
