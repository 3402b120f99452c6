// Writes the builder code of the every-kind layout as the body of a function,
// for the round-trip test to compile.
#include <fstream>
#include <iostream>

#include "EveryKindLayout.h"
#include "LayoutCodeWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: write_round_trip <output.cpp>\n";
        return 2;
    }
    LayoutBuilder b(kEveryKindLayout);
    describe_every_kind(b);
    std::ofstream out(argv[1], std::ios::binary);
    out << "// Generated from the every-kind layout by write_round_trip.\n"
           "#include \"LayoutBuilder.h\"\n\n"
           "void describe_generated(LayoutBuilder& l) {\n";
    write_layout_defines(*b.layout(), out);
    write_layout_items(*b.layout(), out);
    write_layout_geometry(*b.layout(), out);
    out << "}\n";
    out.close();
    if (!out) {
        std::cerr << "write_round_trip: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
