// The ten layout sets: per set, the stored window layouts by name, the main
// frame's rectangle (fractions of the screen), its maximised flag, the
// stacking order of the windows (topmost first) and the client size recorded
// when the set was last stored or recalled (not saved).
#pragma once
#include <memory>
#include <vector>

#include "Dictionary.h"
#include "QORWindowLayout.h"
#include "Rectangle.h"

class QORWindowLayouts : public QORObject {
    QOR_DECLARE_CLASS(QORWindowLayouts)
public:
    static constexpr int kSets = 10;
    // Streams before this version hold only the dictionaries.
    static constexpr int kFrameVersion = 157;

    QORWindowLayouts();
    explicit QORWindowLayouts(QORIStream& in);
    ~QORWindowLayouts() override;
    QORWindowLayouts(const QORWindowLayouts&) = delete;
    QORWindowLayouts& operator=(const QORWindowLayouts&) = delete;
    void storer(QOROStream& out) const override;

    // A set number outside 0..9 counts as 0.
    static int set_index(int n) { return n >= 0 && n < kSets ? n : 0; }

    QORStringDictionary& layouts_of(int n) { return *sets_[set_index(n)].layouts; }
    // The stored layout or null.
    QORWindowLayout* find(int n, const QORString& name) const;
    // The stored layout fitted to the screen in place, or null.
    QORWindowLayout* find_fitted(int n, const QORString& name, double screen_width, double screen_height);
    // Takes the layout; one stored under the name before is deleted.
    void replace(int n, const QORString& name, QORWindowLayout* layout);
    // Deletes every layout of the set.
    void clear_set(int n);
    int count_of(int n) const { return sets_[set_index(n)].layouts->count(); }
    // Every (name, layout) of a set, in dictionary order.
    template <class F>
    void for_each(int n, F f) const {
        DictionaryIterator it(*sets_[set_index(n)].layouts);
        while (it.next()) {
            auto* e = static_cast<QORStringAssocEntry*>(it.current());
            f(e->key, static_cast<QORWindowLayout*>(e->value));
        }
    }

    const std::vector<QORString>& order_of(int n) const { return sets_[set_index(n)].order; }
    void set_order(int n, std::vector<QORString> order) { sets_[set_index(n)].order = std::move(order); }
    Vector2 client_size_of(int n) const { return sets_[set_index(n)].client_size; }
    void set_client_size(int n, const Vector2& size) { sets_[set_index(n)].client_size = size; }
    const QORRectangle& frame_rect_of(int n) const { return sets_[set_index(n)].frame_rect; }
    void set_frame_rect(int n, const QORRectangle& r) { sets_[set_index(n)].frame_rect = r; }
    bool maximised_of(int n) const { return sets_[set_index(n)].maximised; }
    void set_maximised(int n, bool on) { sets_[set_index(n)].maximised = on; }

private:
    struct Set {
        QORStringDictionary* layouts = nullptr;
        Vector2 client_size;
        QORRectangle frame_rect;
        bool maximised = true;
        std::vector<QORString> order;
    };
    Set sets_[kSets];
    // Entries a damaged stream gave that were taken out of their dictionary.
    std::vector<std::unique_ptr<QORObject>> dropped_;
};
