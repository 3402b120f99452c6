/*
 * Reads one object of a given class from a file, or writes one to it, checking the stream for
 * errors before and after the transfer. Reading gives null on failure; otherwise the caller owns
 * the object.
 */
#include "SoundObjectFiles.h"

#include <memory>

#include "ClassDescriptor.h"
#include "FileSink.h"
#include "FileUtils.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "QORIStream.h"
#include "QOROStream.h"

QORObject* read_object_file(const QORString& path, ClassDescriptor* descriptor) {
    if (path.is_empty() || access_path(path, 4) != 0 || !is_directory(path.dir_name()) || is_directory(path))
        return nullptr;
    HeaderIStream in(path.c_str());
    if (in.error() != 0) return nullptr;
    std::unique_ptr<QORObject> ob(in.read_object(descriptor));
    if (in.error() != 0 || in.last_read_was_back_reference()) {
        // A back reference is not ours to delete, so the pointer lets go of it.
        if (in.last_read_was_back_reference()) ob.release();
        return nullptr;
    }
    return ob.release();
}

bool write_object_file(const QORString& path, const QORObject& object) {
    // Never world-writable, whatever the umask allows.
    QOROFileStream out(new FileSink(path.c_str(), 0644), true);
    if (out.error() == 0) out << &object;
    out.close();
    return !out.check_error();
}
