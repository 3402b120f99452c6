// A thread-safe pool of tokens, each owning one resource. Tokens are handed out
// last in, first out; acquire can create more on demand or wait for a release.
#pragma once
#include "QORObject.h"
#include "Threads.h"

class QORLinkedList;
class QORResourceArbitrator;

class QORResourceToken : public QORObject {
    QOR_DECLARE_CLASS(QORResourceToken)
public:
    explicit QORResourceToken(QORObject* resource);  // takes ownership
    explicit QORResourceToken(QORIStream& in);
    ~QORResourceToken() override;
    void storer(QOROStream& out) const override;

    QORObject* resource() const { return resource_; }
    // A token marked discard is deleted, not pooled, when released.
    bool discard() const { return discard_; }
    void set_discard(bool on) { discard_ = on; }

private:
    QORObject* resource_ = nullptr;
    bool discard_ = false;
};

// Called to create resources; it normally makes one and calls add_resource.
using ResourceCreateFunction = bool (*)(QORResourceArbitrator* arbitrator, void* user_value);

class QORResourceArbitrator : public QORObject {
    QOR_DECLARE_CLASS(QORResourceArbitrator)
public:
    QORResourceArbitrator(ResourceCreateFunction create, void* user_value);
    explicit QORResourceArbitrator(QORIStream& in);
    ~QORResourceArbitrator() override;
    void storer(QOROStream& out) const override;

    // A free token, the most recently freed first. When none is free: with create,
    // make_tokens is tried once; otherwise (or when that made none) waits for a
    // release or an add_resource.
    QORResourceToken* acquire(bool create_when_empty);
    // Returns the token to the pool (true), or deletes it when it is marked
    // discard (false; make_tokens runs when no token is left at all). The pointer
    // is set to null. A token this pool did not hand out is left alone (false).
    bool release(QORResourceToken*& token);
    // Wraps the resource in a new free token; the arbitrator owns it and the
    // pointer is set to null.
    void add_resource(QORObject*& resource);
    virtual bool make_tokens();

    int free_count();
    int in_use_count();

private:
    ResourceCreateFunction create_ = nullptr;
    void* user_value_ = nullptr;
    QORLinkedList* in_use_ = nullptr;
    QORLinkedList* free_ = nullptr;
    Condition condition_;
    mutable RecursiveMutex mutex_;
};
