// Hostile programs end in PostScript errors within their bounds: no native
// stack overflow, no hang, no report past its buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PSExec.h"
#include "PSInterpreter.h"
#include "PSVM.h"

namespace {

std::string run(const std::string& program) { return ps_run_captured(program, false); }

struct PSLimits : ::testing::Test {
    void TearDown() override {
        ps_set_step_budget(-1);
        ps_vm().set_limit(size_t(1) << 30);
    }
};

TEST_F(PSLimits, HundredThousandNestedBracesAreALimitcheck) {
    EXPECT_EQ(run(std::string(100000, '{')),
              "%%[ Error: limitcheck; OffendingCommand: --nostringval--; RelatedInfo: procedures nested deeper "
              "than 1000 ]%%\n");
    // The deepest nesting allowed still scans.
    EXPECT_EQ(run(std::string(999, '{') + std::string(999, '}') + " length ="), "1");
}

TEST_F(PSLimits, ExecutionStackOverflowUnwindsToStopped) {
    EXPECT_EQ(run("/f { f 1 } def { f } stopped = count 250 lt ="), "truetrue");
    EXPECT_EQ(run("/f { f 1 } def f"), "%%[ Error: execstackoverflow; OffendingCommand: --nostringval-- ]%%\n");
    // Each level of these nests the native loop too.
    EXPECT_EQ(run("/f { {f} loop } def { f } stopped ="), "true");
    EXPECT_EQ(run("/f { {f} stopped pop stop } def { f } stopped ="), "true");
    EXPECT_EQ(run("/f { (f 1) cvx exec } def { f } stopped ="), "true");
    EXPECT_EQ(run("/f { [1 2] {pop f} forall } def { f } stopped ="), "true");
}

TEST_F(PSLimits, QuitInsideLoopsEnds) {
    EXPECT_EQ(run("{quit} loop"), "");
    EXPECT_EQ(run("{ {quit} loop } loop (not reached) ="), "");
    EXPECT_EQ(run("1 1 1000000000 { pop quit } for (no) ="), "");
    EXPECT_EQ(run("[1 2 3] { {quit} repeat } forall"), "");
}

TEST_F(PSLimits, TheStepBudgetEndsEndlessLoops) {
    ps_set_step_budget(10000);
    EXPECT_EQ(run("{} loop"), "%%[ Error: timeout; OffendingCommand: --nostringval-- ]%%\n");
    // Stopped contexts and error handlers cannot catch it.
    ps_set_step_budget(10000);
    EXPECT_EQ(run("{ { {} loop } stopped pop } loop"), "%%[ Error: timeout; OffendingCommand: --nostringval-- ]%%\n");
    ps_set_step_budget(10000);
    EXPECT_EQ(run("/f { f } def f"), "%%[ Error: timeout; OffendingCommand: --nostringval-- ]%%\n");
    // A new budget starts afresh.
    ps_set_step_budget(10000);
    EXPECT_EQ(run("1 2 add ="), "3");
}

TEST_F(PSLimits, HugeAllocationsAreVMerrors) {
    ps_vm().set_limit(size_t(8) << 20);
    EXPECT_EQ(run("{ 65535 string pop } loop"), "%%[ Error: VMerror; OffendingCommand: string ]%%\n");
    EXPECT_EQ(run("{ 65535 dict pop } loop"), "%%[ Error: VMerror; OffendingCommand: dict ]%%\n");
    EXPECT_EQ(run("{ 65535 array pop } loop"), "%%[ Error: VMerror; OffendingCommand: array ]%%\n");
    // Restore gave the memory back: the next run has it all.
    EXPECT_EQ(run("65535 string length ="), "65535");
    // Undo records count too.
    EXPECT_EQ(run("/a [1] def 0 1 1000000 { a 0 3 -1 roll put } for (done) ="), "done");
}

TEST_F(PSLimits, SelfContainingProceduresBindAndPrint) {
    EXPECT_EQ(run("/p { 1 p } def /p load dup 1 /p load put bind 1 get 1 get 0 get ="), "1");
    EXPECT_EQ(run("[0] dup dup 0 exch put =="), "[ [ ... ] ]");
    // Nesting deeper than the printed depth, and than binding descends.
    EXPECT_EQ(run("/a {} def 5000 { [ /a load ] cvx /a exch def } repeat /a load bind pop (ok) ="), "ok");
    const std::string deep = run("/a [] def 5000 { [ a ] /a exch def } repeat a ==");
    EXPECT_EQ(deep.substr(0, 4), "[ [ ");
    EXPECT_NE(deep.find("..."), std::string::npos);
    EXPECT_LT(deep.size(), 1000u);
    // A shared array reached many times is printed in bounded work.
    const std::string wide = run("[1 2 3] 12 { [ exch dup dup dup dup dup dup dup ] } repeat ==");
    EXPECT_LT(wide.size(), 2000000u);
}

TEST_F(PSLimits, EveryErrorTextFitsItsBuffer) {
    const std::string name(128, 'n');
    const std::string out = run("/" + name + " /" + name + " .error");
    EXPECT_EQ(out.size(), 255u);
    EXPECT_EQ(out.substr(0, 11 + 128), "%%[ Error: " + name);
    ASSERT_NE(ps_error_code(), nullptr);
    EXPECT_EQ(std::strlen(ps_error_code()), 255u);
    // A name longer than the token buffer keeps its first 128 characters.
    EXPECT_EQ(run("/" + std::string(300, 'x') + " length ="), "128");
}

TEST_F(PSLimits, StacksOverflowIntoErrors) {
    EXPECT_EQ(run("{ 1 } loop"), "%%[ Error: stackoverflow; OffendingCommand: --nostringval-- ]%%\n");
    EXPECT_EQ(run("{ 1 dict begin } loop"), "%%[ Error: dictstackoverflow; OffendingCommand: begin ]%%\n");
    EXPECT_EQ(run("600 { [ } repeat"), "%%[ Error: stackoverflow; OffendingCommand: [ ]%%\n");
}

}  // namespace
