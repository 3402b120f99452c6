/*
 * Shares a pool of resources between threads by wrapping each in a token. Tokens move between two
 * owning lists: acquire takes one from the free list and marks it in use, waiting if there is
 * none, and release puts it back and wakes a waiter. One recursive mutex guards both lists.
 */
#include "ResourceArbitrator.h"

#include "QORClass.h"
#include "QORLinkedList.h"

QOR_DEFINE_CLASS(QORResourceToken, "QORObject", 55)
QOR_DEFINE_CLASS(QORResourceArbitrator, "QORObject", 55)

QORResourceToken::QORResourceToken(QORObject* resource) : resource_(resource) {}

QORResourceToken::QORResourceToken(QORIStream& in) : QORObject(in) {
    resource_ = in.read_object(QORObject::descriptor());
    int flag = 0;
    in >> flag;
    discard_ = flag != 0;
}

// The token owns its resource, so deleting a discarded token destroys the resource as well.
QORResourceToken::~QORResourceToken() { delete resource_; }

void QORResourceToken::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(resource_);
    out << (discard_ ? 1 : 0);
}

namespace {

// Holds the arbitrator's recursive mutex for one scope.
class Hold {
public:
    explicit Hold(RecursiveMutex& m) : m_(m) { m_.lock(); }
    ~Hold() { m_.unlock(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    RecursiveMutex& m_;
};

bool holds(const QORLinkedList& list, const QORObject* ob) { return list.find_link(ob) != nullptr; }

// Moves the tokens of a list read from a stream into one of ours. Anything that is
// not a token, or a token already taken, is dropped without being deleted: other
// objects of the same stream may still refer to it.
void take_tokens(QORObject* read, QORLinkedList& into, const QORLinkedList& other) {
    auto* list = dynamic_cast<QORLinkedList*>(read);
    if (list == nullptr) {
        delete read;
        return;
    }
    ListWalker w(*list);
    while (w.next() != nullptr) {
        auto* token = dynamic_cast<QORResourceToken*>(w.current());
        if (token != nullptr && !holds(into, token) && !holds(other, token)) {
            into.append(token);
        }
    }
    // Otherwise deleting the list would also delete the tokens just handed over.
    list->set_owns(false);
    delete list;
}

}  // namespace

QORResourceArbitrator::QORResourceArbitrator(ResourceCreateFunction create, void* user_value)
    : create_(create),
      user_value_(user_value),
      in_use_(new QORLinkedList(true)),
      free_(new QORLinkedList(true)) {}

QORResourceArbitrator::QORResourceArbitrator(QORIStream& in)
    : QORObject(in), in_use_(new QORLinkedList(true)), free_(new QORLinkedList(true)) {
    // Same order as in storer. A token found in both lists stays in use, because the second call
    // skips it; in two owning lists it would be deleted twice.
    take_tokens(in.read_object(QORLinkedList::descriptor()), *in_use_, *free_);
    take_tokens(in.read_object(QORLinkedList::descriptor()), *free_, *in_use_);
}

QORResourceArbitrator::~QORResourceArbitrator() {
    delete in_use_;
    delete free_;
}

void QORResourceArbitrator::storer(QOROStream& out) const {
    Hold h(mutex_);
    QORObject::storer(out);
    out << static_cast<const QORObject*>(in_use_);
    out << static_cast<const QORObject*>(free_);
}

QORResourceToken* QORResourceArbitrator::acquire(bool create_when_empty) {
    Hold h(mutex_);
    bool first_pass = true;
    // Tested again after every wait, since another thread may take the new token before this one
    // gets the mutex back.
    while (free_->is_empty()) {
        // Creation is tried at most once per call; if it adds no token, the thread waits for one
        // to be released or added.
        if (first_pass && create_when_empty) {
            make_tokens();
            if (!free_->is_empty()) {
                break;
            }
        }
        first_pass = false;
        // Gives up all nested locks of the mutex during the wait and restores their count
        // afterwards; otherwise no other thread could get in to release a token.
        condition_.wait_recursive(mutex_);
    }
    // release appends at the same end, so the token returned last is reused first.
    auto* token = static_cast<QORResourceToken*>(free_->remove_last());
    in_use_->append(token);
    return token;
}

// False has two meanings, told apart by the caller's pointer: set to null, the token was discarded
// and deleted; left as it was, it was not in use here. On success the pointer is cleared too, so
// the caller cannot go on using the token.
bool QORResourceArbitrator::release(QORResourceToken*& token) {
    if (token == nullptr) {
        return false;
    }
    Hold h(mutex_);
    QORLinkOb* link = in_use_->find_link(token);
    if (link == nullptr) {
        return false;
    }
    delete in_use_->unlink(link);
    if (token->discard()) {
        delete token;
        token = nullptr;
        // The pool has just lost its last token, so without new ones threads waiting in acquire
        // might wait forever.
        if (in_use_->is_empty() && free_->is_empty()) {
            make_tokens();
        }
        return false;
    }
    free_->append(token);
    token = nullptr;
    condition_.signal();
    return true;
}

// Takes ownership of the resource and clears the caller's pointer.
void QORResourceArbitrator::add_resource(QORObject*& resource) {
    Hold h(mutex_);
    free_->append(new QORResourceToken(resource));
    resource = nullptr;
    condition_.signal();
}

// The mutex is held during the callback, which can still call add_resource from the same thread
// because the lock is recursive.
bool QORResourceArbitrator::make_tokens() {
    Hold h(mutex_);
    return create_ != nullptr && create_(this, user_value_);
}

int QORResourceArbitrator::free_count() {
    Hold h(mutex_);
    return free_->count();
}

int QORResourceArbitrator::in_use_count() {
    Hold h(mutex_);
    return in_use_->count();
}
