/*
 * Reads drawing names as a number plus a letter, orders them by that pair, and works out new names
 * from those around a position. insertion_name continues the step of the neighbours, and inside
 * the list first_fit keeps the first candidate that name_fits accepts. generate_names repeats this
 * on a working copy, so each proposal becomes a neighbour for the next. A missing letter counts as
 * the code before 'a', which makes 12, 12a, 12b evenly spaced.
 */
#include <charconv>
#include <climits>
#include <cstring>
#include <initializer_list>

#include "NameList.h"
#include "ParseNameUtils.h"
#include "ProgramError.h"
#include "QORLinkedList.h"

namespace {

constexpr const char* kSource = "scan\\scanlib\\services\\browsernaming\\src\\parsename_utils";
constexpr int kLetterZ = 'z';
// A missing letter in letter arithmetic: the code before 'a'.
constexpr int kNoLetterCode = 'a' - 1;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ascii_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct Parsed {
    // Wider than the int that parse_name yields, so 2 * b - a cannot overflow.
    long long number = 0;
    int letter = 0;
};

// A neighbour that is not a valid name reads as number 0 without letter.
Parsed read_at(const NameList& list, int i) {
    Parsed p;
    int n = 0;
    int l = 0;
    if (parse_name(list.name_at(i), n, l)) {
        p.number = n;
        p.letter = l;
    }
    return p;
}

int code(int letter) { return letter == 0 ? kNoLetterCode : letter; }
// After z comes '{', which parse_name refuses, so such a candidate drops out in first_fit.
int next_letter(int letter) { return letter == 0 ? 'a' : letter + 1; }
// A letter code from arithmetic: the code before 'a' stands for no letter.
int letter_of(int c) { return c == kNoLetterCode ? 0 : c; }

// The first candidate that fits at d, else empty.
QORString first_fit(const NameList& list, int d, std::initializer_list<Parsed> candidates) {
    for (const Parsed& c : candidates) {
        QORString name = write_name(c.number, c.letter);
        if (name_fits(list, d, name)) return name;
    }
    return QORString();
}

}  // namespace

QORString name_body(const QORString& name) {
    int blank = name.index_of(' ');
    if (blank < 0) return name;
    return QORString(name.c_str() + blank + 1);
}

bool parse_name(const QORString& name, int& number, int& letter) {
    const char* whole = name.c_str();
    const size_t len = std::strlen(whole);
    int l = 0;
    // The letter is judged on the whole text.
    if (len >= 2 && !is_digit(whole[len - 1])) {
        // One letter at most, right behind a digit: 12ab fails here, while 1a2 ends in a digit and
        // reads as 1.
        if (!is_digit(whole[len - 2])) return false;
        const auto c = static_cast<unsigned char>(whole[len - 1]);
        if (!is_ascii_letter(c)) return false;
        l = c > 96 ? c : c + 32;
    }
    QORString body = name_body(name);
    const char* b = body.c_str();
    if (!is_digit(b[0])) return false;
    const char* end = b;
    while (is_digit(*end)) ++end;
    int n = 0;
    auto r = std::from_chars(b, end, n);
    if (r.ec != std::errc()) return false;
    number = n;
    letter = l;
    return true;
}

bool is_valid_name(const QORString& name) {
    int n = 0;
    int l = 0;
    return parse_name(name, n, l);
}

int name_order(const QORString& a, const QORString& b) {
    int na = 0, la = 0, nb = 0, lb = 0;
    if (!parse_name(a, na, la) || !parse_name(b, nb, lb)) return 100;
    // The sign is the reverse of compare_names: 1 means a comes first.
    if (na != nb) return na < nb ? 1 : -1;
    if (la != lb) return la < lb ? 1 : -1;
    return 0;
}

QORString write_name(long long number, int letter) {
    char buffer[32];
    // The two bytes held back take the letter and the terminator; a long long needs at most 20
    // characters.
    auto r = std::to_chars(buffer, buffer + sizeof buffer - 2, number);
    char* p = r.ptr;
    if (letter != 0) *p++ = static_cast<char>(letter);
    *p = '\0';
    return QORString(buffer);
}

bool name_fits(const NameList& list, int d, const QORString& name) {
    if (!is_valid_name(name)) return false;
    // An invalid neighbour gives 100, not 1, so nothing fits beside it.
    if (d >= 1 && name_order(list.name_at(d - 1), name) != 1) return false;
    if (d < list.count() && name_order(name, list.name_at(d)) != 1) return false;
    return true;
}

int names_between(const QORString& a, const QORString& b) {
    const int order = name_order(a, b);
    if (order != 1) return order;
    int na = 0, la = 0, nb = 0, lb = 0;
    parse_name(a, na, la);
    parse_name(b, nb, lb);
    // 1 to 1c: 99 - 96 - 1 = 2, the names 1a and 1b.
    if (na == nb) return lb - code(la) - 1;
    const long long after_a = la == 0 ? 26 : kLetterZ - la;
    const long long up_to_b = lb != 0 ? lb - 96 : 0;
    // Each whole number in between adds 27 names, itself and its 26 letters: 1y to 2a is 1 + 0 + 1
    // = 2, and 1 to 3 is 26 + 27 + 0 = 53.
    const long long n = after_a + 27LL * (static_cast<long long>(nb) - na - 1) + up_to_b;
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

QORString insertion_name(const NameList& list, int d) {
    const int count = list.count();
    if (d < 0 || d > count) {
        // The number is part of the message that the tests compare, so it stays when lines move.
        program_error_stream(kSource, 185) << "Invalid position for an attempted insertion.\n";
        return QORString();
    }
    if (d == count) {
        if (count == 0) return QORString("1");
        if (count == 1) {
            const Parsed a = read_at(list, 0);
            return first_fit(list, d, {{a.number + 1, a.letter}});
        }
        // Appending continues the step of the last two names, without a fit test.
        const Parsed a = read_at(list, d - 2);
        const Parsed b = read_at(list, d - 1);
        if (a.number != b.number) {
            if (a.letter == kLetterZ && b.letter == 0) return write_name(b.number, 'a');
            // The distance is kept: 2, then 4 gives 2 * 4 - 2 = 6. A falling pair can go below
            // zero, as 5, 2 gives -1, which generate_names drops.
            return write_name(2 * b.number - a.number, b.letter);
        }
        if (a.letter == b.letter) return write_name(b.number + 1, b.letter);
        // Letters step alike: 1a, 1c gives 2 * 99 - 97 = 101, so 1e; 1b, 1a gives 96, so plain 1;
        // 1y, 1z passes z and moves to 2.
        const int stepped = 2 * code(b.letter) - code(a.letter);
        if (stepped > kLetterZ) return write_name(b.number + 1, 0);
        return write_name(b.number, letter_of(stepped));
    }
    if (d == 0) {
        const Parsed c = read_at(list, 0);
        // Before 3b comes 2b. Before 0a, -1a is invalid, so the letter steps back to plain 0;
        // before 0 that step gives 95, no letter, and nothing fits.
        return first_fit(list, d, {{c.number - 1, c.letter}, {c.number, letter_of(code(c.letter) - 1)}});
    }
    if (d == 1) {
        const Parsed a = read_at(list, 0);
        return first_fit(list, d, {{a.number + 1, a.letter}, {a.number, next_letter(a.letter)}});
    }
    const Parsed a = read_at(list, d - 2);
    const Parsed b = read_at(list, d - 1);
    if (a.number != b.number) {
        if (a.letter == kLetterZ && b.letter == 0) return first_fit(list, d, {{b.number, 'a'}});
        return first_fit(list, d,
                         {{2 * b.number - a.number, b.letter}, {b.number + 1, b.letter}, {b.number, next_letter(b.letter)}});
    }
    if (a.letter == b.letter) return QORString();
    const int stepped = 2 * code(b.letter) - code(a.letter);
    if (stepped > kLetterZ) return first_fit(list, d, {{b.number + 1, 0}});
    return first_fit(list, d, {{b.number, letter_of(stepped)}, {b.number, next_letter(b.letter)}});
}

QORLinkedList* generate_names(const NameList& list, int a, int n) {
    const int count = list.count();
    if (a < 0 || a > count || n <= 0) return nullptr;
    auto* result = new QORLinkedList(true);
    QORString first = insertion_name(list, a);
    // A proposal that is not a valid name would end up as a drawing's name.
    if (first.is_empty() || !is_valid_name(first)) return result;
    if (n == 1) {
        result->append(new QORString(first));
        return result;
    }
    QORLinkedList working(true);
    // The name before is needed to carry the step on: after 1, 3 the first proposal is 5, and 3, 5
    // then gives 7.
    QORString before = a >= 2 ? list.name_at(a - 1) : QORString();
    QORString after = a < count ? list.name_at(a) : QORString();
    const bool has_before = !before.is_empty();
    const bool has_after = !after.is_empty();
    if (has_before) working.append(new QORString(before));
    working.append(new QORString(first));
    if (has_after) working.append(new QORString(after));
    int made = 1;
    // Reads the working list itself, so each insertion below shows in the next proposal.
    GapStringList view(&working);
    for (int k = 1; k < n; ++k) {
        const int position = (has_before ? 1 : 0) + made;
        QORString next = insertion_name(view, position);
        // A full gap ends the run early: 50 names asked between 1 and 2 give just 1a to 1z.
        if (next.is_empty() || !is_valid_name(next)) break;
        working.insert_at(position, new QORString(next));
        ++made;
    }
    // The neighbours' copies stay behind in the working list; first and the new
    // names, in order, are the result.
    ListIterator it(working);
    int index = 0;
    while (it.next() != nullptr) {
        // index counts the names visited, so removals do not shift it; with a name before and 2
        // made, 1 and 2 move and 3 stays.
        const bool neighbour = (has_before && index == 0) || index >= (has_before ? 1 : 0) + made;
        ++index;
        if (!neighbour) result->append(it.remove_current_object());
    }
    return result;
}

bool is_safe_drawing_name(const QORString& name) {
    const char* s = name.c_str();
    if (*s == '\0') return false;
    bool dots_only = true;
    for (const char* p = s; *p != '\0'; ++p) {
        // Unsigned, so that bytes above 127 do not turn negative and count as control characters.
        const auto c = static_cast<unsigned char>(*p);
        if (c < 32 || c == 127 || c == '/' || c == '\\') return false;
        if (c != '.') dots_only = false;
    }
    return !dots_only;
}
