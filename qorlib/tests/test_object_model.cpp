/*
 * Checks the run-time class records of the object model and the objects that answer through them.
 * A record holds a class name, a base name, a version and a read function, and questions such as
 * is_a climb from record to record by base name until a name matches or no further base can be
 * found. Stream tests feed token lists to in-memory streams and compare the tokens, texts and
 * error numbers that result. The small class family below serves the test of read_cast at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "QORLinkedList.h"
#include "QORStream.h"
#include "QORString.h"
#include "StreamRefs.h"
#include "fake_streams.h"

// A small family for the casts of objects read: a base, a derived class with
// its own descriptor, one without (it answers its base's), and a stranger.
class CastBase : public QORObject {
    QOR_DECLARE_CLASS(CastBase)
public:
    CastBase() = default;
    explicit CastBase(QORIStream& in) : QORObject(in) {}
};
QOR_DEFINE_CLASS(CastBase, "QORObject", 100)

class CastDerived : public CastBase {
    QOR_DECLARE_CLASS(CastDerived)
public:
    CastDerived() = default;
    explicit CastDerived(QORIStream& in) : CastBase(in) {}
};
QOR_DEFINE_CLASS(CastDerived, "CastBase", 100)

class CastUndeclared : public CastDerived {};

class CastStranger : public QORObject {
    QOR_DECLARE_CLASS(CastStranger)
public:
    CastStranger() = default;
    explicit CastStranger(QORIStream& in) : QORObject(in) {}
};
QOR_DEFINE_CLASS(CastStranger, "QORObject", 100)

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Two functions with different addresses let the tests see which one a record kept. Neither
// touches the stream, and the caller owns the string returned.
QORObject* make_string(QORIStream&) { return new QORString("made"); }
QORObject* make_other(QORIStream&) { return new QORString("other"); }

TEST(ClassDescriptor, VersionNeverBelowTheLowestStreamVersion) {
    const struct {
        int given, expected;
    } rows[] = {{-1, 55}, {0, 55}, {54, 55}, {55, 55}, {161, 161}};
    // A version below 55 is raised to 55, so 54 becomes 55 while 161 is kept. The null last
    // argument leaves the probe out of the class manager, and its index stays -1.
    for (const auto& r : rows) {
        ClassDescriptor d("VersionProbe", "QORObject", nullptr, r.given, nullptr);
        EXPECT_EQ(d.version(), r.expected) << "given " << r.given;
        EXPECT_EQ(d.index(), -1);
        EXPECT_EQ(d.dll(), nullptr);
    }
}

TEST(ClassDescriptor, BuiltInRecords) {
    ClassDescriptor* root = QORObject::descriptor();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "QORObject");
    // The root names no base, which is where a complete chain ends.
    EXPECT_EQ(root->base_name(), "");
    EXPECT_EQ(root->version(), 55);

    ClassDescriptor* cd = ClassDescriptor::descriptor();
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(cd->base_name(), "QORObject");
    EXPECT_EQ(cd->version(), 104);
    EXPECT_EQ(cd->descriptor_kind(), 524);
    // The static accessor and the manager must give the same record, because there is one per
    // class and code may compare the pointers.
    EXPECT_EQ(cd, ClassManager::instance()->inq_descriptor("ClassDescriptor"));
    // The descriptor of descriptors is itself a registered object of its class.
    EXPECT_STREQ(cd->class_name(), "ClassDescriptor");
    EXPECT_EQ(cd->class_descriptor(), cd);
}

TEST(QORObjectIsA, WalksTheBaseChain) {
    QORObject bare;
    QORString text("x");
    QORLinkedList list;
    ClassDescriptor* cd = ClassDescriptor::descriptor();
    // is_a accepts the object's class and its ancestors, is_class the exact class only: a string
    // is a QORObject but not of class QORObject. Names are case-sensitive, and an unknown or null
    // name answers false.
    const struct {
        const QORObject* ob;
        const char* name;
        bool is_a, is_class;
    } rows[] = {
        {&bare, "QORObject", true, true},     {&text, "QORObject", true, false},
        {&text, "QORString", true, true},     {&text, "qorstring", false, false},
        {&list, "QORLinkedList", true, true}, {&list, "QORString", false, false},
        {cd, "QORObject", true, false},       {cd, "ClassDescriptor", true, true},
        {&text, "NeverRegistered", false, false}, {&text, nullptr, false, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.ob->is_a(r.name), r.is_a) << r.ob->class_name() << " is_a " << (r.name ? r.name : "null");
        EXPECT_EQ(r.ob->is_class(r.name), r.is_class)
            << r.ob->class_name() << " is_class " << (r.name ? r.name : "null");
    }
}

TEST(QORObjectIsA, UnregisteredBaseEndsTheWalkQuietly) {
    ClassDescriptor orphan("Orphan", "NoSuchBase", nullptr, 55, nullptr);
    CaptureStderr();
    // The record's own name is compared before any base is looked up, so this holds although the
    // record is not registered.
    EXPECT_TRUE(orphan.is_derived_from("Orphan"));
    // The lookup of NoSuchBase finds nothing, which is an ordinary false and prints no message.
    EXPECT_FALSE(orphan.is_derived_from("QORObject"));
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(QORObjectIsA, BaseChainThatLoopsEnds) {
    // Two registered classes naming each other as base: the walk must not hang.
    static ClassDescriptor a("ObjectModelLoopA", "ObjectModelLoopB", nullptr, 55, ClassManager::instance());
    // Static, because the manager can still be asked for registered records after this test has
    // returned.
    static ClassDescriptor b("ObjectModelLoopB", "ObjectModelLoopA", nullptr, 55, ClassManager::instance());
    EXPECT_TRUE(a.is_derived_from("ObjectModelLoopB"));
    // The walk goes from A to B and back to A without meeting the name, so it has to notice the
    // circle and answer false.
    EXPECT_FALSE(a.is_derived_from("QORObject"));
    EXPECT_FALSE(b.is_derived_from("Elsewhere"));
}

TEST(QORObjectRoot, DefaultOperations) {
    QORObject a;
    QORObject b;
    EXPECT_EQ(a.copy(), nullptr);
    // At the root, equality is identity: two separate plain objects are not equal.
    EXPECT_TRUE(a.is_equal(&a));
    EXPECT_FALSE(a.is_equal(&b));
    // The hash is the object's address cut to the width of unsigned, so where pointers are wider
    // two objects may share one.
    EXPECT_EQ(a.hash(), static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&a)));
    EXPECT_TRUE(a.flag_not(false));
    EXPECT_FALSE(a.flag_not(true));

    fake::OStream out;
    a.print_on(out);
    a.store_class_name(out);
    QORString("s").store_class_name(out);
    // print_on adds a space after the class name and store_class_name does not, hence the single
    // space in the joined text.
    EXPECT_EQ(out.text(), "QORObject QORObjectQORString");
}

TEST(QORObjectRoot, ReadConstructorRegistersWithTheStream) {
    fake::IStream in({});
    QORObject ob(in);
    // The object has no data to read, yet it must still register with the stream, exactly once.
    EXPECT_EQ(in.registered, 1);
}

TEST(ClassDescriptor, SecondReadFunctionIsRefused) {
    ClassDescriptor d("ReadFnProbe", "QORObject", nullptr, 55, nullptr);
    ClassDescriptor first("ReadFnProbe", "QORObject", &make_string, 55, nullptr);
    ClassDescriptor second("ReadFnProbe", "QORObject", &make_other, 55, nullptr);
    // Only the function is taken over from the record passed in. It is accepted here because d has
    // none yet.
    d.set_read_function(&first);
    EXPECT_EQ(d.read_fn(), &make_string);

    CaptureStderr();
    d.set_read_function(&second);
    // The whole line is compared, including the path and number inside it, so a change of wording
    // in the library must be made here too.
    EXPECT_EQ(GetCapturedStderr(),
              "\\qorlib\\system\\src\\ClassDescriptor(144): Attempted to set the read function for "
              "ClassDescriptor that already has one 'ReadFnProbe'.\n");
    // The refusal leaves the first function in place.
    EXPECT_EQ(d.read_fn(), &make_string);
}

TEST(ClassDescriptor, ReadObjectCallsTheReadFunctionOrFails) {
    ClassDescriptor concrete("Concrete", "QORObject", &make_string, 55, nullptr);
    fake::IStream in({});
    QORObject* ob = concrete.read_object(in);
    ASSERT_NE(ob, nullptr);
    EXPECT_EQ(*static_cast<QORString*>(ob), "made");
    EXPECT_EQ(in.error(), 0);
    delete ob;

    ClassDescriptor abstract("AbstractProbe", "QORObject", nullptr, 55, nullptr);
    CaptureStderr();
    // The same stream had error 0 a moment ago, so the 10005 below comes from this failed read.
    EXPECT_EQ(abstract.read_object(in), nullptr);
    EXPECT_EQ(GetCapturedStderr(),
              "\\qorlib\\system\\src\\ClassDescriptor(202): Can not read class (null function) 'AbstractProbe'.\n");
    EXPECT_EQ(in.error(), 10005);
}

TEST(ClassDescriptor, StreamForm) {
    ClassDescriptor d("Stored", "QORObject", nullptr, 120, nullptr);
    fake::OStream out;
    d.storer(out);
    // Each string is stored after its length, 6 for "Stored" and 9 for "QORObject", and the
    // version comes last. The read function is not part of the stream form.
    const std::vector<fake::Token> expected = {6, fake::Chars{"Stored"}, 9, fake::Chars{"QORObject"}, 120};
    EXPECT_EQ(out.tokens, expected);

    // From version 104 the version is read back; before that it stays 0 and
    // the record is reported as old.
    fake::IStream current(out.tokens, 104);
    ClassDescriptor back(current);
    EXPECT_EQ(back.name(), "Stored");
    EXPECT_EQ(back.base_name(), "QORObject");
    EXPECT_EQ(back.version(), 120);
    EXPECT_EQ(back.index(), -1);
    // A record read back has no read function, so it cannot read objects until set_read_function
    // gives it one.
    EXPECT_EQ(back.read_fn(), nullptr);
    EXPECT_EQ(current.error(), 0);
    EXPECT_EQ(current.registered, 1);

    // This stream has no version token. Asking for one would run past the end, so the constructor
    // must decide by the stream's version, 103, before reading.
    fake::IStream old({6, fake::Chars{"Stored"}, 9, fake::Chars{"QORObject"}}, 103);
    CaptureStderr();
    ClassDescriptor old_back(old);
    EXPECT_EQ(GetCapturedStderr(),
              "\\qorlib\\system\\src\\ClassDescriptor(79): Old ClassDescriptor: Stored, DLL needs updating.\n");
    EXPECT_EQ(old_back.name(), "Stored");
    // The floor of 55 applies to a version given to the other constructor; a record read from an
    // old stream keeps 0.
    EXPECT_EQ(old_back.version(), 0);
    // All four tokens were consumed.
    EXPECT_EQ(old.left(), 0u);
}

// The descriptor compare is only a short cut: every answer is dynamic_cast's.
TEST(ReadCast, AgreesWithDynamicCast) {
    CastBase base;
    CastDerived derived;
    CastUndeclared undeclared;
    CastStranger stranger;
    QORObject root;
    // The null entry checks that casting null gives null, as dynamic_cast does.
    QORObject* const objects[] = {&base, &derived, &undeclared, &stranger, &root, nullptr};
    for (QORObject* ob : objects) {
        SCOPED_TRACE(ob != nullptr ? ob->class_name() : "null");
        EXPECT_EQ(read_cast<CastBase>(ob), dynamic_cast<CastBase*>(ob));
        EXPECT_EQ(read_cast<CastDerived>(ob), dynamic_cast<CastDerived*>(ob));
        EXPECT_EQ(read_cast<CastStranger>(ob), dynamic_cast<CastStranger*>(ob));
        // Every object here derives from the root, so this cast must return the pointer unchanged.
        EXPECT_EQ(read_cast<QORObject>(ob), ob);
    }
    // The short cut must not take a base for the derived class.
    EXPECT_EQ(read_cast<CastDerived>(&base), nullptr);
    // The object answers with CastDerived's descriptor but has a class of its own; it is still a
    // CastDerived, so the cast must succeed.
    EXPECT_EQ(read_cast<CastDerived>(&undeclared), &undeclared);
}

}  // namespace
