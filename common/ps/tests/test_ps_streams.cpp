// File streams over fixture files: reading operators, tokens at the end of a
// file, eexec decryption, and what a restricted run may open.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PSInterpreter.h"
#include "PSStream.h"
#include "TempFolder.h"

namespace {

// The eexec cipher of the Type 1 font format, leading bytes included.
std::string eexec_encrypt(const std::string& plain) {
    // The key starts at the cipher's published value and its high byte masks each character. The
    // first plain byte is 0, so the first output byte is 55665 >> 8, or 0xD9. That is no
    // hexadecimal digit, which lets a reader tell the binary form from the hexadecimal one.
    uint16_t r = 55665;
    std::string out;
    // The decrypting side discards four leading bytes, so four are put in front of the text;
    // without them its first four characters would be lost.
    for (unsigned char p : std::string(4, '\0') + plain) {
        const unsigned char c = static_cast<unsigned char>(p ^ (r >> 8));
        // The next key comes from the encrypted byte, which the reader also has, and the cast
        // keeps its low 16 bits.
        r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A char may be signed, and a negative value would index outside the digits, hence the
        // cast.
        out.push_back(digits[static_cast<unsigned char>(bytes[i]) >> 4]);
        out.push_back(digits[static_cast<unsigned char>(bytes[i]) & 15]);
        // A newline follows every 32 bytes, or 64 digits. The 39 encrypted bytes used below
        // therefore have one in their middle, which eexec must skip.
        if (i % 32 == 31) out.push_back('\n');
    }
    return out;
}

// The file policy is shared state outside the fixture, so TearDown resets it; otherwise one test's
// permissions would reach the next.
struct PSStreams : ::testing::Test {
    TempFolder dir;
    // Writes a fixture and also puts it on the readable list. Tests that need a file the program
    // may not open call dir.write directly.
    std::string file(const std::string& leaf, const std::string& bytes) {
        const std::string p = dir.write(leaf, bytes);
        ps_file_policy().readable.push_back(p);
        return p;
    }
    std::string run(const std::string& program) { return ps_run_captured(program, false); }
    void TearDown() override {
        ps_file_policy().readable.clear();
        ps_file_policy().trusted = false;
    }
};

TEST_F(PSStreams, ReadingOperators) {
    const std::string f = file("lines.txt", "abc\ndefg\r\nxy");
    const std::string open = "(" + f + ") (r) file ";
    // The flag prints before the string. CR LF counts as a single line end, and the last line,
    // which has none, comes back as xy with false.
    EXPECT_EQ(run(open + "dup 10 string readline = = dup 10 string readline = = 10 string readline = ="),
              "trueabctruedefgfalsexy");
    // A line exactly as long as the string does not fit.
    EXPECT_EQ(run(open + "3 string readline"), "%%[ Error: rangecheck; OffendingCommand: readline ]%%\n");
    // Here line ends are plain data: after read takes the a (97), five characters are "bc", the
    // newline and "de". The last request finds six characters instead of 20, so it returns them
    // with false.
    EXPECT_EQ(run(open + "dup read = = dup 5 string readstring = = 20 string readstring = ="),
              "true97truebc\ndefalsefg\r\nxy");
    EXPECT_EQ(run(open + "dup status = dup 100 string readstring pop pop status ="), "falsetrue");
}

TEST_F(PSStreams, ReadHexStringSkipsOtherCharacters) {
    const std::string f = file("hex.txt", "4 1z42");
    EXPECT_EQ(run("(" + f + ") (r) file 2 string readhexstring = =="), "true(AB)");
    const std::string odd = file("odd.txt", "414");
    // The unpaired last digit is taken as the high half of a byte: 414 gives 0x41 and 0x40,
    // printed as A@, and false because the string was not filled.
    EXPECT_EQ(run("(" + odd + ") (r) file 4 string readhexstring = =="), "false(A@)");
}

TEST_F(PSStreams, TokenAtTheEndOfAFile) {
    const std::string f = file("tokens.ps", "12 (s) /lit name");
    // The last name has no delimiter after it, yet it is returned with true; only the call after
    // it reports false.
    EXPECT_EQ(run("(" + f + ") (r) file dup token = = dup token = = dup token = == dup token = == token ="),
              "true12truestrue/littruenamefalse");
    const std::string empty = file("empty.ps", "");
    EXPECT_EQ(run("(" + empty + ") (r) file dup token = status ="), "falsetrue");
}

TEST_F(PSStreams, AFileEndingInANameRunsThatName) {
    const std::string f = file("last.ps", "/x 5 def x =");
    EXPECT_EQ(ps_run_captured(f, true), "5");
    EXPECT_EQ(run("(" + f + ") run"), "5");
    const std::string bad = file("bad.ps", "1 0 div");
    // The error ends the file being run but not its caller, which goes on to print; the report
    // comes after that output.
    EXPECT_EQ(run("(" + bad + ") run (after) ="),
              "after%%[ Error: undefinedresult; OffendingCommand: div; RelatedInfo: division by zero attempted ]%%\n");
}

TEST_F(PSStreams, ARunInsideAProcedureGoesOnWithTheProcedure) {
    const std::string bad = file("bad.ps", "1 0 div");
    EXPECT_EQ(run("{ (" + bad + ") run (after) = } exec (end) ="),
              "afterend%%[ Error: undefinedresult; OffendingCommand: div; RelatedInfo: division by zero attempted ]%%\n");
}

TEST_F(PSStreams, APrologueRunsWithoutASaveAndItsDefinitionsStay) {
    const std::string prologue = file("PSInit", "/fromprologue 42 def vmstatus pop pop =");
    const std::string run_defines = file("defines.ps", "/fromrun 1 def vmstatus pop pop =");
    std::string out;
    // These runs call the interpreter directly and not through ps_run_captured, so their output is
    // collected by redirecting the log. The redirection is undone before the local string goes
    // away.
    ps_log_redirect(&out);
    EXPECT_EQ(PSInterpreter::instance().run_file(prologue.c_str(), true), nullptr);
    EXPECT_EQ(PSInterpreter::instance().run_file(run_defines.c_str(), false), nullptr);
    ps_log_redirect(nullptr);
    // With two values popped, vmstatus leaves the save level: 0 for the prologue and 1 for an
    // ordinary run. Undoing that save is what removes fromrun, while fromprologue is still 42 in
    // the next run.
    EXPECT_EQ(out, "01");
    EXPECT_EQ(run("fromprologue = /fromrun where ="), "42false");
}

TEST_F(PSStreams, PathsWithParenthesesAndBackslashesRun) {
    const std::string f = file("a(b)\\c.ps", "(ran) =");
    EXPECT_EQ(ps_run_captured(f, true), "ran");
}

TEST_F(PSStreams, EexecDecryptsBinaryAndHexadecimalData) {
    const std::string secret = eexec_encrypt("(decrypted) print countdictstack = ");
    const std::string bin = file("bin.pfa", " " + secret);
    const std::string hx = file("hex.pfa", "\n" + hex(secret));
    // The 3 shows that eexec has one more dictionary on the stack while it runs than the 2 an
    // ordinary program sees.
    EXPECT_EQ(run("(" + bin + ") (r) file eexec"), "decrypted3");
    EXPECT_EQ(run("(" + hx + ") (r) file eexec"), "decrypted3");
    EXPECT_EQ(run("<" + hex(secret) + "> eexec"), "decrypted3");
}

// At namespace scope, so that the handlers below can reach it without capturing anything.
std::vector<std::string> g_events;

TEST_F(PSStreams, TheClientIsToldOfOpeningProgressAndClosing) {
    // The interpreter starts (reading its prologue) before the events are watched.
    run("");
    PSFileEvents& events = ps_file_events();
    events.file_opened = [](const char* p) { g_events.push_back(std::string("open ") + (std::strrchr(p, '/') + 1)); };
    events.file_closed = [](const char* p) { g_events.push_back(std::string("close ") + (std::strrchr(p, '/') + 1)); };
    events.file_progress = [](const char*, int percent) { g_events.push_back(std::to_string(percent)); };
    // The file has 10007 bytes. The expected 40 and 81 are what 4096 and 8192 bytes come to as
    // whole percentages, rounded down. The empty file reports no progress at all.
    const std::string big = file("big.ps", std::string(10000, ' ') + "(end) =");
    const std::string empty = file("empty.ps", "");
    EXPECT_EQ(ps_run_captured(big, true), "end");
    EXPECT_EQ(run("(" + empty + ") (r) file dup read = closefile"), "false");
    // The handlers are removed before the comparison, so later tests do not add to the list.
    events = PSFileEvents();
    const std::vector<std::string> expected{"open big.ps", "40", "81", "100", "close big.ps", "open empty.ps",
                                            "close empty.ps"};
    EXPECT_EQ(g_events, expected);
}

TEST_F(PSStreams, ARunReadsItsOwnFileAndNothingElse) {
    // Neither file is put on the readable list. The main file can be read while it is the program
    // being run, but that permission does not extend to the other file and has ended by the next
    // run.
    const std::string other = dir.write("other.txt", "secret");
    const std::string f = dir.write("main.ps", "(main) = (" + other + ") (r) file");
    EXPECT_EQ(ps_run_captured(f, true), "main%%[ Error: invalidfileaccess; OffendingCommand: file ]%%\n");
    EXPECT_EQ(run("(" + f + ") (r) file"), "%%[ Error: invalidfileaccess; OffendingCommand: file ]%%\n");
}

TEST_F(PSStreams, ARestrictedRunOpensOnlyWhatItIsAllowed) {
    const std::string allowed = file("allowed.txt", "ok");
    const std::string other = dir.write("other.txt", "secret");
    EXPECT_EQ(run("(" + allowed + ") (r) file 2 string readstring pop ="), "ok");
    EXPECT_EQ(run("(" + other + ") (r) file"), "%%[ Error: invalidfileaccess; OffendingCommand: file ]%%\n");
    EXPECT_EQ(run("(" + other + ") run"), "%%[ Error: invalidfileaccess; OffendingCommand: run ]%%\n");
    // Being on the list grants reading only, so each mode that could write is refused.
    for (const char* access : {"w", "a", "r+", "w+", "rb+"})
        EXPECT_EQ(run("(" + allowed + ") (" + access + ") file"),
                  "%%[ Error: invalidfileaccess; OffendingCommand: file ]%%\n")
            << access;
    // Opening with w would already have emptied the file, so the contents show that the refusal
    // came first.
    EXPECT_EQ(TempFolder::contents(allowed), "ok");
    // The same file through another spelling of its path is the same file.
    EXPECT_EQ(run("(" + dir.path + "/./allowed.txt) (r) file 2 string readstring pop ="), "ok");
    // A trusted run writes.
    ps_file_policy().trusted = true;
    const std::string out = dir.file("written.txt");
    EXPECT_EQ(run("(" + out + ") (w) file dup (data) writestring closefile"), "");
    EXPECT_EQ(TempFolder::contents(out), "data");
    // Trust does not widen the set of access strings: x is refused even here.
    EXPECT_EQ(run("(" + out + ") (x) file"), "%%[ Error: invalidfileaccess; OffendingCommand: file ]%%\n");
}

}  // namespace
