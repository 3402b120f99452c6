// Programs and what they print: their output, then the error report if the
// run ended in one.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "CommaLocale.h"
#include "PSInterpreter.h"

namespace {

// The expected text must match the whole captured output. In these tables = and == add no newline,
// while stack and pstack end each item with one, so results run together: 255, 511, -1 and 35 read
// as 255511-135. An error report comes last, after whatever was printed before it.
struct Case {
    const char* program;
    const char* expected;
};

// Tokens that fit no number form turn into names: 37#1, 0x10 and 1e40, which is too large for a
// real, are among them. 16#FFFFFFFF wraps to -1, while decimal 2147483648 becomes a real. A
// missing last hex digit counts as 0, so <41 42 4> ends in 0x40, the @. In a string both \r\n and
// a lone \r become one newline, which makes that length 5. //add is looked up while scanning and
// gives the operator; //nosuch, which is not found, stays an executable name.
const Case kScanner[] = {
    {"123 type = 123.0 type = 1e3 type = 2147483648 type =", "integertyperealtyperealtyperealtype"},
    {"16#ff = 8#777 = 16#FFFFFFFF = 36#z =", "255511-135"},
    {"{1e40 37#1 1# - 0x10 inf nan 1e} {type =} forall",
     "nametypenametypenametypenametypenametypenametypenametypenametype"},
    {"-.5 = +7 = 1.5e-3 = 3. = .5e1 =", "-0.570.001535"},
    {"/abc%comment\n== abc%x\n", "/abc%%[ Error: undefined; OffendingCommand: abc ]%%\n"},
    {"(a(b)c) == (a\\)b) 1 get = (\\101) = (x\\\ny) = (\\n\\t) length =", "(a(b)c)41Axy2"},
    {"(a\r\nb\rc) length = (\\7a) 0 get =", "57"},
    {"<41 42 4> == <> length = <~z~> length = <~87cURDZ~> =", "(AB@)04Hello"},
    {"{1 {2} add} dup length = 1 get xcheck = ", "3true"},
    {"/caf\xe9 length = (caf\xe9) cvn length =", "44"},
    {"{//add /add //nosuch} {==} forall", "--add--/addnosuch"},
    {"[ ] == { } == [1 [2]] ==", "[ ]{ }[ 1 [ 2 ] ]"},
    {"(abc", "%%[ Error: syntaxerror; OffendingCommand: --nostringval--; RelatedInfo: unmatched ( ]%%\n"},
    {"1 )", "%%[ Error: syntaxerror; OffendingCommand: --nostringval--; RelatedInfo: unmatched ) ]%%\n"},
    {"<4x>", "%%[ Error: syntaxerror; OffendingCommand: --nostringval--; RelatedInfo: bad character in hex string ]%%\n"},
    {"<41", "%%[ Error: syntaxerror; OffendingCommand: --nostringval--; RelatedInfo: unmatched '>' ]%%\n"},
    {"<~ab~x", "%%[ Error: syntaxerror; OffendingCommand: --nostringval--; RelatedInfo: ascii85 bad terminator ]%%\n"},
    {"<~ab", "%%[ Error: syntaxerror; OffendingCommand: --nostringval--; RelatedInfo: ascii85 string is short ]%%\n"},
    {"<~a b~>", "%%[ Error: syntaxerror; OffendingCommand: --nostringval--; RelatedInfo: ascii85 bad character ]%%\n"},
    {"{1 2", "%%[ Error: syntaxerror; OffendingCommand: --nostringval--; RelatedInfo: unmatched { ]%%\n"},
    {"1 }", "%%[ Error: syntaxerror; OffendingCommand: --nostringval--; RelatedInfo: unmatched { ]%%\n"},
    {"1 > 2", "%%[ Error: unmatchedmark; OffendingCommand: --nostringval--; RelatedInfo: unmatched > ]%%\n"},
    {"(abc) token pop == == (  12 rest) token pop = =", "abc()12rest"},
    {"(/x) token pop == length = () token =", "/x0false"},
};

// Integer results that leave 32 bits turn into reals, printed with six digits: 2147483647 1 add
// gives 2.14748e+09. A real that overflows, as in 1e38 10 mul, is undefinedresult instead. Halves
// round upwards, so 2.5 gives 3 and -2.5 gives -2. Shift counts wrap at 32, so 1 33 bitshift is 2,
// and a right shift keeps the sign. An operator that fails puts its operands back, which the
// stopped cases check through count. The rand results are fixed for seeds 1 and 0, so a different
// generator would break them.
const Case kArithmetic[] = {
    {"2147483647 1 add == -2147483648 1 sub type =", "2.14748e+09realtype"},
    {"2147483647 1 add 2147483648.0 eq =", "true"},
    {"65536 65536 mul type = 3 4 mul == 1 2.0 add == 1 2 add ==", "realtype1233"},
    {"1 0 div", "%%[ Error: undefinedresult; OffendingCommand: div; RelatedInfo: division by zero attempted ]%%\n"},
    {"7 -2 idiv = 7 -2 mod = -7 2 mod = 7 2 div =", "-31-13.5"},
    {"1 0 idiv", "%%[ Error: undefinedresult; OffendingCommand: idiv ]%%\n"},
    {"-2147483648 -1 mod", "%%[ Error: undefinedresult; OffendingCommand: mod ]%%\n"},
    {"0 1 atan = 1 0 atan = -1 0 atan = 0 -1 atan =", "090270180"},
    {"2.5 round = -2.5 round = -2.5 truncate = 2.5 truncate = -2.5 floor = 2.5 ceiling = 7 round type =",
     "3-2-22-33integertype"},
    {"8 -1 bitshift = -8 -1 bitshift = 1 32 bitshift = 1 31 bitshift = 1 33 bitshift =", "4-41-21474836482"},
    {"-2147483648 abs == -2147483648 neg type = -3 abs = 2.5 neg =", "2.14748e+09realtype3-2.5"},
    {"4 sqrt = -1 sqrt = 0 cos = 90 sin = 2 10 exp = 100 log = 1 ln =", "2-nan11102420"},
    {"0 ln", "%%[ Error: undefinedresult; OffendingCommand: ln ]%%\n"},
    {"10 40 exp", "%%[ Error: undefinedresult; OffendingCommand: exp ]%%\n"},
    {"1e38 10 mul", "%%[ Error: undefinedresult; OffendingCommand: mul ]%%\n"},
    {"3.9 cvi = -3.9 cvi = 3e9 cvi", "3-3%%[ Error: rangecheck; OffendingCommand: cvi ]%%\n"},
    {"1 (a) add", "%%[ Error: typecheck; OffendingCommand: add ]%%\n"},
    {"{1 (a) add} stopped pop count = == ==", "2(a)1"},
    {"{1 add} stopped = count = =", "true11"},
    {"1 2.0 eq = 1 1.0 eq = 1 (a) eq = /a (a) eq = (a) (a) eq = [1] [1] eq = null null eq =",
     "falsetruefalsetruetruefalsetrue"},
    {"(ab) (abc) lt = (abc) (ab) ge = (b) (abc) gt = (a) (a) le =", "truetruetruetrue"},
    {"1 2 lt = 2.5 2 gt = true false and = true false or = true true xor = 12 10 and = 12 10 or = 12 10 xor = 0 not =",
     "truetruefalsetruefalse8146-1"},
    {"5 1 2 3 3 1 roll stack", "2\n1\n3\n5\n"},
    {"1 2 3 3 -1 roll stack", "1\n3\n2\n"},
    {"1 2 0 copy count = 0 index = 2 copy stack", "222\n1\n2\n1\n"},
    {"1 2 0 0 roll 5 3 roll", "%%[ Error: stackunderflow; OffendingCommand: roll ]%%\n"},
    {"1 -1 copy", "%%[ Error: rangecheck; OffendingCommand: copy ]%%\n"},
    {"mark 1 2 counttomark = cleartomark count = cleartomark", "20%%[ Error: unmatchedmark; OffendingCommand: cleartomark ]%%\n"},
    {"1 2 exch = = 1 dup add = 1 pop count =", "1220"},
    {"1 srand rand rand 1 srand rand 3 -1 roll eq = pop rrand =", "true1"},
    {"1 srand rand = rand = 0 srand rand =", "1683857580"},
};

// Dictionary keys differ by type as well as value: 1 and 1.0 are two entries, but a string and a
// name with the same text are one. Storing again under a present key takes no room, so the
// dictionary of one entry is full at /b and not at the second /a. Lengths stop at 65535, the most
// that a 16-bit length holds. dictstack fills its array from the end: with five places and three
// dictionaries the first two stay null. Copying a dictionary wants an empty target with enough
// room. cvi accepts leading spaces but not trailing ones.
const Case kComposite[] = {
    {"0 dict maxlength = 5 dict length = ", "200"},
    {"1 dict dup /a 1 put dup /a 2 put dup /b 3 put",
     "%%[ Error: dictfull; OffendingCommand: put ]%%\n"},
    {"10 dict dup 1 (int) put dup 1.0 (real) put dup length = dup 1 get = 1.0 get =", "2intreal"},
    {"10 dict dup (k) 5 put dup /k get = dup -5 1 put dup 16#80000000 2 put dup -5 get = 16#80000000 get =",
     "512"},
    {"10 string dup 0 exch 16 exch cvrs = dup -1 16 3 -1 roll cvrs = dup 255 2 3 -1 roll cvrs = 3.7 10 3 -1 roll cvrs =",
     "0FFFFFFFF111111113.700000"},
    {"(abcd) dup 123456 exch cvs", "%%[ Error: rangecheck; OffendingCommand: cvs ]%%\n"},
    {"(abcd) dup {123456 exch cvs} stopped pop =", "abcd"},
    {"(abc) (c) search = = = = (abc) (abc) search = = = = (abc) (x) search = =",
     "trueabctrueabcfalseabc"},
    {"(abc) (abc) anchorsearch = = length = (abc) (b) anchorsearch = =", "trueabc0falseabc"},
    {"65535 string length = 65536 string", "65535%%[ Error: limitcheck; OffendingCommand: string ]%%\n"},
    {"65536 array", "%%[ Error: limitcheck; OffendingCommand: array ]%%\n"},
    {"-1 string", "%%[ Error: limitcheck; OffendingCommand: string ]%%\n"},
    {"-1 array", "%%[ Error: limitcheck; OffendingCommand: array ]%%\n"},
    {"(abc) 3 get", "%%[ Error: rangecheck; OffendingCommand: get ]%%\n"},
    {"(abc) 3 65 put", "%%[ Error: rangecheck; OffendingCommand: put ]%%\n"},
    {"(abc) dup 1 65 put = (abc) 1.0 get = [1 2 3] 1.0 get = [1 2 3] dup 1.0 9 put ==", "aAc982[ 1 9 3 ]"},
    {"(abcde) 1.0 2 getinterval = [1 2 3 4] 1.0 2.0 getinterval == (xxxx) dup 1.0 (ab) putinterval =",
     "bc[ 2 3 ]xabx"},
    {"[1 2 3] dup 1.0 [8 9] putinterval == [1 2] 1 2 getinterval", "[ 1 8 9 ]%%[ Error: rangecheck; OffendingCommand: getinterval ]%%\n"},
    {"5 array dup 1 dict begin dictstack == countdictstack =", "[ -nulltype- -nulltype- -dicttype- -dicttype- -dicttype- ]3"},
    {"2 array 1 dict begin dictstack", "%%[ Error: rangecheck; OffendingCommand: dictstack ]%%\n"},
    
    {"3 dict dup /a 1 put dup /b 2 put dup /c 3 put 0 exch {exch pop add} forall =", "6"},
    {"[1 2 3] {2 mul} forall stack (ab) {} forall stack", "6\n4\n2\n98\n97\n6\n4\n2\n"},
    {"[1 2 3] aload pop add add = 1 2 3 3 array astore == [1 2] [0 0 0] copy ==", "6[ 1 2 3 ][ 1 2 ]"},
    {"(ab) (xyz) copy = (abc) (x) copy", "ab%%[ Error: rangecheck; OffendingCommand: copy ]%%\n"},
    {"/x 1 def /x load = currentdict /x known = /y where = /x where exch pop = /x 5 store x =", "1truefalsetrue5"},
    {"1 dict begin /x 1 def end /x load", "%%[ Error: undefined; OffendingCommand: load ]%%\n"},
    {"end", "%%[ Error: dictstackunderflow; OffendingCommand: end ]%%\n"},
    {"3 dict dup /a 1 put 5 dict copy length = 1 dict 3 dict copy length =", "10"},
    {"3 dict dup /a 1 put 2 dict dup /b 2 put copy", "%%[ Error: rangecheck; OffendingCommand: copy ]%%\n"},
    {"3 dict dup /a 1 put dup /b 2 put 1 dict copy", "%%[ Error: rangecheck; OffendingCommand: copy ]%%\n"},
    {"( 12) cvi = (3.9) cvi = (-7e2) cvr = ( 12 ) cvi", "123-700%%[ Error: syntaxerror; OffendingCommand: cvi ]%%\n"},
    {"(3000000000) cvi", "%%[ Error: rangecheck; OffendingCommand: cvi ]%%\n"},
    {"(0x10) cvi", "%%[ Error: syntaxerror; OffendingCommand: cvi ]%%\n"},
    {"(abc) cvn == (abc) cvx cvn == 20 string /ab exch cvs = true 10 string cvs = [1] 20 string cvs =",
     "/abcabcabtrue--nostringval--"},
    {"/add load 10 string cvs =", "--add--"},
    {"[1 (a) /b] length = (abc) length = /abcd length =", "334"},
    {"] ", "%%[ Error: unmatchedmark; OffendingCommand: ] ]%%\n"},
    // A null key would mark its slot empty and lose the entry.
    {"1 dict dup null 1 put", "%%[ Error: typecheck; OffendingCommand: put ]%%\n"},
    {"1 dict dup /k null put length =", "1"},
    // Only an integer has a low byte that means the same in every run.
    {"(abc) dup 0 /x put", "%%[ Error: typecheck; OffendingCommand: put ]%%\n"},
};

// A zero step runs a for loop not at all, and a real step makes even the first control value real.
// An exit with no loop around it ends stopped with true, whereas quit passes through it and
// (after) is not printed. bind replaces operator names, in nested procedures too, leaves a name
// such as a alone, and makes the procedure read-only. It must also come to an end on a procedure
// that contains itself, which == prints as { ... }. In the execstack case the last element is the
// rest of the running procedure, 1 pop, hence length 2.
const Case kControl[] = {
    {"0 1 3 {} for stack", "3\n2\n1\n0\n"},
    {"0 0 3 {} for count =", "0"},
    {"3 -1 0 {} for stack", "0\n1\n2\n3\n"},
    {"0 0.5 1 {} for pstack count =", "1\n0.5\n0\n3"},
    {"0 0.5 1 {type =} for", "realtyperealtyperealtype"},
    {"{stop} stopped = {1} stopped = =", "truefalse1"},
    {"5 stopped = =", "false5"},
    // The rest of a procedure after an operator that ran other code.
    {"0 1 2 { pop 1 1 2 {pop} for (x) print } for (y) print", "xxxy"},
    {"[1 2] { pop [3] {pop} forall (z) print } forall", "zz"},
    {"{exit} stopped =", "true"},
    {"{ 0 1 10 { dup 3 eq {stop} if } for } stopped = stack", "true3\n2\n1\n0\n"},
    {"0 { 1 add dup 5 eq {exit} if } loop =", "5"},
    {"3 {(x) print} repeat 0 {(y) print} repeat -1 {(z) print} repeat", "xxx"},
    {"true {(t)} {(f)} ifelse = false {(t)} if count =", "t0"},
    {"1 2 /add cvx exec = (3 4 add) cvx exec = 5 exec =", "375"},
    {"/foo /bar .error", "%%[ Error: bar; OffendingCommand: foo ]%%\n"},
    {"{1 2 add} bind dup 2 get == dup rcheck = dup wcheck = bind wcheck =", "--add--truefalsefalse"},
    {"/p {1 2 add {dup}} def /p load bind 3 get 0 get ==", "--dup--"},
    {"/q { q } def /q load dup 0 /q load put bind length = /q load ==", "1{ { ... } }"},
    {"/a 1 def {a} bind 0 get ==", "a"},
    {"/a (x) def {/a a} ==", "{ /a a }"},
    {"[1 2] == (x) == /a == {dup} == 1.5 == null == mark == true ==",
     "[ 1 2 ](x)/a{ dup }1.5-nulltype--marktype-true"},
    {"(x) = /a = /add load = [1] = 1 dict = null = mark =",
     "xaadd--nostringval----nostringval----nostringval----nostringval--"},
    {"12 type == 12 type xcheck = /a type = (s) type = [] type = {} type = null type = mark type = 1 dict type = true type = "
     "/add load type = save type =",
     "integertypetruenametypestringtypearraytypearraytypenulltypemarktypedicttypebooltypeoperatortypesavetype"},
    {"[1] readonly readonly", "%%[ Error: invalidaccess; OffendingCommand: readonly ]%%\n"},
    {"1 readonly", "%%[ Error: typecheck; OffendingCommand: readonly ]%%\n"},
    {"[1] executeonly dup rcheck = wcheck = (a) noaccess rcheck = 1 dict readonly dup rcheck = wcheck = 1 rcheck =",
     "falsefalsefalsetruefalsetrue"},
    {"/a cvx xcheck = {1} cvlit xcheck =", "truefalse"},
    {"countexecstack type = 3 array execstack", "integertype"},
    // The rest of a procedure is on the execution stack while an operator runs.
    {"{countexecstack 1 pop} exec {countexecstack} exec sub =", "1"},
    {"/a 10 array def {a execstack 1 pop} exec a 9 get xcheck = a 9 get length =", "true2"},
    {"{quit} loop (after) =", ""},
    {"{ {quit} loop } stopped (after) =", ""},
    {"1 2 3 stack pstack", "3\n2\n1\n3\n2\n1\n"},
    {"(x) print prompt true echo version =", "xPS>4.40"},
    {"1 0 div", "%%[ Error: undefinedresult; OffendingCommand: div; RelatedInfo: division by zero attempted ]%%\n"},
    {"(x) = stop (y) =", "x"},
    {"1 2 3 {pop} 4 get", "%%[ Error: rangecheck; OffendingCommand: get ]%%\n"},
    {"1 2 3 4 5 6 7 {pop} (a) 1 2 3 4 5 6 7 put", "%%[ Error: typecheck; OffendingCommand: put ]%%\n"},
};

// A program starts at save level 1, so its first save makes the level 2. Arrays and dictionaries
// get their old contents back at restore, but the bytes of a string do not: (abc) changed to xbc
// stays changed. A restore is refused while something newer than the save is still held, be it a
// string on the operand stack or the array of a running forall. Thirteen saves fit above the
// starting level and the next one raises limitcheck. The putinterval case mixes a bulk copy with a
// single store, and both must be undone.
const Case kVM[] = {
    {"vmstatus pop pop =", "1"},
    {"/a [1 2 3] def save a 0 99 put /b [4] def restore a == /b where =", "[ 1 2 3 ]false"},
    {"save (abc) exch restore", "%%[ Error: invalidrestore; OffendingCommand: restore ]%%\n"},
    {"save /s exch def /x 1 def s restore /x where =", "false"},
    {"/d 1 dict def save d /k 5 put restore d length =", "0"},
    {"/s (abc) def save s 0 120 put restore s =", "xbc"},
    {"13 {save} repeat count = save", "13%%[ Error: limitcheck; OffendingCommand: save ]%%\n"},
    {"save vmstatus pop pop = restore vmstatus pop pop =", "21"},
    {"/a [1 2] def save /s exch def a 0 [7] putinterval a 1 8 put s restore a ==", "[ 1 2 ]"},
    {"save /s exch def [1 2 3] { s restore } forall", "%%[ Error: invalidrestore; OffendingCommand: restore ]%%\n"},
};

// Files are refused here, for reading and for writing, apart from writing to %stdout and reading
// from currentfile. write sends byte 10 as a newline and writehexstring spells 0a as two
// characters, hence hello, a newline and 0a. readstring on currentfile takes its bytes from the
// program text itself: the space after the operator is skipped, the next three characters are abc,
// and the scanner goes on with pop, which drops the boolean.
const Case kStreams[] = {
    {"(%stdout) (w) file dup (hello) writestring dup 10 write dup <0a> writehexstring closefile",
     "hello\n0a"},
    {"(%stdout) (r) file", "%%[ Error: invalidfileaccess; OffendingCommand: file ]%%\n"},
    {"(/nonexistent/file.ps) (r) file", "%%[ Error: invalidfileaccess; OffendingCommand: file ]%%\n"},
    {"(/tmp/ps-written) (w) file", "%%[ Error: invalidfileaccess; OffendingCommand: file ]%%\n"},
    {"(%stdin) (r) file", "%%[ Error: invalidfileaccess; OffendingCommand: file ]%%\n"},
    {"(/nonexistent.ps) run", "%%[ Error: invalidfileaccess; OffendingCommand: run ]%%\n"},
    {"(a) deletefile", "%%[ Error: invalidfileaccess; OffendingCommand: deletefile ]%%\n"},
    {"(a) (b) renamefile", "%%[ Error: invalidfileaccess; OffendingCommand: renamefile ]%%\n"},
    {"executive", "%%[ Error: invalidfileaccess; OffendingCommand: executive ]%%\n"},
    {"(x) status = (%stdout) (w) file bytesavailable =", "false-1"},
    {"currentfile type = currentfile 3 string readstring abc pop ==", "filetype(abc)"},
    {"(1 2 add) cvx exec = ", "3"},
};

// EXPECT_EQ lets the loop go on, so one run reports each mismatch along with its program. The
// programs count on a fresh start: several print count and would be off if an earlier one left
// operands behind.
void run_table(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(ps_run_captured(cases[i].program, false), cases[i].expected) << cases[i].program;
}

// Must be given the array itself: inside run_table the argument is just a pointer, and sizeof
// would no longer yield the number of cases.
#define RUN_TABLE(t) run_table(t, sizeof t / sizeof t[0])

TEST(PSCases, Scanner) { RUN_TABLE(kScanner); }
TEST(PSCases, Arithmetic) { RUN_TABLE(kArithmetic); }
TEST(PSCases, Composite) { RUN_TABLE(kComposite); }
TEST(PSCases, Control) { RUN_TABLE(kControl); }
TEST(PSCases, VM) { RUN_TABLE(kVM); }
TEST(PSCases, Streams) { RUN_TABLE(kStreams); }

// Numbers are scanned, converted and printed in the C form whatever the locale.
TEST(PSCases, SameUnderACommaLocale) {
    // The guard has to live until the end of the test, as the tables run under its locale. With a
    // decimal comma in use, -.5 could print as -0,5 and (3.9) cvi could stop at the point.
    ScopedCommaLocale comma;
    // Without such a locale on the machine the runs would repeat the earlier tests and prove
    // nothing, so the test is skipped.
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma";
    RUN_TABLE(kScanner);
    RUN_TABLE(kArithmetic);
    RUN_TABLE(kComposite);
}

}  // namespace
