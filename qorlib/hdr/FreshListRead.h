// Watches a list being read for a holder that deletes the elements: each must
// be read afresh (a reference back to an object read before has another owner)
// and of the holder's element class. Other watchers still hear of everything.
#pragma once
#include <functional>
#include <set>

#include "QORLinkedList.h"

class QORIStream;

class FreshListRead : public QORListReadObserver {
public:
    FreshListRead();
    FreshListRead(const FreshListRead&) = delete;
    FreshListRead& operator=(const FreshListRead&) = delete;
    ~FreshListRead() override;
    void element_read(const QORObject* holder, QORObject* ob, bool back_reference) override;
    void list_dropped(const QORLinkedList& list) override;
    void link_dropped(const QORLinkOb& link) override;

    // Stops watching; then takes out of the list every element that is shared,
    // repeated, null or not accepted (deleting those only the list held) and
    // sets the stream's error when there was one. The list is left non-owning.
    void finish(QORIStream& in, QORLinkedList& list, const std::function<bool(const QORObject*)>& accepted);
    // Stops watching; what was heard stays.
    void stop();
    // True when ob was read as a reference back to an object read before.
    bool shared(const QORObject* ob) const { return shared_.count(ob) != 0; }

private:
    QORListReadObserver* previous_;
    bool watching_ = true;
    std::set<const QORObject*> shared_;
};
