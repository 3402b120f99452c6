/*
 * Exercises colour management from the host profile file up to the pixels. The early tests feed
 * fixture files to the reader and the manager, then check the resulting status, gamma and log
 * text; later ones apply gamma and profile operations to small pixmaps and compare samples. Paths
 * that need a module run through subclasses that plant a fake one in the manager. The fixture
 * redirects the event log into one shared list, which is emptied before each of its tests. Some
 * tests use the process-wide manager, so they must put its gamma back when they change it.
 */
#include <gtest/gtest.h>

#include <syslog.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CMSDescriptor.h"
#include "ClassManager.h"
#include "ColourManager.h"
#include "ColourProfileOp.h"
#include "DisplayFilter.h"
#include "PixOpLookup.h"
#include "QORPixmap.h"
#include "TempFolder.h"
#include "ByteReader.h"
#include "Diagnostics.h"
#include "QORColour.h"
#include "TypeDecTextNoSpc.h"
#include "TypeEncTextNoSpc.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = std::string(IMAGE_FIXTURES) + "/cms";

std::string fixture(const std::string& leaf) { return kFixtures + "/" + leaf; }

struct Logged {
    int priority;
    std::string text;
};
// Shared by all the tests because the log writer is a plain function with no context argument; a
// test that checks several steps clears it between them.
std::vector<Logged> logged;
void record_event(const char*, int priority, const char* text) { logged.push_back({priority, text}); }

std::vector<std::string> texts() {
    std::vector<std::string> t;
    for (const Logged& l : logged) t.push_back(l.text);
    return t;
}

class ColourManagement : public testing::Test {
protected:
    // The list is emptied before the writer is set, so a test sees only its own messages.
    void SetUp() override {
        logged.clear();
        set_event_log_writer(&record_event);
    }
    // Takes the recorder out again, so tests outside this fixture do not add to the list.
    void TearDown() override { set_event_log_writer(nullptr); }
};

std::string error_text(const ColourManager& m) {
    QORString t;
    m.error_text(t);
    return t.c_str();
}

// A colour-management module for the paths only a module reaches.
class FakeProfile : public CMSProfile {
public:
    explicit FakeProfile(bool valid) : valid_(valid) {}
    bool valid() const override { return valid_; }
    QORString error_text() const override { return "profile is damaged"; }

private:
    bool valid_;
};

class FakeModule : public CMSModule {
public:
    // The name alone decides the outcome: absent.icc is not found, bad.icc is found but invalid,
    // and any other name gives a valid profile. No file is opened, so paths that do not exist work
    // too.
    CMSProfile* find_profile(const QORString& name) override {
        if (name == "absent.icc") return nullptr;
        return new FakeProfile(name != "bad.icc");
    }
    CMSTransform* create_transform(CMSProfile&, CMSProfile&) override { return new CMSTransform; }
    QORString name() const override { return ".icc"; }
};

class ManagerWithModule : public ColourManager {
public:
    // Sets the inherited module directly, which skips any search for a real module; everything
    // else in the manager runs as usual.
    ManagerWithModule() { module_ = new FakeModule; }
};

}  // namespace

TEST_F(ColourManagement, TheHostsEntryGivesTheProfileAndTheGammaBeforeIt) {
    struct Case {
        const char* file;
        const char* name;
        double gamma;
    } cases[] = {
        {"gamma_then_any.dat", "missing-profile.icc", 2.2},
        {"named_host.dat", "studio.icc", 1.8},  // other hosts skipped, comments cut
        {"any_before_host.dat", "everyone.icc", 1.0},
        {"off.dat", "OFF", 2.2},
        {"no_entry.dat", "", 1.0},
        {"crlf.dat", "crlf.icc", 2.4},
        {"empty.dat", "", 1.0},
        {"absent.dat", "", 1.0},
        // The tail of an overlong line is not read as an entry of its own.
        {"overlong.dat", "good.icc", 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Both outputs start with values no case expects, so the reader must overwrite them even
        // when the file is empty or absent: the name becomes empty and the gamma 1.
        QORString name = "previous";
        double gamma = 0;
        ColourManager::read_host_profiles(fixture(c.file).c_str(), "testhost", name, gamma);
        EXPECT_EQ(name, c.name);
        EXPECT_DOUBLE_EQ(gamma, c.gamma);
    }
    // The list is checked once after all the cases, so neither an absent file nor an overlong line
    // may log anything.
    EXPECT_TRUE(logged.empty());
}

// A refused value does not stop the reading: the profile entry is still found, and the gamma stays
// at the last legal value. In the second file all five refused values leave 1.5 in force.
TEST_F(ColourManagement, IllegalGammaValuesAreLoggedWithTheirLineAndKeepTheLastGood) {
    struct Case {
        const char* file;
        double gamma;
        std::vector<std::string> warnings;  // after "Warning: illegal gamma value '"
    } cases[] = {
        {"illegal_gamma.dat", 2.0, {"20.000000' set at line 2 in '"}},
        {"malformed_gamma.dat",
         1.5,
         {"0.000000' set at line 1 in '", "0.050000' set at line 2 in '", "nan' set at line 3 in '",
          "inf' set at line 4 in '", "-3.000000' set at line 5 in '"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        logged.clear();
        const std::string path = fixture(c.file);
        QORString name;
        double gamma = 0;
        ColourManager::read_host_profiles(path.c_str(), "testhost", name, gamma);
        EXPECT_EQ(name, "p.icc");
        EXPECT_DOUBLE_EQ(gamma, c.gamma);
        std::vector<std::string> expected;
        // Each warning is rebuilt whole, from the number printed with six decimals to the line
        // number and file path, so the order and count of the messages are checked as well.
        for (const std::string& w : c.warnings) expected.push_back("Warning: illegal gamma value '" + w + path + "'");
        EXPECT_EQ(texts(), expected);
        for (const Logged& l : logged) EXPECT_EQ(l.priority, LOG_ERR);
    }
}

TEST_F(ColourManagement, AMissingProfileLeavesItsNameInTheError) {
    ColourManager m;
    m.load_host_profile_from(fixture("gamma_then_any.dat").c_str(), "testhost", true);
    EXPECT_EQ(m.status(), ColourManager::CMS_OUTPUT_PROFILE_ERROR);
    EXPECT_EQ(error_text(m), "Error setting output color profile 'missing-profile.icc'");
    EXPECT_EQ(m.output_profile_name(), "missing-profile.icc");
    // The manager stores the reciprocal of the value in the file: 2.2 becomes about 0.4545. It is
    // set although the profile failed, so an error in one does not cancel the other.
    EXPECT_DOUBLE_EQ(m.gamma(), 1 / 2.2);
    EXPECT_TRUE(m.gamma_active());

    // Without the gamma, only the profile is taken.
    ColourManager no_gamma;
    no_gamma.load_host_profile_from(fixture("gamma_then_any.dat").c_str(), "testhost", false);
    EXPECT_EQ(no_gamma.status(), ColourManager::CMS_OUTPUT_PROFILE_ERROR);
    EXPECT_DOUBLE_EQ(no_gamma.gamma(), 1.0);

    // An empty name is an error too, but its message ends without the quoted name.
    ColourManager unnamed;
    unnamed.set_output_profile("");
    EXPECT_EQ(error_text(unnamed), "Error setting output color profile");
}

TEST_F(ColourManagement, AnExistingProfileFindsNoModule) {
    TempFolder scratch;
    const std::string profile = scratch.write("display.icc", "profile bytes");
    // The entry names a file that does exist, so loading gets past the check for a missing profile
    // and stops at the missing module instead.
    const std::string hosts = scratch.write("host_profiles.dat", "GAMMA 1.8\ntesthost " + profile + "\n");
    ColourManager m;
    m.load_host_profile_from(hosts.c_str(), "testhost", true);
    EXPECT_EQ(m.status(), ColourManager::CMS_MODULE_MISSING);
    EXPECT_EQ(error_text(m), "Color management DLL missing");
    // Unlike the missing-profile error, this one leaves no profile name behind, while the gamma
    // from the file is still taken.
    EXPECT_TRUE(m.output_profile_name().is_empty());
    EXPECT_DOUBLE_EQ(m.gamma(), 1 / 1.8);
    EXPECT_EQ(m.module_name(), "");
}

// The reader returns the name OFF together with a gamma of 2.2 for this same file; it is the
// loading step that drops both and leaves the manager neutral without an error.
TEST_F(ColourManagement, OffSetsNeitherProfileNorGamma) {
    ColourManager m;
    m.load_host_profile_from(fixture("off.dat").c_str(), "testhost", true);
    EXPECT_EQ(m.status(), ColourManager::CMS_NO_ERROR);
    EXPECT_EQ(error_text(m), "No error");
    EXPECT_TRUE(m.output_profile_name().is_empty());
    EXPECT_DOUBLE_EQ(m.gamma(), 1.0);
    EXPECT_FALSE(m.gamma_active());

    // A file with no entry for the host ends in the same neutral state as OFF.
    ColourManager none;
    none.load_host_profile_from(fixture("no_entry.dat").c_str(), "testhost", true);
    EXPECT_EQ(none.status(), ColourManager::CMS_NO_ERROR);
    EXPECT_DOUBLE_EQ(none.gamma(), 1.0);
}

// Accepted and active are separate answers. The limits 0.01 and 100 are themselves legal, while
// 1.0000001 is stored but counts as close enough to 1 to need no correction.
TEST_F(ColourManagement, GammaIsAcceptedWithinItsRange) {
    struct Case {
        double g;
        bool accepted;
        bool active;
    } cases[] = {
        {2.0, true, true},        {1.0000001, true, false}, {0.01, true, true},   {100, true, true},
        {0.005, false, false},    {100.5, false, false},    {-1, false, false},   {NAN, false, false},
        {INFINITY, false, false}, {1.0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.g);
        // A fresh manager for each case makes 1.0 the value a refused gamma must leave in place.
        ColourManager m;
        testing::internal::CaptureStderr();
        m.set_gamma(c.g);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.accepted ? "" : "\\image\\cms\\src\\ColourManager(236): Program error.\n");
        EXPECT_DOUBLE_EQ(m.gamma(), c.accepted ? c.g : 1.0);
        EXPECT_EQ(m.gamma_active(), c.active);
    }
}

TEST_F(ColourManagement, ColoursAreCorrectedOnlyWhileGammaIsActive) {
    ColourManager m;
    QORColour c(0.25, 0.64, 1.0);
    // At the initial gamma of 1 the call leaves the colour as it is.
    m.apply_gamma_to_colour(c);
    EXPECT_FLOAT_EQ(c.red(), 0.25f);
    m.set_gamma(2.0);
    EXPECT_DOUBLE_EQ(m.gamma_exponent(), 2.0);
    EXPECT_DOUBLE_EQ(m.inverse_gamma_exponent(), 0.5);
    // Colours are raised to the inverse exponent, not the gamma itself: with gamma 2, 0.25 becomes
    // 0.5, 0.64 becomes 0.8, and 1 stays 1.
    m.apply_gamma_to_colour(c);
    EXPECT_FLOAT_EQ(c.red(), 0.5f);
    EXPECT_FLOAT_EQ(c.green(), 0.8f);
    EXPECT_FLOAT_EQ(c.blue(), 1.0f);
}

TEST_F(ColourManagement, OneManagerIsInstalled) {
    ColourManager* first = ColourManager::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ColourManager::instance(), first);
    ColourManager second;
    testing::internal::CaptureStderr();
    // The refused manager is a local object, so the shared pointer must still name the first one
    // when this test ends.
    EXPECT_FALSE(ColourManager::install(&second));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\\image\\cms\\src\\ColourManager(87): Program error : ColourManager already set.\n");
    EXPECT_EQ(ColourManager::instance(), first);
}

TEST_F(ColourManagement, WithoutAModuleNoProfileIsAcquired) {
    TempFolder scratch;
    const std::string profile = scratch.write("a.icc", "bytes");
    const std::string dangling = scratch.path + "/gone.icc";
    // The link itself exists but its target does not, which is the one case here that is logged; a
    // plain file without a module gives -1 silently.
    fs::create_symlink(scratch.path + "/nothing-here", dangling);

    ColourManager m;  // status 0, no module
    EXPECT_EQ(m.acquire_profile(profile.c_str()), -1);
    EXPECT_EQ(m.profile_handle_for(profile.c_str()), -1);
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(m.profile_handle_for(dangling.c_str()), -1);
    EXPECT_EQ(texts(), std::vector<std::string>{"Warning: symbolic link to nonexistent colour profile file '" +
                                                dangling + "'"});
    EXPECT_EQ(m.entry_count(), 0);
    // The image's extension is replaced by the module's name, and with no module that name is
    // empty, so only the extension is cut.
    EXPECT_EQ(m.profile_path_for_image("/scenes/bg.tif"), "/scenes/bg");

    // After an error nothing is acquired or reported.
    logged.clear();
    // A failed output profile puts the manager into an error state, in which even the dangling
    // link goes unreported.
    m.set_output_profile("/no/such/profile.icc");
    EXPECT_EQ(m.profile_handle_for(dangling.c_str()), -1);
    EXPECT_TRUE(logged.empty());
}

TEST_F(ColourManagement, AModuleWithoutAnOutputProfileMakesNoTransform) {
    ManagerWithModule m;
    EXPECT_EQ(m.module_name(), ".icc");
    // The module's name serves as the file extension: .tif is cut and .icc is put in its place.
    EXPECT_EQ(m.profile_path_for_image("/scenes/bg.tif"), "/scenes/bg.icc");
    const int h = m.acquire_profile("/profiles/image.icc");
    ASSERT_GE(h, 0);
    // Acquiring the same path again gives the same handle, not a second entry.
    EXPECT_EQ(m.acquire_profile("/profiles/image.icc"), h);
    // The profile is found, but a transform also needs an output profile, so the lock yields null
    // and sets the status. The unlock still follows, to pair with the lock.
    EXPECT_EQ(m.lock_profile(h), nullptr);
    m.unlock_object(h);
    EXPECT_EQ(m.status(), ColourManager::CMS_NO_OUTPUT_PROFILE);
    EXPECT_EQ(error_text(m), "No output color profile set");
    // The missing output profile is told once per process.
    EXPECT_EQ(texts(), (std::vector<std::string>{"No output profile has been set.",
                                                 "No output colour profile has been set."}));
    // The second lock fails in the same way but adds no message, so a failed lock can be repeated
    // without filling the log.
    logged.clear();
    EXPECT_EQ(m.lock_profile(h), nullptr);
    m.unlock_object(h);
    EXPECT_TRUE(logged.empty());
}

namespace {
// Collects what an encoder writes in memory, so a record can be edited as text and read back.
class TextSink : public ByteSink {
public:
    void put(char c) override { bytes += c; }
    int write(const char* buffer, int n) override {
        bytes.append(buffer, static_cast<size_t>(n));
        return n;
    }
    std::string bytes;
};
}  // namespace

TEST(CMSDescriptor, IsRegisteredAndItsFieldIsCopiedButNotStored) {
    ClassDescriptor* d = ClassManager::instance()->inq_descriptor("CMSDescriptor");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->base_name(), "ClassDescriptor");

    // A stored descriptor record, read back as one of a module's descriptors.
    ClassDescriptor plain("ModuleThing", "QORObject", nullptr, 120, nullptr);
    TextSink sink;
    {
        // The inner block ends the encoder's life before sink.bytes is read, so whatever its
        // destructor does is already done.
        TypeEncTextSpaced enc(&sink);
        enc << static_cast<const QORObject*>(&plain);
    }
    std::string text = sink.bytes;
    const std::string tag = "#ClassDescriptor{";
    ASSERT_EQ(text.compare(0, tag.size(), tag), 0) << text;
    // Only the class tag changes; the fields that follow stay as ClassDescriptor wrote them. The
    // CMSDescriptor can read them because its own extra field is not part of the record.
    text.replace(0, tag.size(), "#CMSDescriptor{");
    ByteReader reader(text.data(), static_cast<int>(text.size()));
    TypeDecTextSpaced dec(&reader);
    dec.set_version(152);
    std::unique_ptr<QORObject> read(dec.read_object(CMSDescriptor::descriptor()));
    EXPECT_EQ(dec.error(), 0);
    auto* cms = dynamic_cast<CMSDescriptor*>(read.get());
    ASSERT_NE(cms, nullptr);
    EXPECT_EQ(cms->name(), "ModuleThing");
    EXPECT_EQ(cms->version(), 120);
    // The record holds no module data, so a descriptor just read has 0; the value set next must
    // then survive copy, though it would not survive storing.
    EXPECT_EQ(cms->module_data(), 0);
    cms->set_module_data(7);
    std::unique_ptr<QORObject> copy(cms->copy());
    auto* copied = dynamic_cast<CMSDescriptor*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->module_data(), 7);
    EXPECT_EQ(copied->name(), "ModuleThing");
}

namespace {
// A grey 8-bit pixmap of one value.
std::unique_ptr<QORPixmap> grey8(int value, int w = 4) {
    auto p = std::make_unique<QORPixmap>(w, 1, QORPixmap::GREY8);
    std::memset(p->data(), value, p->data_size());
    return p;
}

// A transform that paints every byte 128; counts its applications.
class MarkingTransform : public CMSTransform {
public:
    // The old contents are overwritten, so a result of 128, or one computed from it, shows that
    // the transform ran whatever the input was.
    bool apply(QORPixmap* pixmap) override {
        std::memset(pixmap->data(), 128, pixmap->data_size());
        ++applied;
        return true;
    }
    // Shared by all instances, because the manager creates the transforms out of the test's sight;
    // a test sets it to 0 before counting.
    static inline int applied = 0;
};

class ManagerWithTransforms : public ManagerWithModule {
public:
    // Replaces the step that gives no transform without an output profile, so operations can be
    // applied without setting one.
    CMSTransform* make_transform(const ObjectProviderID&) override { return new MarkingTransform; }
};
}  // namespace

// For premultiplied pixels the colour is divided by alpha, looked up, then multiplied by alpha
// again. In the last case, colour 16384 under alpha 32768 is one half; squared it is one quarter,
// and a quarter of 32768 is 8192. Alpha itself stays unchanged.
TEST(GammaOperation, TablesRespectPremultipliedAlpha) {
    struct Case {
        uint32_t type;
        double exponent;
        std::vector<int> in, out;
    } cases[] = {
        {QORPixmap::GREY8, 1.0, {0, 1, 128, 255}, {0, 1, 128, 255}},
        {QORPixmap::GREY8, 2.0, {0, 128, 255}, {0, 64, 255}},  // 128/255 squared x 255 = 64.25
        {QORPixmap::RGB8, 0.5, {64, 0, 255}, {128, 0, 255}},
        // Alpha 0 is left; alpha 128 with colour 128 looks up T(255).
        {QORPixmap::GREY_ALPHA8, 2.0, {50, 0, 128, 128, 128, 255}, {50, 0, 128, 128, 64, 255}},
        {QORPixmap::ABGR8, 2.0, {255, 128, 128, 128}, {255, 64, 64, 64}},
        {QORPixmap::GREY16, 2.0, {32768, 65535}, {16384, 65535}},
        {QORPixmap::GREY_ALPHA16, 2.0, {32768, 65535, 16384, 32768}, {16384, 65535, 8192, 32768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " ^" << c.exponent);
        uint32_t spp = 1;
        int bits = 8;
        // The layout gives samples per pixel and depth, from which the width in pixels follows:
        // six samples of GREY_ALPHA8 make three pixels.
        ASSERT_TRUE(QORPixmap::layout_of(c.type, &spp, &bits));
        QORPixmap p(int(c.in.size() / spp), 1, c.type);
        for (size_t i = 0; i < c.in.size(); ++i) {
            if (bits == 16) {
                // 16-bit samples go in and out through memcpy in the machine's byte order, which
                // avoids any alignment demand on the byte buffer.
                const uint16_t v = uint16_t(c.in[i]);
                std::memcpy(p.data() + 2 * i, &v, 2);
            } else {
                p.data()[i] = uint8_t(c.in[i]);
            }
        }
        PixOpGamma op(c.exponent);
        ASSERT_TRUE(op.apply_in_place(&p));
        for (size_t i = 0; i < c.out.size(); ++i) {
            int v = p.data()[i];
            if (bits == 16) {
                uint16_t w;
                std::memcpy(&w, p.data() + 2 * i, 2);
                v = w;
            }
            EXPECT_EQ(v, c.out[i]) << i;
        }
    }
    // A copy carries the exponent; a 4-bit pixmap is left alone.
    std::unique_ptr<PixOp> copy(PixOpGamma(2.0).copy());
    auto g = grey8(128);
    ASSERT_TRUE(copy->apply_in_place(g.get()));
    EXPECT_EQ(g->data()[0], 64);
    QORPixmap four(2, 1, QORPixmap::RGB4);
    std::memset(four.data(), 0x88, four.data_size());
    // The unsupported depth is reported by false, and the bytes must be untouched as well.
    EXPECT_FALSE(PixOpGamma(2.0).apply_in_place(&four));
    EXPECT_EQ(four.data()[0], 0x88);
}

TEST_F(ColourManagement, PixmapGammaFollowsTheStoredGamma) {
    ColourManager m;
    auto p = grey8(128);
    // False here means nothing was done, as the unchanged 128 confirms.
    EXPECT_FALSE(m.apply_gamma(p.get()));  // gamma 1 is not active
    EXPECT_FALSE(m.apply_inverse_gamma(p.get()));
    EXPECT_EQ(p->data()[0], 128);

    m.set_gamma(2.0);
    // apply_gamma raises to the gamma itself and apply_inverse_gamma to its reciprocal, so gamma 2
    // darkens 128 to 64 in one direction and lightens it to 181 in the other.
    ASSERT_TRUE(m.apply_gamma(p.get()));
    EXPECT_EQ(p->data()[0], 64);
    auto q = grey8(128);
    ASSERT_TRUE(m.apply_inverse_gamma(q.get()));
    EXPECT_EQ(q->data()[0], 181);  // (128/255)^0.5 x 255 = 180.7

    // A new gamma drops the operations made for the old one.
    m.set_gamma(0.5);
    auto r = grey8(128);
    ASSERT_TRUE(m.apply_gamma(r.get()));
    EXPECT_EQ(r->data()[0], 181);
    auto s = grey8(128);
    ASSERT_TRUE(m.apply_inverse_gamma(s.get()));
    EXPECT_EQ(s->data()[0], 64);
}

TEST_F(ColourManagement, TheInstalledManagerIsTheDisplayFilter) {
    ColourManager* installed = ColourManager::instance();
    ASSERT_EQ(display_filter(), installed->display_gamma_filter());
    {
        // Created and destroyed in its own block, so that the hook can be read again after its
        // destructor has run.
        ColourManager other;  // never installed: its end leaves the hook alone
    }
    DisplayFilter* filter = display_filter();
    ASSERT_EQ(filter, installed->display_gamma_filter());
    // The shared manager's gamma is saved here and put back at the end, since other tests read the
    // same object.
    const double before = installed->gamma();
    installed->set_gamma(2.0);
    // The filter looks at the manager's current gamma, so the pointer fetched earlier follows each
    // change without being installed again.
    EXPECT_TRUE(filter->is_active());
    auto p = grey8(128);
    EXPECT_TRUE(filter->apply(p.get()));
    EXPECT_EQ(p->data()[0], 64);
    installed->set_gamma(1.0);
    EXPECT_FALSE(filter->is_active());
    EXPECT_FALSE(filter->apply(p.get()));
    // The inactive filter leaves the 64 of the first application; a second one would have given
    // 16.
    EXPECT_EQ(p->data()[0], 64);
    installed->set_gamma(before);
}

TEST_F(ColourManagement, AProfileOperationAppliesItsTransformThenTheInverseGamma) {
    TempFolder scratch;
    const std::string profile = scratch.write("bg.icc", "bytes");
    const std::string image = scratch.path + "/bg.tif";

    // Without a module only the inverse gamma is applied.
    ColourManager plain;
    plain.set_gamma(0.5);  // inverse exponent 2
    ColourProfileOp none(plain, profile.c_str());
    // Without a module no profile can be acquired, so the operation holds -1 and no transform.
    EXPECT_EQ(none.handle(), -1);
    auto p = grey8(128);
    // False does not mean the pixels are unchanged here: no transform was applied, yet the inverse
    // gamma has turned 128 into 64.
    EXPECT_FALSE(none.apply_in_place(p.get()));
    EXPECT_EQ(p->data()[0], 64);

    ManagerWithTransforms m;
    m.set_gamma(0.5);
    // The manager turns the path bg.tif into bg.icc, the file written above, so the operation
    // finds a profile beside the image.
    std::unique_ptr<PixOp> op(m.profile_op_for_image(image.c_str()));
    ASSERT_NE(op, nullptr);
    auto* profiled = dynamic_cast<ColourProfileOp*>(op.get());
    ASSERT_NE(profiled, nullptr);
    ASSERT_GE(profiled->handle(), 0);
    // An equal handle shows that the operation holds the entry for that file. This acquire takes a
    // reference of its own, so it is released at once.
    EXPECT_EQ(m.acquire_profile(profile.c_str()), profiled->handle());
    m.release(profiled->handle());

    // A copy holds its own reference: the entry outlives the original.
    std::unique_ptr<PixOp> copy(op->copy());
    // The original is destroyed before the copy is used; if they shared one reference, the copy
    // would be left with a released handle.
    op.reset();
    MarkingTransform::applied = 0;
    // The value 7 is arbitrary: the transform overwrites it before the gamma is applied. In the
    // opposite order the result would be 128, not 64.
    auto q = grey8(7);
    EXPECT_TRUE(copy->apply_in_place(q.get()));
    EXPECT_EQ(MarkingTransform::applied, 1);
    EXPECT_EQ(q->data()[0], 64);  // 128 from the transform, then squared
    copy.reset();
    // With both operations gone the manager still has at least one entry, so giving up the
    // operations does not empty it.
    EXPECT_EQ(m.entry_count() >= 1, true);

    // After an error no operation is made.
    m.set_output_profile("/no/such/profile.icc");
    // The profile file is still there, so the null comes from the manager's error state and not
    // from a failed search.
    EXPECT_EQ(m.profile_op_for_image(image.c_str()), nullptr);
}
