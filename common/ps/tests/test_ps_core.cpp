// The VM's levels and undo records, name interning and operator dispatch,
// driven through their interfaces.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "PSDict.h"
#include "PSExec.h"
#include "PSInterpreter.h"
#include "PSName.h"
#include "PSOperator.h"
#include "PSScanner.h"
#include "PSVM.h"

namespace {

// The tests below call ps_vm(), ps_name() and the stacks directly, without running a program
// first, so the fixture asks for the interpreter before each body.
struct PSCore : ::testing::Test {
    void SetUp() override { PSInterpreter::instance(); }
};

TEST_F(PSCore, FourteenSavesThenLimit) {
    PSVM& vm = ps_vm();
    ASSERT_EQ(vm.level(), 0);
    // save() returns the level it was called at, so the fourteen calls give 0 to 13. The fifteenth
    // gives -1 and leaves the level at 14. restore() takes such a returned number: 15 names no
    // open save, while 0 drops all fourteen at once.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(vm.save(), i);
    EXPECT_EQ(vm.save(), -1);
    EXPECT_EQ(vm.level(), 14);
    EXPECT_FALSE(vm.restore(15));
    EXPECT_TRUE(vm.restore(0));
    EXPECT_EQ(vm.level(), 0);
}

TEST_F(PSCore, RestoreUndoesNewestFirstAndFreesNewerValues) {
    PSVM& vm = ps_vm();
    const PSObject old = ps_new_array(2);
    const PSObject dict = ps_new_dict(4);
    ASSERT_TRUE(dict.v.d->put(ps_literal_name("k"), ps_make_int(1)));
    const size_t before = vm.used();
    const int level = vm.save();
    // Slot 0 is written twice after the save, first with 7 and then with 8 by the copy. Undone
    // oldest first, it would end as 7 instead of the null it held before the save.
    ASSERT_TRUE(ps_array_store(old, 0, ps_make_int(7)));
    const PSObject src[2] = {ps_make_int(8), ps_make_int(9)};
    ASSERT_TRUE(ps_array_copy_in(old, 0, 2, src));
    ASSERT_TRUE(ps_array_store(old, 1, ps_make_int(10)));
    ASSERT_TRUE(dict.v.d->put(ps_literal_name("k"), ps_make_int(2)));
    ASSERT_TRUE(dict.v.d->put(ps_literal_name("new"), ps_make_int(3)));
    const PSObject fresh = ps_new_array(100);
    EXPECT_EQ(fresh.level, 1);
    EXPECT_GT(vm.used(), before);
    ASSERT_TRUE(vm.restore(level));
    EXPECT_EQ(old.v.a[0].type, PS_NULL);
    EXPECT_EQ(old.v.a[1].type, PS_NULL);
    PSObject v;
    ASSERT_TRUE(dict.v.d->get(ps_literal_name("k"), v));
    EXPECT_EQ(v.v.i, 1);
    EXPECT_FALSE(dict.v.d->get(ps_literal_name("new"), v));
    EXPECT_EQ(dict.v.d->entries(), 1);
    EXPECT_EQ(vm.used(), before);
}

TEST_F(PSCore, RestoreRefusesWhileAStackHoldsANewerValue) {
    PSVM& vm = ps_vm();
    const int level = vm.save();
    // A restore here would free a string that the operand stack still refers to. The refusal
    // leaves the save open, so the same level can be restored once the stack is emptied.
    ps_ostack.push(ps_new_string(3));
    EXPECT_FALSE(vm.restore(level));
    ps_ostack.count = 0;
    EXPECT_TRUE(vm.restore(level));
}

TEST_F(PSCore, DictionaryKeysCompareTypeAndValue) {
    const PSObject d = ps_new_dict(1);
    EXPECT_EQ(d.v.d->capacity, 1);
    EXPECT_EQ(ps_new_dict(0).v.d->capacity, 20);
    // The second put replaces the value of key 1 and needs no room, so a dictionary of capacity 1
    // accepts it. Real 1.0 is a different key from integer 1 and would need a second entry.
    ASSERT_TRUE(d.v.d->put(ps_make_int(1), ps_make_int(10)));
    ASSERT_TRUE(d.v.d->put(ps_make_int(1), ps_make_int(11)));
    EXPECT_FALSE(d.v.d->put(ps_make_real(1.0), ps_make_int(12)));  // dictfull
    ps_reset_execution();
    const PSObject big = ps_new_dict(8);
    // Negative keys matter because a signed remainder gives a negative slot, and INT32_MIN has no
    // positive counterpart. Integer 7 stores 3 and must still do so after real 7.0 stores 99.
    for (int32_t k : {-5, INT32_MIN, 7, 16})
        ASSERT_TRUE(big.v.d->put(ps_make_int(k), ps_make_int(k / 2)));
    ASSERT_TRUE(big.v.d->put(ps_make_real(7.0), ps_make_int(99)));
    PSObject v;
    for (int32_t k : {-5, INT32_MIN, 7, 16}) {
        ASSERT_TRUE(big.v.d->get(ps_make_int(k), v)) << k;
        EXPECT_EQ(v.v.i, k / 2);
    }
    ASSERT_TRUE(big.v.d->get(ps_make_real(7.0), v));
    EXPECT_EQ(v.v.i, 99);
    EXPECT_FALSE(big.v.d->get(ps_make_int(8), v));
}

TEST_F(PSCore, NamesInternToOneIndex) {
    const PSObject abc = ps_name_cstr("abc");
    const PSObject ab = ps_name_cstr("ab");
    EXPECT_NE(abc.v.u, ab.v.u);
    EXPECT_EQ(ps_name_cstr("abc").v.u, abc.v.u);
    // The name starts inside a longer text with no terminator after it, so only the length given
    // can decide where it ends.
    const char text[] = "xabcx";
    EXPECT_EQ(ps_name(text + 1, 3).v.u, abc.v.u);
    EXPECT_EQ(ps_name(text + 1, 2).v.u, ab.v.u);
    EXPECT_STREQ(ps_name_text(abc), "abc");
    EXPECT_EQ(abc.length, 3);
    EXPECT_EQ(abc.literal, 0);
}

void nothing() {}

TEST_F(PSCore, SevenOperandTypesFailToRegister) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(add_op("seven", nothing, 7, PS_ANY, PS_ANY, PS_ANY, PS_ANY, PS_ANY, PS_ANY, PS_ANY));
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "postscript internal error - too many args to add_op\n");
    EXPECT_EQ(ps_run_captured("/seven where =", false), "false");
}

TEST_F(PSCore, TheVariantRegisteredLastIsTriedFirst) {
    EXPECT_EQ(ps_run_captured("1 2 add type = 1 2.0 add type =", false), "integertyperealtype");
    EXPECT_EQ(ps_run_captured("1 add", false), "%%[ Error: stackunderflow; OffendingCommand: add ]%%\n");
    // In these runs = writes no line break. The output 11 is the count, 1, and then the operand 1,
    // which the failed add left on the stack.
    EXPECT_EQ(ps_run_captured("{1 add} stopped pop count = =", false), "11");
}

// Short decimals take a quicker path that must give the same doubles.
TEST_F(PSCore, DecimalRealsReadAsTheGeneralConversionDoes) {
    uint32_t seed = 7;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // This gives 1 to 15 digits. Any integer of 15 digits is below 2^53, so a double holds it
        // exactly.
        const int digits = 1 + int(seed >> 28) % 15;
        std::string text = (seed & 1) ? "-" : "";
        uint32_t s2 = seed;
        // The point may fall before the first digit, as in .25, or after the last, as in 25., so
        // each text holds one point and must read as a real.
        const int point = int(seed >> 4) % (digits + 1);
        for (int k = 0; k < digits; ++k) {
            if (k == point) text += '.';
            s2 = s2 * 1103515245u + 12345u;
            text += char('0' + (s2 >> 16) % 10);
        }
        if (point == digits) text += '.';
        int iv;
        double d = 0, want = 0;
        ASSERT_EQ(ps_parse_decimal(text.data(), text.size(), iv, d), PS_REAL_NUMBER) << text;
        std::from_chars(text.data(), text.data() + text.size(), want);
        EXPECT_EQ(d, want) << text;
    }
}

TEST_F(PSCore, ObjectsAreSixteenBytes) { EXPECT_EQ(sizeof(PSObject), 16u); }

}  // namespace
