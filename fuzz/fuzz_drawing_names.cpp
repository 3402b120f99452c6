// Drawing names from outside (imports, lip-sync keys, string lists, stored
// cells) through the name utilities: the natural order, the name grammar, the
// proposals between neighbours and the names new keys take. Whatever the
// texts: a consistent order, proposals that are all valid names, and an end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DrawingNameGuess.h"
#include "NameList.h"
#include "NaturalNameOrder.h"
#include "ParseNameUtils.h"
#include "QORLinkedList.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Names are the newline-separated pieces of the input (NULs end a piece).
    std::vector<QORString> names;
    std::string piece;
    for (std::size_t i = 0; i <= size && names.size() < 64; ++i) {
        if (i == size || data[i] == '\n') {
            names.emplace_back(piece.c_str());
            piece.clear();
        } else {
            piece += static_cast<char>(data[i]);
        }
    }
    QORLinkedList strings(true);
    for (const QORString& n : names) strings.append(new QORString(n));
    GapStringList list(&strings);

    for (std::size_t i = 0; i < names.size(); ++i) {
        const QORString& a = names[i];
        const QORString& b = names[(i + 1) % names.size()];
        check(sign(compare_names(a, b)) == -sign(compare_names(b, a)));
        check(compare_names(a, a) == 0);
        const int order = name_order(a, b);
        check(order == 100 || order == -name_order(b, a));
        const int between = names_between(a, b);
        check(order != 1 || between >= 0);
        int number = 0;
        int letter = 0;
        if (parse_name(a, number, letter)) check(number >= 0 && (letter == 0 || (letter >= 'a' && letter <= 'z')));
        is_safe_drawing_name(a);
        auto is_free = [&](const QORString& n) { return compare_strings(n, b) != 0; };
        check(name_between(a, b, is_free) != b);
        name_after(a);
        name_after_two(a, b, is_free);
        const QORString before = name_before(a, is_free);
        check(before.is_empty() || before != b);
    }

    const int count = list.count();
    for (int a = 0; a <= count; ++a) {
        std::unique_ptr<QORLinkedList> made(generate_names(list, a, 60));
        check(made != nullptr);
        for (int k = 0; k < made->count(); ++k) check(is_valid_name(*static_cast<const QORString*>(made->at(k))));
    }
    return 0;
}
