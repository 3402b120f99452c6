// kaldra-render: renders a scene folder's frames to image files.
#include <iostream>
#include <string>
#include <vector>

#include "RenderCommand.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return run_render_command(args, std::cout, std::cerr);
}
