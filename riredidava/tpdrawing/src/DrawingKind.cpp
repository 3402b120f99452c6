/*
 * Finds, opens, creates, copies and deletes painted drawings, which live either in a ".drw"
 * directory or, in the flat layout, as files beside each other. Opening goes through
 * open_drawing_with_flags, which checks that the drawing exists before building a Drawing. Copying
 * writes member by member into a directory and asks the user whether to retry on failure. The
 * table returned at the end gives callers these operations as function pointers, without deletion.
 */
#include "DrawingKind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "AlertHandler.h"
#include "BitmapAlignment.h"
#include "ChangeManager.h"
#include "DrawFillRLERunArray.h"
#include "DrawOneBitRLERunArray.h"
#include "Drawing.h"
#include "DrawingInfo.h"
#include "GrayscaleHandle.h"
#include "GrayscaleLayer.h"
#include "QORLinkedList.h"
#include "QORMessage.h"
#include "RegionLyrContainer.h"
#include "DrawingMemberPath.h"
#include "FileUtils.h"
#include "QORFileReference.h"
#include "Settings.h"

namespace {
// Replaces the extension of the last path component, or adds one. A dot in a folder name does not
// count: "/x/face.gra" with ".drw" gives "/x/face.drw", and "/x.d/face" gives "/x.d/face.drw".
std::string with_extension(const QORString& path, const char* extension) {
    std::string p = path.c_str();
    const std::size_t sep = p.find_last_of("/\\");
    const std::size_t dot = p.find_last_of('.');
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) p.erase(dot);
    return p + extension;
}

}  // namespace

ProvidedDrawing* make_painted_drawing(const QORFileReference& reference, ChangeManager* manager) {
    // open_drawing takes over the reference it is given, so the caller's one is copied.
    return open_drawing(new QORFileReference(reference), manager);
}

bool drawing_exists(const QORString& path) {
    // With this setting every path passes, and open_drawing_with_flags no longer returns null for
    // an absent drawing.
    if (defaults_bool("SkipLoadChecks", false)) return true;
    if (is_directory(QORString(with_extension(path, ".drw").c_str()))) return true;
    return inq_flat_drawing_layout() && file_exists(QORString(with_extension(path, ".gra").c_str()));
}

// Takes ownership of the reference: it is deleted when the drawing does not exist and handed to
// the new Drawing otherwise. Callers must not touch it afterwards.
Drawing* open_drawing_with_flags(QORFileReference* reference, const AlignInfo* align, ChangeManager* manager,
                                 const UCharLookUpTable* tone_table) {
    if (!reference) return nullptr;
    if (!drawing_exists(reference->local_path())) {
        delete reference;
        return nullptr;
    }
    return new Drawing(reference, manager, align, tone_table);
}

Drawing* open_drawing(QORFileReference* reference, ChangeManager* manager) {
    return open_drawing_with_flags(reference, nullptr, manager, nullptr);
}

namespace {
// A drawing member copied without following a link at either end: 0, 2 when
// the source is absent, else an errno value.
int copy_member(const QORString& source, const QORString& destination) {
    // O_NONBLOCK keeps the open from hanging on a FIFO, which the regular file test below then
    // rejects.
    const int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return errno == ENOENT ? 2 : errno;
    // Zeroed, so that a failed fstat leaves a mode that is no directory and yields EINVAL.
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    // A link at the destination is replaced, not written through.
    struct stat dest {};
    if (::lstat(destination.c_str(), &dest) == 0 && S_ISLNK(dest.st_mode)) ::unlink(destination.c_str());
    const int result = save_file_atomically(destination, [in](int out) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) return true;
            // A write may take only part of the buffer: if 40000 of 65536 bytes went out, the next
            // round offers the remaining 25536.
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) return false;
                done += w;
            }
        }
    });
    ::close(in);
    return result;
}

// "/x/draw" gives "/x" and a bare "draw" gives ".", so a name can be appended after a slash in
// either case.
std::string folder_of(const std::string& path) {
    const std::size_t sep = path.find_last_of('/');
    return sep == std::string::npos ? std::string(".") : path.substr(0, sep);
}

QORString error_text(int code) { return QORString(std::strerror(code)); }

bool try_again(const QORMessage& message) {
    return alert_choice3(message, QORMessage("base/Alert"), QORMessage("base/TryAgain"), QORMessage("base/Cancel")) ==
           1;
}

}  // namespace

// Returns 0, or the error code of the step at which the user gave up. The destination always gets
// the directory layout, whatever the layout of the source.
int copy_drawing(const QORString& source, const QORString& destination) {
    const std::string source_stem = drawing_member_path(source, nullptr).c_str();
    const std::string dir = with_extension(destination, ".drw");
    const std::string dest_stem = dir + "/draw";
    for (;;) {
        const int made = is_directory(QORString(dir.c_str())) ? 0 : make_directory_path(QORString(dir.c_str()), 0755);
        if (made == 0) break;
        if (!try_again(QORMessage("drawpal/CantCreateDrawingDir", MessageText(QORString(dir.c_str())),
                                  MessageText(error_text(made)))))
            return made;
    }
    static const char* const kMembers[] = {".lin", ".fil", ".tlc", ".gra", ".lut", ".inf", ".cmm"};
    for (;;) {
        int failed = 0;
        QORString from, to;
        auto step = [&](const std::string& a, const std::string& b) {
            // After the first failure the remaining steps do nothing, so from, to and failed still
            // describe that failure when the alert is shown. A retry starts again with the first
            // member.
            if (failed) return;
            const int r = copy_member(QORString(a.c_str()), QORString(b.c_str()));
            // Members are optional: 2 stands for an absent source and is passed over.
            if (r != 0 && r != 2) {
                failed = r;
                from = QORString(a.c_str());
                to = QORString(b.c_str());
            }
        };
        for (const char* ext : kMembers) step(source_stem + ext, dest_stem + ext);
        // This member does not carry the stem's name, so it is looked up in the folder that holds
        // the stem.
        step(folder_of(source_stem) + "/kvd", dir + "/kvd");
        for (const char* ext : {".mkp", ".ref"}) step(source_stem + ext, dest_stem + ext);
        if (!failed) return 0;
        if (!try_again(QORMessage("drawpal/CopyProblem", MessageText(from), MessageText(to),
                                  MessageText(error_text(failed)))))
            return failed;
    }
}

bool delete_drawing_files(const QORString& path) {
    const std::string dir = with_extension(path, ".drw");
    QORLinkedList names(true);
    list_files_with_base_name(QORString(dir.c_str()), QORString("draw"), names);
    bool ok = true;
    for (QORLinkOb* link = names.head(); link; link = link->next()) {
        const auto* name = dynamic_cast<const QORString*>(link->object());
        if (!name) continue;
        const std::string leaf = name->c_str();
        // The ".nam" file is kept. The size test comes first because the unsigned subtraction
        // would wrap for shorter names.
        if (leaf.size() >= 4 && leaf.compare(leaf.size() - 4, 4, ".nam") == 0) continue;
        const std::string full = dir + "/" + leaf;
        struct stat st {};
        // lstat does not follow links, so links and subdirectories are left alone.
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // A file that has already gone counts as deleted. The rmdir below succeeds only on an
        // empty directory, so one that still holds a ".nam" file stays, and this does not affect
        // the result.
        if (::unlink(full.c_str()) != 0 && errno != ENOENT) ok = false;
    }
    ::rmdir(dir.c_str());
    return ok;
}

ChangeManager& created_drawings_history() {
    // Never deleted, so drawings that outlive main() can still reach their history.
    static ChangeManager* history = new ChangeManager(1);
    return *history;
}

// Builds the drawing from data in memory and makes no existence test, so no file need be there
// yet. The caller owns the result.
Drawing* create_drawing(QORFileReference* reference, const BitmapAlignment& alignment, const GrayscaleLayer& grey,
                        const std::vector<RegionLayer*>& regions) {
    auto* d = new Drawing(reference, &created_drawings_history());
    d->set_own_grayscale(std::make_unique<GrayscaleHandle>(grey, nullptr));
    auto info = std::make_unique<DrawingInfo>(&alignment, 128, 128, 4, 0, 0);
    info->set_size(grey.width(), grey.height());
    d->set_info(std::move(info));
    if (!regions.empty()) {
        auto layers = std::make_unique<RegionLyrContainer>(regions);
        layers->set_dirty(true);
        d->set_fill_layers(std::move(layers));
        // The line layer is derived from the edges of fill layer 0, so the fill layers have to be
        // set first. Without regions the drawing gets neither.
        if (DrawFillRLERunArray* primary = d->fill_layer(0)) d->set_line_layer(primary->region_edge_mask());
    }
    d->set_dirty(true);
    return d;
}

const DrawingKindOps& painted_drawing_kind() {
    // The entries are positional and must follow the member order of DrawingKindOps.
    static const DrawingKindOps ops{&drawing_exists, &open_drawing_with_flags, &open_drawing, &copy_drawing,
                                    &create_drawing};
    return ops;
}
