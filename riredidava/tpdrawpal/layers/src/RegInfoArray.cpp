/*
 * Holds up to 64 registrations for a drawing, each with a matrix, a flag and references to other
 * files. The stream carries just the matrix, the flag and two index numbers per entry; the
 * references themselves come from lists held by the owning file reference. An array read from a
 * stream therefore has no references until bind_owner matches those indices against the owner's
 * lists. check_references works on the bound references, asks for a replacement where a file is
 * missing, and writes the answer to both the entry and the owner.
 */
#include "RegInfoArray.h"

#include "AlertHandler.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "DrawingMemberPath.h"
#include "ElementTraits.h"
#include "FileLocator.h"
#include "FileUtils.h"
#include "ProgramError.h"
#include "QORIStream.h"
#include "QORMessage.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(RegInfoArray, "DirtyableOb", 160)

namespace {
constexpr const char* kSource = "riredidava\\tpdrawpal\\layers\\src\\RegInfoArray";
constexpr int kMatteVersion = 160;

// Entries own their references, so each one is cloned here. Null gives null, which lets the
// setters below clear a reference.
std::unique_ptr<QORFileReference> copy_of(const QORFileReference* ref) {
    return ref ? std::make_unique<QORFileReference>(*ref) : nullptr;
}
}  // namespace

// The reg-to reference is copied, so the caller keeps its own. The matte reference starts out null
// and is filled through set_reg_matte.
RegInfoEntry::RegInfoEntry(int reg_to_index, bool flag, const Matrix33& matrix, const QORFileReference* reg_to,
                           int reg_matte_index)
    : reg_to_index_(reg_to_index),
      flag_(flag),
      matrix_(matrix),
      reg_matte_index_(reg_matte_index),
      reg_to_(copy_of(reg_to)) {}

RegInfoEntry::RegInfoEntry(const RegInfoEntry& other)
    : reg_to_index_(other.reg_to_index_),
      flag_(other.flag_),
      matrix_(other.matrix_),
      reg_matte_index_(other.reg_matte_index_),
      reg_to_(copy_of(other.reg_to_.get())),
      reg_matte_(copy_of(other.reg_matte_.get())) {}

RegInfoEntry::~RegInfoEntry() = default;

void RegInfoEntry::set_reg_to(const QORFileReference* ref) { reg_to_ = copy_of(ref); }

void RegInfoEntry::set_reg_matte(const QORFileReference* ref) { reg_matte_ = copy_of(ref); }

// Two entries match when flag, matrix (within 1e-6) and reg-to path agree. Two absent reg-to
// references also match, but one absent and one present do not. The stored indices and the matte
// reference play no part.
bool RegInfoEntry::operator==(const RegInfoEntry& other) const {
    if (flag_ != other.flag_ || !matrix_.equals_within(other.matrix_, 1e-6)) return false;
    if (!reg_to_ || !other.reg_to_) return !reg_to_ && !other.reg_to_;
    return reg_to_->local_path() == other.reg_to_->local_path();
}

RegInfoArray::RegInfoArray(QORFileReference* owner) : owner_(owner) {}

// Reads what storer writes, in the same order. owner_ stays null and the entries hold no
// references, so bind_owner has to follow before they can be used.
RegInfoArray::RegInfoArray(QORIStream& in) : DirtyableOb(in), owner_(nullptr) {
    int count = 0;
    in >> count;
    if (in.error() != 0) return;
    // The array has room for 64 entries and no more.
    if (count < 0 || count > kCapacity) {
        collection_read_error(in);
        return;
    }
    // Streams below version 160 carry no matte index; for them it stays at -1.
    const bool has_matte = in.version() >= kMatteVersion;
    for (int i = 0; i < count; ++i) {
        int reg_to_index = -1;
        int flag = 0;
        in >> reg_to_index >> flag;
        Matrix33 matrix(in);
        int reg_matte_index = -1;
        if (has_matte) in >> reg_matte_index;
        if (in.error() != 0) break;
        entries_[i] = std::make_unique<RegInfoEntry>(reg_to_index, flag != 0, matrix, nullptr, reg_matte_index);
        // The count moves on just after its slot is filled, so entries_[0] up to entries_[count_ -
        // 1] are non-null, as the loops elsewhere rely on.
        count_ = i + 1;
    }
    // A read that fails partway leaves an empty array, not the entries read so far.
    if (in.error() != 0) {
        for (auto& e : entries_) e.reset();
        count_ = 0;
    }
}

// Entries are cloned with their references, while owner_ is a plain pointer shared with the source
// and not deleted by either array.
RegInfoArray::RegInfoArray(const RegInfoArray& other) : DirtyableOb(other), owner_(other.owner_), count_(other.count_) {
    for (int i = 0; i < count_; ++i) entries_[i] = std::make_unique<RegInfoEntry>(*other.entries_[i]);
}

RegInfoArray::~RegInfoArray() = default;

// Writes indices in place of file references, so the owner's lists must be stored with the same
// numbers for bind_owner to find them again.
void RegInfoArray::storer(QOROStream& out) const {
    out.note_version(kMatteVersion);
    DirtyableOb::storer(out);
    out << count_;
    for (int i = 0; i < count_; ++i) {
        const RegInfoEntry& e = *entries_[i];
        out << e.reg_to_index() << (e.flag() ? 1 : 0);
        e.matrix().storer(out);
        out << e.reg_matte_index();
    }
}

// Gives each entry the references whose number in the owner's list equals the entry's stored
// index. An entry that finds no match keeps what it had, and a null owner just clears the link.
// The array is not marked dirty.
void RegInfoArray::bind_owner(QORFileReference* owner) {
    owner_ = owner;
    if (!owner_) return;
    // Pairs a relation name with the getter and setter it needs, so one loop serves both
    // relations.
    struct Binding {
        const char* relation;
        int (RegInfoEntry::*index)() const;
        void (RegInfoEntry::*set)(const QORFileReference*);
    };
    static const Binding kBindings[] = {
        {"RegTo", &RegInfoEntry::reg_to_index, &RegInfoEntry::set_reg_to},
        {"RegMatte", &RegInfoEntry::reg_matte_index, &RegInfoEntry::set_reg_matte},
    };
    for (const Binding& b : kBindings) {
        std::unique_ptr<QORFileReferenceList> list(owner_->referrers(QORString(b.relation)));
        if (!list) continue;
        for (FileRefDictIter it(list.get()); it.more(); it.next()) {
            for (int i = 0; i < count_; ++i) {
                RegInfoEntry& e = *entries_[i];
                // The setter clones the value, so the entry's reference outlives the list, which
                // is freed at the end of this round.
                if ((e.*b.index)() == it.count()) (e.*b.set)(it.value());
            }
        }
    }
}

// Tells image files from drawing levels by extension: .gra, .drw or no extension means a level,
// anything else an image. An entry without a reference is not an image.
bool RegInfoArray::is_image_reference(int i) const {
    const QORFileReference* ref = entries_[i]->reg_to();
    if (!ref) return false;
    const QORString ext = ref->local_path().extension();
    return !ext.is_empty() && ext != ".gra" && ext != ".drw";
}

// Goes through the entries and has the user replace references whose file can't be found. Entries
// with no path are reported, given an empty reference and passed over.
void RegInfoArray::check_references() {
    for (int i = 0; i < count_; ++i) {
        RegInfoEntry& e = *entries_[i];
        const QORString path = e.reg_to() ? e.reg_to()->local_path() : QORString();
        if (path.is_empty()) {
            QORString side = owner_ ? owner_->local_path() : QORString();
            side.add_path_component(QORString("kvd"));
            alert2(QORMessage("drawpal/MissingReg", side), QORMessage("drawpal/MissingRegTitle"));
            const QORFileReference empty;
            e.set_reg_to(&empty);
            set_dirty(true);
            continue;
        }
        const bool image = is_image_reference(i);
        // An image is tested by its own path, a level by its .gra member file.
        const QORString tested = image ? path : drawing_member_path(path, ".gra");
        if (file_exists(tested)) continue;
        // For a level the user is asked for the folder, and the old leaf name is put back
        // afterwards: level "sheet" in folder "old", answered with "new", becomes "sheet" in
        // "new". For an image the answer is taken whole.
        const QORString folder = image ? path : path.dir_name();
        const QORString leaf = image ? QORString() : path.leaf_name();
        const QORString prompt = QORString("Referenced regging ") + (image ? "image" : "level") + " is missing:";
        QORString chosen = current_file_locator()->locate(folder, prompt, nullptr);
        // With no answer the old reference stays and nothing is marked dirty, so the next check
        // asks again.
        if (chosen.is_empty()) continue;
        if (!leaf.is_empty()) chosen.add_path_component(leaf);
        const QORFileReference replacement(chosen, 0, true);
        e.set_reg_to(&replacement);
        if (owner_) {
            std::unique_ptr<QORFileReferenceList> list(owner_->referrers(QORString("RegTo")));
            if (!list) list = std::make_unique<QORFileReferenceList>();
            // The record goes in under the entry's own index, the number bind_owner looks for when
            // the array is next read.
            list->add(FileReferenceRecord(*owner_, replacement, QORString("RegTo")), e.reg_to_index());
            owner_->set_referrers(QORString("RegTo"), list.get());
        }
        set_dirty(true);
    }
}

bool RegInfoArray::add_entry(const QORFileReference& reg_to, bool flag, const Matrix33& matrix,
                             const QORFileReference* reg_matte, int reg_matte_index) {
    // At 64 entries the call reports the error and returns false before the owner or the array has
    // been touched.
    if (count_ >= kCapacity) {
        program_error_stream(kSource, __LINE__) << "A drawing has at most " << kCapacity << " registrations.\n";
        return false;
    }
    // With an owner, the indices are the numbers it hands out on registering the files. Without
    // one, the reg-to index is -1 and the matte index is the caller's.
    int reg_to_index = -1;
    if (owner_) {
        reg_to_index = owner_->add_referrer(QORString("RegTo"), reg_to);
        if (reg_matte) reg_matte_index = owner_->add_referrer(QORString("RegMatte"), *reg_matte);
    }
    entries_[count_++] = std::make_unique<RegInfoEntry>(reg_to_index, flag, matrix, &reg_to, reg_matte_index);
    set_dirty(true);
    return true;
}

// A null array counts as equal to an empty one. Otherwise entries are compared position by
// position, so order matters.
bool reg_info_equal(const RegInfoArray* a, const RegInfoArray* b) {
    if (!a || !b) return (!a || a->count() == 0) && (!b || b->count() == 0);
    if (a->count() != b->count()) return false;
    for (int i = 0; i < a->count(); ++i) {
        if (a->entry(i) != b->entry(i)) return false;
    }
    return true;
}
