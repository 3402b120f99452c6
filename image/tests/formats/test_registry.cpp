// The reader and writer registry: the error table and reports of the common
// base, the descriptors and their stream forms, and the lookups by extension.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "ClassManager.h"
#include "ProgressMonitor.h"
#include "QORClass.h"
#include "QORPixmap.h"
#include "QORPixmapReader.h"
#include "QORPixmapRegistry.h"
#include "QORPixmapWriter.h"
#include "StreamRoundTrip.h"

namespace {

// Adds nothing to the base, so the tests using it see the base's own reporting and cancelling.
class PlainRW : public QORPixmapRWBase {};

// A reader of any file: a 2 x 1 grey image 10, 20.
class FakeImageReader : public QORPixmapReader {
public:
    // Keeps the name so that a test can check what the factory was given.
    explicit FakeImageReader(const QORString& file) : file_name(file) {}
    void read(QORPixmap* pixmap, bool header_only) override {
        pixmap->reset(2, 1, 1, 8, 0);
        // The size is already set here, so a header-only read, or one whose allocation fails,
        // leaves a described pixmap without samples.
        if (header_only || !pixmap->allocate_data()) return;
        pixmap->data()[0] = 10;
        pixmap->data()[1] = 20;
    }
    QORString file_name;
};

// Matches the factory type the descriptors store. The caller owns the returned reader.
QORPixmapReader* new_fake_reader(const QORString& file) { return new FakeImageReader(file); }

class FakeImageWriter : public QORPixmapWriter {
public:
    // The index is stored to show which format the factory was asked for.
    explicit FakeImageWriter(int index) : format_index(index) {}
    void write(const QORString&, QORPixmap*) override {}
    int format_index;
};

// The second argument is part of the factory signature and is ignored here.
QORPixmapWriter* new_fake_writer(int index, int32_t) { return new FakeImageWriter(index); }

// Registered like any format, before the lookups are first built.
[[maybe_unused]] const bool g_fake_registered = [] {
    // Runs during static initialisation, before main starts the tests; the bool exists only to
    // give the lambda a place to run. Both spellings of the extension are listed because the
    // lookup does not fold case.
    PixmapFormatRegistrar r;
    r.add_reader("RegistryTestFakeReader", {"kfake", "KFAKE"}, &new_fake_reader);
    r.register_all();
    return true;
}();

class RecordingMonitor : public ProgressMonitor {
public:
    // Returns the flag a test sets, which makes the object polled report itself cancelled.
    bool poll(int) override { return cancel; }
    // Copies the text into a std::string, so the record does not depend on the lifetime of the
    // argument.
    void show_text(const QORString& text) override { shown.emplace_back(text.c_str()); }
    bool cancel = false;
    std::vector<std::string> shown;
};

TEST(PixmapRWBase, ErrorTextTable) {
    // The codes run from 0 to 10. The neighbours on both sides, -1 and 11, must give an empty text
    // and not read outside the table.
    const std::pair<int, const char*> table[] = {
        {0, "No error"},        {1, "Access denied"},    {2, "IO Error"},
        {3, "Failed to read"},  {4, "File not found"},   {5, "Unsupported type"},
        {6, "Failed to write"}, {7, "No space"},         {8, "Read only file system"},
        {9, "Failed to open stream"}, {10, "Failed to create NXBitmapImageRep"},
        {11, ""},               {-1, ""},
    };
    for (const auto& [code, text] : table) EXPECT_STREQ(QORPixmapRWBase::error_text(code).c_str(), text) << code;
}

TEST(PixmapRWBase, ReportsGoToStandardErrorWithCodeAndDetail) {
    // The printed line is the message, a colon, the text of the code, the detail in brackets if
    // there is one, then a full stop and a newline. A null detail leaves out the brackets as well.
    struct Case {
        const char* message;
        int code;
        const char* detail;
        const char* printed;
    } cases[] = {
        {"a.tga", 5, nullptr, "a.tga: Unsupported type.\n"},
        {"a.tga", 5, "x", "a.tga: Unsupported type (x).\n"},
        {"pic.tif", 3, "mandatory tag missing", "pic.tif: Failed to read (mandatory tag missing).\n"},
        // Names are data: a "%s" in one is printed as it is.
        {"%s%n.tif", 6, "%d", "%s%n.tif: Failed to write (%d).\n"},
    };
    for (const Case& c : cases) {
        // A new object for each case, so the stored code can only come from this report.
        PlainRW rw;
        testing::internal::CaptureStderr();
        rw.report_error(c.message, c.code, c.detail);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed);
        EXPECT_EQ(rw.error_code(), c.code);
    }
}

TEST(PixmapRWBase, SystemErrorsAreClassified) {
    // EINVAL and EISDIR have no code of their own and fall back to 3, the general read failure.
    const std::pair<int, int> table[] = {
        {ENOENT, 4}, {EIO, 2}, {EACCES, 1}, {ENOSPC, 7}, {EROFS, 8}, {EINVAL, 3}, {EISDIR, 3},
    };
    for (const auto& [number, code] : table) {
        PlainRW rw;
        testing::internal::CaptureStderr();
        // Set last before the call, because constructing the object or starting the capture may
        // itself change errno.
        errno = number;
        rw.report_system_error("name");
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rw.error_code(), code) << number;
        std::string expected = "name: " + std::string(QORPixmapRWBase::error_text(code).c_str());
        // Only the fallback code adds the system's message, since its own text does not tell the
        // cause. The other codes already name it.
        if (code == 3) expected += std::string(" (") + std::strerror(number) + ")";
        EXPECT_EQ(printed, expected + ".\n");
    }
}

TEST(PixmapRWBase, ProgressObjectTakesTextsAndCancels) {
    // Declared before the object that points to it, so it is destroyed after that object.
    RecordingMonitor monitor;
    PlainRW rw;
    // Without a progress object there is nobody to ask, and the answer is false.
    EXPECT_FALSE(rw.is_cancelled());
    rw.set_progress(&monitor);
    testing::internal::CaptureStderr();
    rw.report_error("f.gif", 3);
    rw.report_text("only a warning");
    // With a progress object set, the texts go there instead of to standard error. They arrive
    // without the newline that the printed form has.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(monitor.shown, (std::vector<std::string>{"f.gif: Failed to read.", "only a warning"}));
    EXPECT_FALSE(rw.is_cancelled());
    monitor.cancel = true;
    // The flag is changed after the object was attached, so is_cancelled has to ask the monitor
    // anew and may not keep an earlier answer.
    EXPECT_TRUE(rw.is_cancelled());
}

TEST(PixmapReaderDescriptor, ExtensionsAndFactory) {
    // The base class name is not passed in; the descriptor supplies QORPixmapReader by itself.
    QORPixmapReaderDescriptor d("SomeReader", {"abc", "ABC"}, &new_fake_reader);
    EXPECT_STREQ(d.base_name().c_str(), "QORPixmapReader");
    EXPECT_EQ(d.read_fn(), nullptr);
    EXPECT_GE(d.version(), 55);
    EXPECT_TRUE(d.accepts_extension("abc"));
    EXPECT_TRUE(d.accepts_extension("ABC"));
    EXPECT_FALSE(d.accepts_extension("Abc"));
    std::unique_ptr<QORPixmapReader> r(d.make_reader("x.abc"));
    // The cast proves that the given factory made the object, and the name check below that the
    // file name was passed through.
    auto* fake = dynamic_cast<FakeImageReader*>(r.get());
    ASSERT_NE(fake, nullptr);
    EXPECT_STREQ(fake->file_name.c_str(), "x.abc");
}

TEST(PixmapReaderDescriptor, NoFactoryIsAProgramErrorAndNoReader) {
    QORPixmapReaderDescriptor d("LostReader", {"lst"}, nullptr);
    testing::internal::CaptureStderr();
    QORPixmapReader* r = d.make_reader("a.lst");
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, nullptr);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The text between the brackets is left unchecked, and the next check picks up at the closing
    // one.
    EXPECT_EQ(printed.rfind("image/imageformats/lib/src/QORPixmapReaderDescriptor(", 0), 0u) << printed;
    EXPECT_NE(printed.find("): Can not make new pixmap reader (null function): LostReader.\n"), std::string::npos);
}

TEST(PixmapReaderDescriptor, TakeFunctionsCopiesTheFactory) {
    QORPixmapReaderDescriptor live("R", {"r"}, &new_fake_reader);
    // Stands for a descriptor that has its lists but no factory, the state in which the stream
    // test below gets its descriptors back.
    QORPixmapReaderDescriptor stored("R", {"r"}, nullptr);
    stored.take_functions(&live);
    EXPECT_EQ(stored.factory(), &new_fake_reader);
}

TEST(PixmapWriterDescriptor, FormatsByIndexAndFactory) {
    static const PWFormat a("First"), b("Second");
    // The list ends with a null pointer, which is how the descriptor finds a count of 2. The
    // formats are static because the descriptor hands back these same objects, as the address
    // comparison below shows.
    static const PWFormat* const formats[] = {&a, &b, nullptr};
    QORPixmapWriterDescriptor d("SomeWriter", nullptr, formats, &new_fake_writer);
    EXPECT_STREQ(d.base_name().c_str(), "QORPixmapWriter");
    ASSERT_EQ(d.format_count(), 2);
    EXPECT_EQ(d.format(1), &b);
    // Index 2 is the terminator's position and one past the last format. It and negative indexes
    // give null.
    EXPECT_EQ(d.format(2), nullptr);
    EXPECT_EQ(d.format(-1), nullptr);
    EXPECT_EQ(d.format_index("Second"), 1);
    EXPECT_EQ(d.format_index("Third"), -1);
    for (int index : {0, 1}) {
        std::unique_ptr<QORPixmapWriter> w(d.make_writer(index));
        auto* fake = dynamic_cast<FakeImageWriter*>(w.get());
        ASSERT_NE(fake, nullptr);
        EXPECT_EQ(fake->format_index, index);
    }
    // The index is checked before the factory is called: the fake factory would make a writer for
    // any number, so null here can only come from the descriptor.
    EXPECT_EQ(d.make_writer(2), nullptr);
    EXPECT_EQ(d.make_writer(-1), nullptr);
    QORPixmapWriterDescriptor no_factory("W", nullptr, formats, nullptr);
    EXPECT_EQ(no_factory.make_writer(0), nullptr);
}

TEST(PixmapDescriptors, StreamFormsKeepListsAndDropFactories) {
    static const PWFormat a("LZW compressed TIFF"), b("TGA");
    static const PWFormat* const formats[] = {&a, &b, nullptr};
    // Both stream forms have to carry the same content, so each check runs on the binary and on
    // the text form.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        QORPixmapReaderDescriptor reader("StreamedReader", {"tga", "TGA"}, &new_fake_reader);
        auto r = roundtrip::round_trip<QORPixmapReaderDescriptor>(binary, &reader);
        ASSERT_EQ(r.error, 0);
        ASSERT_TRUE(r.object);
        EXPECT_STREQ(r.object->name().c_str(), "StreamedReader");
        ASSERT_EQ(r.object->extension_count(), 2);
        EXPECT_STREQ(r.object->extension(0).c_str(), "tga");
        EXPECT_STREQ(r.object->extension(1).c_str(), "TGA");
        // A function address means nothing in another process, so the factory comes back null and
        // has to be supplied again, as take_functions does for readers.
        EXPECT_EQ(r.object->factory(), nullptr);

        QORPixmapWriterDescriptor writer("StreamedWriter", nullptr, formats, &new_fake_writer);
        auto w = roundtrip::round_trip<QORPixmapWriterDescriptor>(binary, &writer);
        ASSERT_EQ(w.error, 0);
        ASSERT_TRUE(w.object);
        ASSERT_EQ(w.object->format_count(), 2);
        EXPECT_STREQ(w.object->format(0)->name().c_str(), "LZW compressed TIFF");
        EXPECT_STREQ(w.object->format(1)->name().c_str(), "TGA");
        // The format list survives, but without a factory even a valid index yields no writer.
        EXPECT_EQ(w.object->make_writer(0), nullptr);
        const PWFormat* f = w.object->format(1);
        // These formats were made from a name alone; they come back with zero settings and the
        // flag set.
        EXPECT_EQ(f->setting1(), 0);
        EXPECT_EQ(f->setting2(), 0);
        EXPECT_EQ(f->setting3(), 0.0);
        EXPECT_EQ(f->setting4(), 0);
        EXPECT_TRUE(f->flag());
    }
}

TEST(PixmapDescriptors, DamagedCountIsAnErrorNotAnAllocation) {
    // One count is negative, the other is 1073741824. Neither may be used to size a list before it
    // has been checked.
    for (int count : {-1, 1 << 30}) {
        SCOPED_TRACE(count);
        const std::string bytes = roundtrip::write(
            false,
            [&](QOROStream& out) {
                // Writes the fields of a reader descriptor by hand: its name, the base name, a
                // number and the extension count. No extension strings follow, so the count
                // promises data that is not there.
                store_string(out, QORString("R"));
                store_string(out, QORString("QORPixmapReader"));
                out << 55 << count;
            },
            104);
        roundtrip::Reading reading(bytes);
        QORPixmapReaderDescriptor d(reading.in);
        EXPECT_NE(reading.in.error(), 0);
        // The error must also leave the object usable, with an empty list and not a partly filled
        // one.
        EXPECT_EQ(d.extension_count(), 0);
    }
}

// ---- lookups ----

// The formats of this system in their registration order.
const std::vector<std::pair<const char*, std::vector<const char*>>>& system_readers() {
    // The order of the entries and of the extensions within them is part of the expectation, so a
    // change in the registration order must be made here too.
    static const std::vector<std::pair<const char*, std::vector<const char*>>> list = {
        {"TiffReader", {"tiff", "tif", "TIFF", "TIF"}},
        {"JPegReader", {"jpg", "jpeg", "JPG", "JPEG"}},
        {"TargaReader", {"tga", "TGA"}},
        {"GifReader", {"gif", "GIF"}},
        {"TtifReader", {"Tt", "tt"}},
        {"MtifReader", {"Mt", "mt"}},
        {"BmpReader", {"bmp", "BMP"}},
    };
    return list;
}

bool is_registered_reader(const char* class_name) {
    // The lookup is not limited to readers, so the cast sorts out writer descriptors. A null
    // result passes through the cast as null.
    return dynamic_cast<QORPixmapReaderDescriptor*>(pixmap_format_class_descriptor(class_name)) != nullptr;
}

TEST(PixmapRegistry, ReadersAndExtensionsInRegistrationOrder) {
    // The system's formats registered so far, in the fixed order, each with its
    // extensions in order; other readers (tests, plug-ins) may sit among them.
    std::vector<std::string> expected;
    for (const auto& [name, extensions] : system_readers()) {
        // Leaving out absent formats keeps the relative order of the others, so the comparison
        // still holds in a program that links only some of them.
        if (!is_registered_reader(name)) continue;
        for (const char* e : extensions) expected.push_back(std::string(name) + ":" + e);
    }
    std::vector<std::string> listed;
    std::vector<std::string> all_extensions;
    for (QORPixmapReaderDescriptor* d : reader_descriptors()) {
        for (int i = 0; i < d->extension_count(); ++i) {
            // Collects the extensions of each descriptor, while the list below takes only those of
            // known formats. The fake reader's "kfake" therefore appears here but not there.
            all_extensions.emplace_back(d->extension(i).c_str());
            for (const auto& known : system_readers()) {
                if (d->name() == known.first) listed.push_back(std::string(known.first) + ":" + d->extension(i).c_str());
            }
        }
    }
    EXPECT_EQ(listed, expected);
    std::vector<std::string> readable(readable_extensions().begin(), readable_extensions().end());
    // The flat list must repeat the descriptors' extensions in the same order, with other readers'
    // entries included.
    EXPECT_EQ(readable, all_extensions);
    // Built once and kept.
    EXPECT_EQ(&readable_extensions(), &readable_extensions());
}

TEST(PixmapRegistry, BuiltFormatsAreRegistered) {
    // Unlike the order test, this one does not tolerate an absent format: each reader named here
    // has to be linked in and registered.
    for (const char* reader :
         {"TiffReader", "JPegReader", "TargaReader", "GifReader", "TtifReader", "MtifReader", "BmpReader"}) {
        EXPECT_TRUE(is_registered_reader(reader)) << reader;
    }
    // The position of a name is the index handed to make_writer, so the order matters as much as
    // the text.
    const std::pair<const char*, std::vector<const char*>> writers[] = {
        {"TiffWriter",
         {"Uncompressed TIFF", "LZW compressed TIFF", "JPEG compressed TIFF (HQ)", "JPEG compressed TIFF (LQ)",
          "Tiled uncompressed TIFF", "Tiled LZW compressed TIFF", "Tiled JPEG compressed TIFF (HQ)",
          "Tiled JPEG compressed TIFF (LQ)"}},
        {"TargaWriter", {"TGA"}},
        {"TtifWriter",
         {"Tiled uncompressed TIFF", "Tiled LZW compressed TIFF", "Tiled JPEG compressed TIFF (HQ)",
          "Tiled JPEG compressed TIFF (LQ)"}},
        {"MtifWriter",
         {"Tiled uncompressed TIFF", "Tiled LZW compressed TIFF", "Tiled JPEG compressed TIFF (HQ)",
          "Tiled JPEG compressed TIFF (LQ)"}},
    };
    for (const auto& [name, formats] : writers) {
        SCOPED_TRACE(name);
        QORPixmapWriterDescriptor* d = find_pixmap_writer_descriptor(name);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->base_name().c_str(), "QORPixmapWriter");
        // These writer descriptors need a stream read function, while the QORPixmapWriter base has
        // none, as the last check in this file shows.
        EXPECT_NE(d->read_fn(), nullptr);
        ASSERT_EQ(d->format_count(), static_cast<int>(formats.size()));
        for (size_t i = 0; i < formats.size(); ++i) EXPECT_STREQ(d->format(static_cast<int>(i))->name().c_str(), formats[i]);
    }
    // The name exists but belongs to a reader, so the writer lookup must give null just as it does
    // for an unknown name.
    EXPECT_EQ(find_pixmap_writer_descriptor("TiffReader"), nullptr);
    EXPECT_EQ(find_pixmap_writer_descriptor("NoSuchWriter"), nullptr);
}

TEST(PixmapRegistry, FindReaderByExactExtension) {
    // The extension is what follows the last dot of the last path part, with both slash kinds as
    // separators. "dir.kfake/frame" therefore has none, nor has "kfake" without a dot, and "pic."
    // has an empty one. "image.ttif" fails because the whole extension is compared, and only "tt"
    // is registered.
    struct Case {
        const char* file;
        const char* reader;  // class name, or null for none
    } cases[] = {
        {"pic.kfake", "RegistryTestFakeReader"},
        {"dir/pic.KFAKE", "RegistryTestFakeReader"},
        {"pic.Kfake", nullptr},
        {"kfake", nullptr},
        {"frame", nullptr},
        {"dir.kfake/frame", nullptr},
        {"dir.kfake\\frame", nullptr},
        {"pic.", nullptr},
        {"", nullptr},
        {"a.TIF", "TiffReader"},
        {"a.tif", "TiffReader"},
        {"a.Tif", nullptr},
        {"a.jpeg", "JPegReader"},
        {"a.tga", "TargaReader"},
        {"a.GIF", "GifReader"},
        {"a.bmp", "BmpReader"},
        {"0_3_7.tt", "TtifReader"},
        {"0_3_7.mt", "MtifReader"},
        {"image.ttif", nullptr},
        {"image.mtif", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Cases that expect no reader are still checked, since they do not depend on which formats
        // are linked.
        if (c.reader != nullptr && !is_registered_reader(c.reader)) continue;  // format not linked
        std::unique_ptr<QORPixmapReader> r(find_pixmap_reader(c.file));
        if (c.reader == nullptr) {
            EXPECT_EQ(r, nullptr);
            continue;
        }
        ASSERT_NE(r, nullptr);
        const QORPixmapReaderDescriptor* d = nullptr;
        // Looks the descriptor up by class name, a way that does not use the extension, to have
        // something independent to compare with.
        for (QORPixmapReaderDescriptor* each : reader_descriptors()) {
            if (each->name() == c.reader) d = each;
        }
        ASSERT_NE(d, nullptr);
        // The reader came from that descriptor's factory: the same class.
        std::unique_ptr<QORPixmapReader> direct(const_cast<QORPixmapReaderDescriptor*>(d)->make_reader(c.file));
        ASSERT_NE(direct, nullptr);
        // Through a reference to a polymorphic object typeid gives the dynamic type, so this
        // compares the real reader classes and not the common base.
        const QORPixmapReader& made = *r;
        const QORPixmapReader& direct_made = *direct;
        EXPECT_EQ(typeid(made), typeid(direct_made));
    }
}

TEST(PixmapRegistry, PixmapFromFileReadsAtOnce) {
    // The constructor picks the reader by extension. The fake reader never opens the file, so no
    // "shot.kfake" has to exist on disk.
    std::unique_ptr<QORPixmap> p(new QORPixmap(QORString("shot.kfake")));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->is_loaded());
    ASSERT_NE(p->data(), nullptr);
    EXPECT_EQ(p->width(), 2);
    EXPECT_EQ(p->data()[1], 20);

    // With no reader for the extension the constructor still yields a valid object: one pixel in
    // size and not loaded.
    std::unique_ptr<QORPixmap> none(new QORPixmap(QORString("shot.unknown")));
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->is_loaded());
    EXPECT_EQ(none->width(), 1);
    EXPECT_EQ(none->height(), 1);
}

TEST(PixmapRegistry, BaseClassesAreRegistered) {
    // Each entry names a class and its direct base. The descriptor classes are themselves
    // registered, with ClassDescriptor as their base.
    const std::pair<const char*, const char*> table[] = {
        {"QORPixmapRWBase", "QORObject"},
        {"QORPixmapReader", "QORPixmapRWBase"},
        {"QORPixmapWriter", "QORPixmapRWBase"},
        {"QORPixmapReaderDescriptor", "ClassDescriptor"},
        {"QORPixmapWriterDescriptor", "ClassDescriptor"},
        {"PWFormat", "QORObject"},
    };
    for (const auto& [name, base] : table) {
        ClassDescriptor* d = ClassManager::instance()->inq_descriptor(name);
        ASSERT_NE(d, nullptr) << name;
        EXPECT_STREQ(d->base_name().c_str(), base);
        EXPECT_GE(d->version(), 55);
    }
    // The base writer cannot be created from a stream, so it has no read function.
    EXPECT_EQ(ClassManager::instance()->inq_descriptor("QORPixmapWriter")->read_fn(), nullptr);
}

}  // namespace
