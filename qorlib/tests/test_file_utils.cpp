/*
 * Runs the file and folder helpers against real files in a scratch folder and checks return codes,
 * bytes, permissions and leftovers. A typical fixture test sets up files with write(), calls a
 * helper, then looks at the result through read(), entries() and mode_of(), which use the standard
 * library and stat rather than the helpers under test. The save tests also depend on a replaced
 * fsync that counts calls per thread: they note the counter, save, and compare the difference.
 * Umask, current directory and effective user belong to the whole process, so expectations are
 * worked out from them or they are put back afterwards.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "DirIterator.h"
#include "FileSink.h"
#include "FileUtils.h"
#include "QORLinkedList.h"
#include "support/TempFolder.h"
#include "support/Unprivileged.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// Every fsync of this program passes here and is counted on its thread, so a
// test can tell which saves were flushed to disk.
namespace {
// Nothing resets this counter. Tests take its value before a step and subtract, so earlier flushes
// on the same thread do not matter.
thread_local int fsyncs_here = 0;
}  // namespace

// C linkage gives this definition the plain symbol name, so calls to fsync bind here instead of to
// the C library's function.
extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    // RTLD_NEXT searches the objects loaded after this one. An ordinary lookup could find this
    // very function and recurse without end. The static makes the lookup happen once, even with
    // several threads.
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    // Counted before the real call, so a flush that fails is counted as well.
    ++fsyncs_here;
    return real != nullptr ? real(fd) : 0;
}

namespace {

// A fresh folder under the temporary folder, removed with everything in it.
class FileUtilsTest : public testing::Test {
protected:
    // With an empty root, path("f") would be "/f" and the tests would work at the top of the file
    // system. A fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_FALSE(root.empty()); }
    void TearDown() override {
        // Some tests take write access away; give it back so the folder can go.
        std::error_code ec;
        // Adds the owner's bits without touching the others. The error_code form keeps a failure
        // from throwing out of the teardown. Only root itself is handled, so a test that locks a
        // subfolder must unlock it.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // Joins text only, so a name may hold several levels, such as "a/b/c", or doubled separators.
    std::string path(const std::string& name) const { return root + "/" + name; }
    // The temporary stream truncates the file and closes it at the end of the statement, so the
    // bytes are in place when this returns. Parent folders must exist, and a failed write is not
    // reported here.
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    // A missing file reads as "", just like an empty one. A test that expects emptiness has to
    // check existence separately.
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Lists the top level only, hidden names included, so a temporary file left behind by a save
    // or copy shows up in the comparison.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(root)) names.insert(e.path().filename().string());
        return names;
    }
    // Masks off the file type and keeps the permission bits with setuid, setgid and sticky. It
    // follows symbolic links and gives 0 when stat fails.
    static mode_t mode_of(const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
    // Must stay declared before root: members are initialised in declaration order, and root
    // copies its path from this one.
    TempFolder folder;
    const std::string root = folder.path;
};

// Every item in the list must be a QORString, because the cast is unchecked. Names are sorted
// since a folder yields its entries in no fixed order; duplicates stay, so a name listed twice
// fails the comparison.
std::vector<std::string> names_in(QORLinkedList& list) {
    std::vector<std::string> names;
    ListWalker w(list);
    while (w.next() != nullptr) names.emplace_back(static_cast<QORString*>(w.current())->c_str());
    std::sort(names.begin(), names.end());
    return names;
}

// The umask can be read only by setting it, so it is changed for a moment and put back. It belongs
// to the whole process: call this while no other thread is creating files.
mode_t process_umask() {
    mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

// ---------------------------------------------------------------- folders

TEST(FileUtilsFolders, ProgramAndDataFoldersAreBesideTheRunningProgram) {
    // The kernel's link names the running binary whatever the current directory or argv[0] is.
    // Cutting at the last slash turns "/x/bin/prog" into "/x/bin".
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    const std::string folder = exe.substr(0, exe.find_last_of('/'));
    EXPECT_EQ(program_folder(), folder.c_str());
    EXPECT_STREQ(program_folder_text(), folder.c_str());
    EXPECT_EQ(std::string(data_directory()), folder + "/data");
    EXPECT_TRUE(is_directory(data_directory())) << "the build copies data/ beside the program";
    EXPECT_EQ(platform_name(), "LINUX");
}

TEST(FileUtilsFolders, TempDirectoryFollowsTmpdir) {
    const char* env = std::getenv("TMPDIR");
    std::string expected = "/tmp";
    // Only an absolute TMPDIR counts; unset, empty or relative leaves "/tmp". Trailing slashes are
    // dropped, so "/var/tmp//" is expected as "/var/tmp", while a lone "/" stays.
    if (env != nullptr && env[0] == '/') {
        expected = env;
        while (expected.size() > 1 && expected.back() == '/') expected.pop_back();
    }
    EXPECT_EQ(std::string(temp_directory()), expected);
    EXPECT_TRUE(is_directory(temp_directory()));
}

// ---------------------------------------------------------------- tests

TEST_F(FileUtilsTest, ExistenceDirectoryAndSymlinkTests) {
    write("f", "x");
    fs::create_directory(path("d"));
    fs::create_symlink(path("f"), path("link"));
    // The target is never created. Existence follows the link and is false, while the symlink test
    // looks at the link itself and is true.
    fs::create_symlink(path("missing"), path("dangling"));
    struct Row {
        std::string p;
        bool exists, dir, link;
    } rows[] = {
        {path("f"), true, false, false},        {path("d"), true, true, false},
        {path("link"), true, false, true},      {path("dangling"), false, false, true},
        {path("missing"), false, false, false}, {"", false, false, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(file_exists(r.p.c_str()), r.exists) << r.p;
        EXPECT_EQ(is_directory(r.p.c_str()), r.dir) << r.p;
        EXPECT_EQ(inq_file_is_symlink(r.p.c_str()), r.link) << r.p;
    }
    // The expected path is canonical too, because the temporary folder may itself lie behind a
    // link. A path that cannot be resolved gives a null string.
    EXPECT_EQ(qor_replace_symlinks(path("link").c_str()), fs::canonical(path("f")).c_str());
    EXPECT_TRUE(qor_replace_symlinks(path("dangling").c_str()).is_null());
    EXPECT_TRUE(qor_replace_symlinks("").is_null());
}

TEST_F(FileUtilsTest, AccessPathIgnoresTheExecuteBit) {
    write("plain", "x");
    ::chmod(path("plain").c_str(), 0644);
    write("readonly", "x");
    ::chmod(path("readonly").c_str(), 0444);
    // The plain file has no execute bit, so modes 1, 3 and 7 succeed only if the lowest bit is
    // left out of the permission check. On the read-only file below, 4 passes while 3 and 7 fail,
    // since both ask for writing.
    EXPECT_EQ(access_path(path("plain").c_str(), 0), 0);
    EXPECT_EQ(access_path(path("plain").c_str(), 1), 0) << "mode 1 tests existence only";
    EXPECT_EQ(access_path(path("plain").c_str(), 3), 0);
    EXPECT_EQ(access_path(path("plain").c_str(), 7), 0);
    EXPECT_EQ(access_path(path("missing").c_str(), 0), -1);
    EXPECT_EQ(access_path(path("readonly").c_str(), 4), 0);
    if (::geteuid() != 0) {  // root may write anything
        EXPECT_EQ(access_path(path("readonly").c_str(), 3), -1);
        EXPECT_EQ(access_path(path("readonly").c_str(), 7), -1);
    }
}

// The backslashes are escaped: the third row starts with two of them and the last with one, which
// is not enough. A drive needs a letter followed by a separator of either kind, so "C:" and "1:\x"
// are relative.
TEST(FileUtilsPaths, IsAbsolutePath) {
    struct Row {
        const char* p;
        bool absolute;
    } rows[] = {
        {"/usr/share", true}, {"/", true},         {"\\\\srv\\share\\x", true}, {"C:\\scenes", true},
        {"d:/x", true},       {"relative/a", false}, {"./a", false},          {"C:", false},
        {"1:\\x", false},     {"", false},          {"\\single", false},
    };
    for (const auto& r : rows) EXPECT_EQ(is_absolute_path(r.p), r.absolute) << r.p;
    EXPECT_FALSE(is_absolute_path(QORString()));
}

// ---------------------------------------------------------------- directories

TEST_F(FileUtilsTest, MakeDirectoryGivesTheOwnerATraversableFolder) {
    // A mode without execute bits (owner read and write) must still give a folder
    // that can be entered, or nothing could be made inside it.
    ASSERT_EQ(make_directory(path("a").c_str(), 0600), 0);
    // Compares the owner's bits alone: 0600 was asked for and 0700 must come out. The nested
    // folder that follows proves it can be entered.
    EXPECT_EQ(mode_of(path("a")) & 0700, 0700u);
    EXPECT_EQ(make_directory(path("a/b").c_str(), 0600), 0);
    EXPECT_TRUE(is_directory(path("a/b").c_str()));

    ASSERT_EQ(make_directory(path("wide").c_str(), 0777), 0);
    // A request of 0777 is first cut to 0755 and then reduced by the umask: 022 leaves 0755, 077
    // leaves 0700.
    EXPECT_EQ(mode_of(path("wide")), 0755u & ~process_umask());
    EXPECT_EQ(mode_of(path("wide")) & 0022, 0u) << "never group- or world-writable";
}

TEST_F(FileUtilsTest, MakeDirectoryOfAnExistingFolderGives17AndLeavesItAlone) {
    ASSERT_EQ(make_directory(path("x").c_str(), 0777), 0);
    ::chmod(path("x").c_str(), 0711);
    // The 0711 set just before differs from the 0755 that this request gives under a usual umask,
    // so a second call that reapplied permissions would be noticed.
    EXPECT_EQ(make_directory(path("x").c_str(), 0777), 17);
    EXPECT_EQ(mode_of(path("x")), 0711u);
    // Only the last level is made; a missing parent is an error here, unlike in
    // make_directory_path.
    EXPECT_EQ(make_directory(path("no/such").c_str(), 0777), ENOENT);
}

TEST_F(FileUtilsTest, MakeDirectoryPathCreatesEveryLevel) {
    const std::string abc = path("a/b/c");
    ASSERT_EQ(make_directory_path(abc.c_str(), 0600), 0);
    // Every level needs the owner's execute bit, not just the innermost, or the next one could not
    // be made inside it.
    for (const char* p : {"a", "a/b", "a/b/c"}) {
        EXPECT_TRUE(is_directory(path(p).c_str())) << p;
        EXPECT_EQ(mode_of(path(p)) & 0700, 0700u) << p;
    }
    write("a/b/c/file", "inside");  // the innermost folder can be used
    EXPECT_EQ(read("a/b/c/file"), "inside");

    // Folders that exist already count as success here, whereas make_directory reports them.
    EXPECT_EQ(make_directory_path(abc.c_str(), 0755), 0) << "all exist already";
    // The path passed is "a//b2/c2/" under root: "a" exists, the other two levels are new.
    EXPECT_EQ(make_directory_path((path("a//b2/") + "c2/").c_str(), 0755), 0) << "doubled and trailing separators";
    EXPECT_TRUE(is_directory(path("a/b2/c2").c_str()));
    EXPECT_EQ(make_directory_path("", 0755), 2);

    write("plainfile", "x");
    // A plain file gives the same error whether it is the last part of the path or stands in the
    // middle.
    EXPECT_EQ(make_directory_path(path("plainfile").c_str(), 0755), ENOTDIR) << "a file is not a folder";
    EXPECT_EQ(make_directory_path(path("plainfile/sub").c_str(), 0755), ENOTDIR);
}

TEST_F(FileUtilsTest, ChangeDirectory) {
    // The current directory is shared by the whole process, so it is saved here and restored at
    // the end; later tests would otherwise start inside a removed folder.
    const fs::path before = fs::current_path();
    EXPECT_TRUE(change_directory(root.c_str()));
    EXPECT_EQ(fs::current_path(), fs::canonical(root));
    EXPECT_FALSE(change_directory(path("missing").c_str()));
    fs::current_path(before);
}

// ---------------------------------------------------------------- iteration and listings

TEST_F(FileUtilsTest, DirIteratorYieldsEachEntryOnceWithoutDots) {
    {
        DirIterator empty(root.c_str());
        // Asked twice on purpose: an iterator that has run out must go on answering false.
        EXPECT_FALSE(empty.next());
        EXPECT_FALSE(empty.next());
    }
    write("one", "1");
    write("two", "2");
    // A multiset keeps repeats, so an entry yielded twice makes the comparison fail; a set would
    // hide it.
    std::multiset<std::string> seen;
    DirIterator it(root.c_str());
    while (it.next()) {
        seen.insert(it.name().c_str());
        EXPECT_EQ(it.full_path(), path(it.name().c_str()).c_str());
    }
    EXPECT_EQ(seen, (std::multiset<std::string>{"one", "two"}));
    EXPECT_FALSE(it.next());

    fs::create_directory(path("sub"));
    int n = 0;
    for (DirIterator again(root.c_str()); again.next();) ++n;
    EXPECT_EQ(n, 3) << "subfolders are entries too";

    // A missing folder, a plain file and an empty path all act like an empty folder. The loop
    // simply ends, so next() alone does not tell a caller which case it met.
    DirIterator missing(path("missing").c_str());
    EXPECT_FALSE(missing.next());
    DirIterator of_file(path("one").c_str());
    EXPECT_FALSE(of_file.next());
    DirIterator of_nothing("");
    EXPECT_FALSE(of_nothing.next());
}

TEST_F(FileUtilsTest, ListFilesWithBaseNameComparesTheNameAsText) {
    // The names sit close to the base "scene": the bare name and "scene.a" match, "scenes.a" and
    // "xscene.a" do not. The files with "*" and "?" in their names show that these characters
    // match only themselves.
    for (const char* f : {"scene.a", "scene.b", "scenes.a", "scene", "xscene.a", "sc*.a", "sc?ne.a"}) write(f, "");
    struct Row {
        const char* base;
        std::vector<std::string> expected;
    } rows[] = {
        {"scene", {"scene", "scene.a", "scene.b"}},
        {"sc*", {"sc*.a"}},  // no wildcard expansion of the base name
        {"sc?ne", {"sc?ne.a"}},
        {"nothing", {}},
    };
    for (const auto& r : rows) {
        QORLinkedList list(true);
        EXPECT_EQ(list_files_with_base_name(root.c_str(), r.base, list), !r.expected.empty()) << r.base;
        EXPECT_EQ(names_in(list), r.expected) << r.base;
    }
    // The result tells whether this search found something, not whether the list holds anything.
    // Matches are added after what the list already had. The extension search below answers
    // differently.
    QORLinkedList holding(true);
    holding.append(new QORString("earlier"));
    EXPECT_FALSE(list_files_with_base_name(root.c_str(), "nothing", holding)) << "a search finding nothing is false";
    EXPECT_TRUE(list_directory(root.c_str(), holding, "scenes"));
    EXPECT_EQ(names_in(holding), (std::vector<std::string>{"earlier", "scenes.a"}));
    QORLinkedList none(true);
    EXPECT_FALSE(list_files_with_base_name(path("missing").c_str(), "scene", none));
}

TEST_F(FileUtilsTest, ListFilesWithExtensionMatchesExactly) {
    // Case and the whole ending matter: "b.TIF", "c.tiff" and "d.tif.bak" stay out. The folder
    // "f.tif" is listed, as the entry's type plays no part.
    for (const char* f : {"a.tif", "b.TIF", "c.tiff", "d.tif.bak", "e.tif"}) write(f, "");
    fs::create_directory(path("f.tif"));
    QORLinkedList list(true);
    EXPECT_TRUE(list_files_with_extension(root.c_str(), ".tif", list));
    EXPECT_EQ(names_in(list), (std::vector<std::string>{"a.tif", "e.tif", "f.tif"}));

    QORLinkedList holding(true);
    holding.append(new QORString("earlier"));
    // No .png file exists; the answer is true because the list is not empty afterwards. Callers
    // that reuse a list cannot take true as a match.
    EXPECT_TRUE(list_files_with_extension(root.c_str(), ".png", holding)) << "what the list held counts";
    EXPECT_EQ(holding.count(), 1);
    QORLinkedList empty(true);
    EXPECT_FALSE(list_files_with_extension(path("missing").c_str(), ".tif", empty));
}

// ---------------------------------------------------------------- copy, rename, remove

TEST_F(FileUtilsTest, CopyFileCopiesBytesAndPermissions) {
    std::string big(200000, '\0');
    // The first term repeats every 256 bytes and the second grows by one every 512, so
    // neighbouring blocks differ: byte 0 is 0, byte 512 is 1. A block copied twice or out of order
    // shows. Zero bytes occur too, which would cut short a copy that treats the data as text.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + (i >> 9));
    write("src", big);
    ::chmod(path("src").c_str(), 0640);
    ASSERT_EQ(copy_file(path("src").c_str(), path("dst").c_str()), 0);
    EXPECT_EQ(read("dst"), big);
    EXPECT_EQ(mode_of(path("dst")), 0640u);

    // Three bytes replace 200000, so any tail left from the old file would show in the comparison.
    write("small", "new");
    EXPECT_EQ(copy_file(path("small").c_str(), path("dst").c_str()), 0) << "replaces an existing file";
    EXPECT_EQ(read("dst"), "new");
    // Emptying the target before reading the source would lose the contents here.
    EXPECT_EQ(copy_file(path("small").c_str(), path("small").c_str()), 0) << "onto itself";
    EXPECT_EQ(read("small"), "new");

    write("empty", "");
    EXPECT_EQ(copy_file(path("empty").c_str(), path("empty2").c_str()), 0);
    // Needed because read() also gives "" for a file that was never made.
    EXPECT_TRUE(file_exists(path("empty2").c_str()));
    EXPECT_EQ(read("empty2"), "");
}

TEST_F(FileUtilsTest, CopyFileFailuresAreReportedAndTouchNothing) {
    write("src", "data");
    write("dst", "old");
    fs::create_directory(path("dir"));
    // Opening a FIFO for reading normally waits for a writer, and none ever comes, so a copy that
    // simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    EXPECT_EQ(copy_file(path("absent").c_str(), path("dst").c_str()), 2);
    EXPECT_EQ(copy_file(path("dir").c_str(), path("dst").c_str()), EISDIR);
    EXPECT_EQ(copy_file(path("fifo").c_str(), path("dst").c_str()), EINVAL) << "must not block on a FIFO";
    EXPECT_EQ(copy_file(path("src").c_str(), path("nofolder/dst").c_str()), ENOENT);
    // Only failure is required here, not a particular error number; the checks below make sure
    // that the folder and both files are unchanged.
    EXPECT_NE(copy_file(path("src").c_str(), path("dir").c_str()), 0) << "a folder is not replaced";
    EXPECT_TRUE(is_directory(path("dir").c_str()));
    EXPECT_EQ(read("dst"), "old");
    EXPECT_EQ(read("src"), "data");
    EXPECT_EQ(entries(), (std::set<std::string>{"src", "dst", "dir", "fifo"})) << "no temporary file left";
}

TEST_F(FileUtilsTest, FileRenameMovesAndReports) {
    write("a", "A");
    write("b", "B");
    EXPECT_EQ(file_rename(path("a").c_str(), path("c").c_str()), 0);
    EXPECT_FALSE(file_exists(path("a").c_str()));
    EXPECT_EQ(read("c"), "A");
    EXPECT_EQ(file_rename(path("c").c_str(), path("b").c_str()), 0) << "replaces the target";
    EXPECT_EQ(read("b"), "A");
    EXPECT_EQ(file_rename(path("absent").c_str(), path("x").c_str()), 2);
    EXPECT_EQ(file_rename(path("b").c_str(), path("nofolder/b").c_str()), ENOENT);
    EXPECT_EQ(read("b"), "A");
}

TEST_F(FileUtilsTest, FileRenameAcrossFileSystemsCopiesThenRemoves) {
    // A rename cannot cross file systems, so the helper has to copy and then remove the source.
    // Differing device numbers prove that /dev/shm really is another file system; otherwise the
    // test would pass without reaching that path.
    struct stat here {}, shm {};
    if (::stat(root.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev ||
        ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second writable file system";
    }
    // mkdtemp overwrites the X characters in place, so the string must be writable. The folder
    // lies outside the fixture's root and is therefore removed at the end of the test.
    std::string other = "/dev/shm/kaldra-rename-XXXXXX";
    ASSERT_NE(::mkdtemp(other.data()), nullptr);
    write("moved", "payload");
    const std::string target = other + "/moved";
    EXPECT_EQ(file_rename(path("moved").c_str(), target.c_str()), 0);
    EXPECT_FALSE(file_exists(path("moved").c_str()));
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "payload");
    fs::remove_all(other);
}

TEST_F(FileUtilsTest, RemoveFileAndRemoveDirectory) {
    write("f", "x");
    fs::create_directory(path("empty"));
    fs::create_directory(path("full"));
    write("full/keep", "k");
    EXPECT_EQ(remove_file(path("f").c_str()), 0);
    EXPECT_FALSE(file_exists(path("f").c_str()));
    EXPECT_EQ(remove_file(path("f").c_str()), ENOENT);
    EXPECT_NE(remove_file(path("empty").c_str()), 0) << "remove_file does not remove folders";
    EXPECT_TRUE(is_directory(path("empty").c_str()));
    EXPECT_EQ(remove_directory(path("empty").c_str()), 0);
    EXPECT_FALSE(file_exists(path("empty").c_str()));
    EXPECT_EQ(remove_directory(path("full").c_str()), ENOTEMPTY);
    EXPECT_EQ(read("full/keep"), "k");
    EXPECT_EQ(remove_directory(path("absent").c_str()), ENOENT);
    file_utilities_noop(path("full/keep").c_str());
    EXPECT_EQ(read("full/keep"), "k");
}

TEST_F(FileUtilsTest, SyncDirectoryFlushesAFolderAndReportsTheRest) {
    fs::create_directory(path("d"));
    write("f", "x");
    EXPECT_EQ(sync_directory(path("d").c_str()), 0);
    EXPECT_EQ(sync_directory(path("f").c_str()), ENOTDIR);
    EXPECT_EQ(sync_directory(path("absent").c_str()), ENOENT);
}

// ---------------------------------------------------------------- atomic save

TEST_F(FileUtilsTest, AtomicSaveWritesANewFileAndReplacesAnOldOne) {
    const std::string p = path("doc");
    ASSERT_EQ(save_file_atomically(p.c_str(), "first", 5), 0);
    EXPECT_EQ(read("doc"), "first");
    // A new file gets the permissions of an ordinary create: 0666 less the umask, so 0644 with
    // 022.
    EXPECT_EQ(mode_of(p), 0666u & ~process_umask());

    ::chmod(p.c_str(), 0604);
    ASSERT_EQ(save_file_atomically(p.c_str(), "second version", 14), 0);
    EXPECT_EQ(read("doc"), "second version");
    EXPECT_EQ(mode_of(p), 0604u) << "the old file's permissions are kept";
    // A null pointer is accepted together with length 0 and leaves an empty file.
    EXPECT_EQ(save_file_atomically(p.c_str(), nullptr, 0), 0);
    EXPECT_EQ(read("doc"), "");
    EXPECT_EQ(entries(), std::set<std::string>{"doc"});
}

TEST_F(FileUtilsTest, AtomicSaveThroughASymbolicLinkKeepsTheLink) {
    fs::create_directory(path("real"));
    write("real/doc", "old");
    fs::create_symlink(path("real/doc"), path("link"));
    // Renaming over the link itself would turn it into a plain file and leave "old" in real/doc.
    // The save has to resolve the link and replace its target.
    ASSERT_EQ(save_file_atomically(path("link").c_str(), "new", 3), 0);
    EXPECT_TRUE(inq_file_is_symlink(path("link").c_str()));
    EXPECT_EQ(read("real/doc"), "new");
    EXPECT_EQ(entries(), (std::set<std::string>{"real", "link"}));
}

TEST_F(FileUtilsTest, FailedAtomicSaveLeavesTheOldFileIntact) {
    const std::string p = path("doc");
    write("doc", "precious contents");
    // The writer fails half way, after some bytes reached its file.
    int r = save_file_atomically(p.c_str(), [](int fd) {
        EXPECT_EQ(::write(fd, "partial", 7), 7);
        return false;
    });
    EXPECT_NE(r, 0);
    EXPECT_EQ(read("doc"), "precious contents");
    EXPECT_EQ(entries(), std::set<std::string>{"doc"}) << "the new file is removed";

    // The writer's own error number is reported.
    r = save_file_atomically(p.c_str(), [](int) {
        errno = ENOSPC;
        return false;
    });
    EXPECT_EQ(r, ENOSPC);
    EXPECT_EQ(read("doc"), "precious contents");

    // The rename cannot replace a folder: the folder and its contents stay.
    fs::create_directory(path("folder"));
    write("folder/inner", "i");
    EXPECT_NE(save_file_atomically(path("folder").c_str(), "x", 1), 0);
    EXPECT_EQ(read("folder/inner"), "i");

    EXPECT_EQ(save_file_atomically(path("nofolder/doc").c_str(), "x", 1), ENOENT);
    EXPECT_EQ(save_file_atomically("", "x", 1), ENOENT);
    // An empty function is refused with an error number before anything is called; calling it
    // would throw.
    EXPECT_EQ(save_file_atomically(p.c_str(), std::function<bool(int)>()), EINVAL);
    EXPECT_EQ(read("doc"), "precious contents");
    EXPECT_EQ(entries(), (std::set<std::string>{"doc", "folder"}));
}

// A save written across many calls: the path keeps its old contents until the commit.
TEST_F(FileUtilsTest, AtomicSaveInStepsReplacesOnlyOnCommit) {
    const std::string p = path("doc");
    write("doc", "old");
    PendingSave save;
    ASSERT_EQ(begin_atomic_save(p.c_str(), save), 0);
    ASSERT_EQ(::write(save.fd, "new", 3), 3);
    // The new bytes are in a separate file until the commit, so a reader of the path still sees
    // the old contents.
    EXPECT_EQ(read("doc"), "old");
    ASSERT_EQ(commit_atomic_save(save), 0);
    EXPECT_EQ(read("doc"), "new");
    EXPECT_EQ(save.fd, -1);

    // The same object can start another save once the commit has reset its descriptor to -1.
    ASSERT_EQ(begin_atomic_save(p.c_str(), save), 0);
    ASSERT_EQ(::write(save.fd, "abandoned", 9), 9);
    abort_atomic_save(save);
    EXPECT_EQ(read("doc"), "new");
    EXPECT_EQ(entries(), std::set<std::string>{"doc"});
    // After an abort nothing is pending, so a commit is refused and the path keeps its contents.
    EXPECT_EQ(commit_atomic_save(save), EINVAL);
    EXPECT_EQ(begin_atomic_save(path("nofolder/doc").c_str(), save), ENOENT);
}

// Saves flush the new file and its folder unless an UnflushedSaves scope is
// alive on their thread; either way they replace the old file whole.
TEST_F(FileUtilsTest, SavesAreFlushedOutsideAnUnflushedScopeOnly) {
    // Three ways to save are put behind one signature, so each goes through the same scope checks.
    // Each returns true only when its save reported success.
    struct Save {
        const char* name;
        std::function<bool(const std::string& path, const std::string& bytes)> save;
    } saves[] = {
        {"atomic save",
         [](const std::string& p, const std::string& b) {
             return save_file_atomically(p.c_str(), b.data(), b.size()) == 0;
         }},
        {"atomic save in steps",
         [](const std::string& p, const std::string& b) {
             PendingSave save;
             return begin_atomic_save(p.c_str(), save) == 0 &&
                    ::write(save.fd, b.data(), b.size()) == ssize_t(b.size()) && commit_atomic_save(save) == 0;
         }},
        {"file sink",
         [](const std::string& p, const std::string& b) {
             FileSink sink(p.c_str());
             sink.write(b.data(), int(b.size()));
             sink.close();
             return sink.error() == 0;
         }},
    };
    for (const Save& s : saves) {
        SCOPED_TRACE(s.name);
        const std::string p = path("doc");
        write("doc", "old");
        // Saves once, checks the contents and leftovers, and returns how many fsync calls this
        // thread made meanwhile.
        auto flushes = [&](const std::string& bytes) {
            const int before = fsyncs_here;
            EXPECT_TRUE(s.save(p, bytes));
            EXPECT_EQ(read("doc"), bytes);
            EXPECT_EQ(entries(), std::set<std::string>{"doc"}) << "no new file left beside it";
            return fsyncs_here - before;
        };
        // The file's flush puts its bytes on disk; the folder's flush does the same for the
        // directory entry that the rename changed.
        EXPECT_EQ(flushes("flushed"), 2) << "the file and its folder";
        {
            UnflushedSaves outer;
            EXPECT_EQ(flushes("in a scope"), 0);
            {
                UnflushedSaves inner;
                EXPECT_EQ(flushes("in two scopes"), 0);
            }
            // Leaving the inner scope must not switch flushing back on while the outer one lives.
            // A simple flag cleared by the inner scope would give 2 here.
            EXPECT_EQ(flushes("in the outer scope again"), 0);
            // Another thread's saves are its own.
            int other = -1;
            // Inside the lambda fsyncs_here is the new thread's own counter. Joining before other
            // is read avoids a race, and its start value of -1 cannot pass for a count.
            std::thread([&] {
                const int before = fsyncs_here;
                EXPECT_TRUE(s.save(path("other"), "x"));
                other = fsyncs_here - before;
            }).join();
            EXPECT_EQ(other, 2);
            // The next round allows only "doc" in the folder, so this extra file has to go.
            fs::remove(path("other"));
        }
        EXPECT_EQ(flushes("after the scopes"), 2);
    }
}

TEST_F(FileUtilsTest, SyncFileFlushesAFileAndReportsTheRest) {
    write("f", "x");
    const int before = fsyncs_here;
    EXPECT_EQ(sync_file(path("f").c_str()), 0);
    // Exactly one flush: the file alone, without its folder, unlike a save.
    EXPECT_EQ(fsyncs_here - before, 1);
    EXPECT_EQ(sync_file(path("absent").c_str()), ENOENT);
}

TEST_F(FileUtilsTest, AtomicSaveIntoAFolderWithoutWriteAccessFails) {
    fs::create_directory(path("locked"));
    write("locked/doc", "old");
    ::chmod(root.c_str(), 0755);
    // The other user must be able to pass through every folder above the file; otherwise the save
    // would fail for that reason and prove nothing about the locked folder.
    if (!unprivileged_can_reach(root)) GTEST_SKIP() << "the temporary folder is closed to other users";
    ::chmod(path("locked").c_str(), 0555);
    // Root ignores permission bits, so the save runs without privileges. It needs to create its
    // new file beside the old one, which a 0555 folder refuses. Write access is then given back so
    // that the folder can be emptied.
    EXPECT_TRUE(as_unprivileged([&] { return save_file_atomically(path("locked/doc").c_str(), "new", 3) == EACCES; }));
    ::chmod(path("locked").c_str(), 0700);
    EXPECT_EQ(read("locked/doc"), "old");
}

}  // namespace
