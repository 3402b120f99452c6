/*
 * Keeps one key name for each phoneme group and reads and writes the set as an object file. The
 * names come from caret-terminated text or from a stream; empty text gives "1" for every group.
 */
#include "PhoneToKeyMap.h"

#include <memory>
#include <string>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "SoundObjectFiles.h"

QOR_DEFINE_CLASS(PhoneToKeyMap, "DirtyableOb", PhoneToKeyMap::kVersion)

PhoneToKeyMap::PhoneToKeyMap(const QORString& mapping_text) {
    if (mapping_text.is_empty()) {
        for (QORString& n : names_) n = "1";
        return;
    }
    for (QORString& n : names_) n = "";
    const char* p = mapping_text.c_str();
    for (int g = 0; g < phonemes::kGroups; ++g) {
        const char* caret = p;
        while (*caret != '\0' && *caret != '^') ++caret;
        // A name counts only if a caret ends it: "a^b" sets the first group to "a" and leaves the
        // others blank.
        if (*caret == '\0') break;
        names_[g] = QORString(p, static_cast<int>(caret - p));
        p = caret + 1;
    }
}

PhoneToKeyMap::PhoneToKeyMap(QORIStream& in) : DirtyableOb(in) {
    if (in.error() != 0) return;
    // Streams up to version 155 hold the keys as integers, which become decimal text.
    const bool numbers = in.version() <= 155;
    for (int g = 0; g < phonemes::kGroups && in.error() == 0; ++g) {
        if (numbers) {
            int v = 0;
            in >> v;
            if (in.error() == 0) names_[g] = QORString(std::to_string(v).c_str());
        } else {
            names_[g] = QORString(in);
        }
    }
}

void PhoneToKeyMap::storer(QOROStream& out) const {
    out.note_version(kVersion);
    DirtyableOb::storer(out);
    for (const QORString& n : names_) out.store(n);
}

QORString PhoneToKeyMap::key_name(int group) const {
    return group >= 0 && group < phonemes::kGroups ? names_[group] : QORString("");
}

void PhoneToKeyMap::set_key_name(int group, const QORString& name) {
    // A group out of range is ignored without a report.
    if (group >= 0 && group < phonemes::kGroups) names_[group] = name;
}

PhoneToKeyMap* PhoneToKeyMap::read(const QORString& path) {
    std::unique_ptr<QORObject> ob(read_object_file(path, PhoneToKeyMap::descriptor()));
    auto* map = dynamic_cast<PhoneToKeyMap*>(ob.get());
    // The caller owns the result; an object of another class is freed here and null returned.
    if (map != nullptr) ob.release();
    return map;
}

bool PhoneToKeyMap::write(const QORString& path) const { return write_object_file(path, *this); }
