/*
 * Exercises the registry that maps class names to ClassDescriptor objects, with private
 * ClassManager instances as well as the global one. A descriptor built with a registry argument is
 * added there at once; one built with a null registry goes in later through add, a ClassRegistrar
 * or a stored array. The registry numbers descriptors in order of registration, finds them by name
 * or position, and raises a derived class's version to at least that of its base. It holds plain
 * pointers, so a descriptor must stay alive for as long as a registry may look it up.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "DArray.h"
#include "fake_streams.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Descriptors for a private registry; the test owns them, the registry does not.
struct Descriptors {
    // The unique_ptr keeps each descriptor at a fixed address while the vector grows, which
    // matters because the registry stores its address.
    std::vector<std::unique_ptr<ClassDescriptor>> all;
    // The ClassDescriptor constructor does the registering. The returned pointer stays valid until
    // this Descriptors object is destroyed.
    ClassDescriptor* make(const char* name, const char* base, int version, ClassManager* registry) {
        all.push_back(std::make_unique<ClassDescriptor>(name, base, nullptr, version, registry));
        return all.back().get();
    }
};

TEST(ClassManager, VersionsFollowTheClassTreeInAnyOrder) {
    // Declared before the registry and so destroyed after it; the registry is gone by the time its
    // descriptors are freed.
    Descriptors ds;
    ClassManager reg;
    // Derived classes first, then their base.
    ClassDescriptor* child = ds.make("Child", "Parent", 55, &reg);
    ClassDescriptor* grandchild = ds.make("Grandchild", "Child", 60, &reg);
    ClassDescriptor* newer_child = ds.make("NewerChild", "Parent", 150, &reg);
    ClassDescriptor* parent = ds.make("Parent", "QORObject", 120, &reg);
    // Adding Parent at 120 raises Child from 55 and, one level further down, Grandchild from 60.
    // An update that reached only direct children would leave Grandchild behind.
    EXPECT_EQ(parent->version(), 120);
    EXPECT_EQ(child->version(), 120);
    EXPECT_EQ(grandchild->version(), 120);
    EXPECT_EQ(newer_child->version(), 150);  // already above its base

    // A class added after its base takes the base's version.
    ClassDescriptor* late = ds.make("Late", "Parent", 55, &reg);
    EXPECT_EQ(late->version(), 120);

    // An unknown base leaves the version alone.
    ClassDescriptor* stray = ds.make("Stray", "NotRegistered", 70, &reg);
    EXPECT_EQ(stray->version(), 70);
}

TEST(ClassManager, IndexesAreRegistrationOrder) {
    Descriptors ds;
    ClassManager reg;
    EXPECT_EQ(reg.count(), 0);
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (const char* n : names) ds.make(n, "QORObject", 55, &reg);
    ASSERT_EQ(reg.count(), 5);
    for (int i = 0; i < 5; ++i) {
        ClassDescriptor* d = reg.inq_descriptor_at(i);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->index(), i);
        EXPECT_EQ(d->name(), names[i]);
        EXPECT_EQ(reg.inq_descriptor(names[i]), d);
    }
    // Valid positions run from 0 to count() - 1. A position on either side gives null.
    EXPECT_EQ(reg.inq_descriptor_at(-1), nullptr);
    EXPECT_EQ(reg.inq_descriptor_at(5), nullptr);

    // The caller owns the cursor that new_cursor returns.
    std::unique_ptr<ClassManagerCursor> cursor(reg.new_cursor());
    std::string walked;
    for (; cursor->more(); cursor->advance()) walked += cursor->current()->name().c_str();
    EXPECT_EQ(walked, "ABCDE");
}

TEST(ClassManager, LookupIsExact) {
    ClassManager* global = ClassManager::instance();
    ASSERT_NE(global, nullptr);
    EXPECT_NE(global->inq_descriptor("QORString"), nullptr);
    EXPECT_EQ(global->inq_descriptor("qorstring"), nullptr);
    EXPECT_EQ(global->inq_descriptor("QORString "), nullptr);
    // A null string finds nothing, just like an unknown name.
    EXPECT_EQ(global->inq_descriptor(QORString()), nullptr);
}

TEST(ClassManager, GlobalIndexesMatchPositions) {
    ClassManager* global = ClassManager::instance();
    for (int i = 0; i < global->count(); ++i) {
        ClassDescriptor* d = global->inq_descriptor_at(i);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->index(), i);
        // This holds only while no global name is registered twice, because a second add under the
        // same name would make the lookup return the newer descriptor.
        EXPECT_EQ(global->inq_descriptor(d->name()), d) << d->name().c_str();
        ClassDescriptor* base = global->inq_descriptor(d->base_name());
        // A base name may have no descriptor, as with a root class, so the version rule is checked
        // only where the base is found.
        if (base != nullptr) {
            EXPECT_GE(d->version(), base->version()) << d->name().c_str();
        }
    }
}

TEST(ClassManager, DuplicateAddMapsTheNameToTheNewer) {
    Descriptors ds;
    ClassManager reg;
    ClassDescriptor* first = ds.make("Twice", "QORObject", 55, &reg);
    ClassDescriptor* second = ds.make("Twice", "QORObject", 55, &reg);
    // Both descriptors keep their positions, and just the name lookup moves to the newer one. A
    // merge settles a duplicate the other way round, as the next test shows.
    EXPECT_EQ(reg.inq_descriptor("Twice"), second);
    EXPECT_EQ(reg.count(), 2);
    EXPECT_EQ(first->index(), 0);
    EXPECT_EQ(second->index(), 1);
}

TEST(ClassManager, MergeKeepsTheFirstOfADuplicate) {
    Descriptors ds;
    ClassManager target;
    ClassManager incoming;
    ClassDescriptor* kept = ds.make("Shared", "QORObject", 55, &target);
    ds.make("Shared", "QORObject", 90, &incoming);
    ClassDescriptor* fresh = ds.make("Fresh", "Shared", 55, &incoming);

    CaptureStderr();
    // When a name is already taken, merge reports it on stderr, keeps the target's descriptor and
    // carries on, so Fresh still goes in at the next free position, 1.
    target.merge(incoming);
    EXPECT_EQ(GetCapturedStderr(),
              "\\qorlib\\system\\src\\ClassManager(213): Attempt to add second ClassDescriptor for Shared\n");
    EXPECT_EQ(target.inq_descriptor("Shared"), kept);
    // The refused duplicate had version 90, and none of that may reach the descriptor that was
    // kept.
    EXPECT_EQ(kept->version(), 55);
    EXPECT_EQ(target.inq_descriptor("Fresh"), fresh);
    EXPECT_EQ(fresh->index(), 1);
    EXPECT_EQ(target.count(), 2);
    EXPECT_EQ(incoming.count(), 2);  // the other registry is left as it was
}

// A descriptor class that answers is-a "BatchRenderSubmitDescriptor".
class SubmitLikeDescriptor : public ClassDescriptor {
public:
    using ClassDescriptor::ClassDescriptor;
    ClassDescriptor* class_descriptor() const override {
        // Static, so the returned pointer stays valid after the call. The null registry keeps this
        // helper descriptor out of the registries under test.
        static ClassDescriptor kind("BatchRenderSubmitDescriptor", "ClassDescriptor", nullptr, 55, nullptr);
        return &kind;
    }
};

TEST(ClassManager, MergeReplacesASubmitDescriptorInItsSlot) {
    Descriptors ds;
    ClassManager target;
    ClassManager incoming;
    ds.make("Before", "QORObject", 55, &target);
    ClassDescriptor* old = ds.make("Submitter", "QORObject", 55, &target);
    ClassDescriptor* child = ds.make("SubmitterChild", "Submitter", 55, &target);
    auto replacement = std::make_unique<SubmitLikeDescriptor>("Submitter", "QORObject", nullptr, 130, &incoming);

    CaptureStderr();
    // An incoming descriptor of this special class wins over the one already there and causes no
    // message. It takes over the old position instead of being appended, so the count stays 3 and
    // SubmitterChild keeps its place.
    target.merge(incoming);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(target.inq_descriptor("Submitter"), replacement.get());
    // The index lives in the descriptor itself: it was 0 in incoming and is rewritten to 1, its
    // position in target. After a merge it no longer describes the incoming registry.
    EXPECT_EQ(replacement->index(), 1);
    EXPECT_EQ(target.inq_descriptor_at(1), replacement.get());
    EXPECT_EQ(target.count(), 3);
    EXPECT_EQ(child->version(), 130);  // derived classes follow the new one
    EXPECT_EQ(old->name(), "Submitter");  // replaced, not deleted
}

// Counts the on_registered calls, so a test can tell an announced registration from a silent one.
class ProbeDescriptor : public ClassDescriptor {
public:
    using ClassDescriptor::ClassDescriptor;
    void on_registered() override { ++registered; }
    int registered = 0;
};

TEST(ClassManager, OnlyTheGlobalRegistryAnnouncesRegistration) {
    ClassManager local;
    // With a null registry the constructor adds the descriptor nowhere, which leaves the explicit
    // add as the only registration to count.
    ProbeDescriptor private_one("RegistryProbeLocal", "QORObject", nullptr, 55, nullptr);
    local.add(&private_one);
    EXPECT_EQ(private_one.registered, 0);

    // A subclass's override is reached once it is constructed, so such
    // descriptors are added after construction, not by the base constructor.
    // Descriptors are never removed from the global registry: this one lives on.
    static ProbeDescriptor global_one("RegistryProbeGlobal", "QORObject", nullptr, 55, nullptr);
    ClassManager::instance()->add(&global_one);
    EXPECT_EQ(global_one.registered, 1);
    ClassManager other;
    // Merging one private registry into another must stay silent too.
    other.merge(local);
    EXPECT_EQ(private_one.registered, 0);
}

TEST(ClassRegistrar, CollectsPrivatelyThenRegistersAll) {
    static ClassDescriptor* a = nullptr;
    static ClassDescriptor* b = nullptr;
    {
        ClassRegistrar registrar;
        // Allocated with new and not deleted here: after register_all the global registry keeps
        // pointing at these descriptors, so they must outlive the test.
        a = new ClassDescriptor("RegistrarProbeA", "QORObject", nullptr, 55, nullptr);
        b = new ClassDescriptor("RegistrarProbeB", "RegistrarProbeA", nullptr, 55, nullptr);
        registrar.add(a);
        registrar.add(b);
        // Collecting alone must not touch the global registry; the names appear there after
        // register_all.
        EXPECT_EQ(ClassManager::instance()->inq_descriptor("RegistrarProbeA"), nullptr);
        EXPECT_EQ(registrar.registry()->count(), 2);
        registrar.register_all();
    }
    // The registrar is gone; the descriptors it collected stay registered.
    ClassManager* global = ClassManager::instance();
    EXPECT_EQ(global->inq_descriptor("RegistrarProbeA"), a);
    EXPECT_EQ(global->inq_descriptor("RegistrarProbeB"), b);
    // By now the index must refer to the global registry, not to the position b had inside the
    // registrar.
    EXPECT_EQ(global->inq_descriptor_at(b->index()), b);
    EXPECT_TRUE(b->is_derived_from("RegistrarProbeA"));
    // b names only RegistrarProbeA as its base, so QORObject has to be reached by following the
    // chain of bases.
    EXPECT_TRUE(b->is_derived_from("QORObject"));
}

TEST(ClassManager, ReadFromAStream) {
    ClassDescriptor one("StoredOne", "QORObject", nullptr, 55, nullptr);
    ClassDescriptor two("StoredTwo", "StoredOne", nullptr, 55, nullptr);
    auto* array = new ClassDescriptorPtrDArray(0);
    array->insert_at(0, &one);
    array->insert_at(1, &two);

    // The stream carries nothing but a reference to the array, so lookup by name has to be rebuilt
    // from the descriptors in it.
    fake::IStream in({fake::Ref{array}});
    ClassManager read(in);  // takes over the array
    EXPECT_EQ(read.count(), 2);
    EXPECT_EQ(read.inq_descriptor("StoredTwo"), &two);

    // Without an array (or after an error) nothing is found by name.
    fake::IStream empty({});
    ClassManager nothing(empty);
    EXPECT_EQ(nothing.count(), 0);
    EXPECT_EQ(nothing.inq_descriptor("StoredOne"), nullptr);
}

TEST(ClassManagerThreads, LookupsWhileAnotherThreadRegisters) {
    Descriptors ds;
    ClassManager reg;
    ds.make("Seed", "QORObject", 55, &reg);
    std::atomic<bool> done{false};
    std::atomic<int> misses{0};
    // Seed is registered before this thread starts, so a single miss means that a lookup saw the
    // registry in the middle of a change.
    std::thread reader([&] {
        while (!done.load()) {
            if (reg.inq_descriptor("Seed") == nullptr) ++misses;
            // The result is ignored on purpose: the count may already be out of date when the
            // position is looked up. The call is here to overlap with the growth of the registry.
            reg.inq_descriptor_at(reg.count() - 1);
        }
    });
    // Only this thread touches ds, so the vector needs no lock. The versions cycle from 55 to 61,
    // none below the 55 of Seed.
    for (int i = 0; i < 2000; ++i) ds.make(("Name" + std::to_string(i)).c_str(), "Seed", 55 + i % 7, &reg);
    // Must come before join, since the reader loops until it sees the flag.
    done = true;
    reader.join();
    EXPECT_EQ(misses.load(), 0);
    // Seed plus the 2000 classes added in the loop.
    EXPECT_EQ(reg.count(), 2001);
}

// Linking guard: every class below registers from a static initialiser in the
// library. Nothing here names the classes, so a registration the linker dropped
// shows up as a missing name.
TEST(ClassManager, StaticRegistrationsArePresent) {
    const char* names[] = {"QORObject",    "ClassDescriptor",       "ClassManager",  "ClassRegistrar",
                           "QORString",    "QORStringList",         "QORStringPair", "QORStringSet",
                           "QORStringSetToString", "QORLinkedList", "QORLinkOb"};
    ClassManager* global = ClassManager::instance();
    ASSERT_NE(global, nullptr);
    for (const char* n : names) {
        ClassDescriptor* d = global->inq_descriptor(n);
        ASSERT_NE(d, nullptr) << n;
        // QORObject is in the list as well, so a class has to count as derived from itself.
        EXPECT_TRUE(d->is_derived_from("QORObject")) << n;
    }
}

}  // namespace
