// The names of a level's drawings as the naming dialogs read them.
#pragma once
#include "DrawingList.h"
#include "NameList.h"

class DrawingListNameSource : public NameList {
public:
    // The list is not owned.
    explicit DrawingListNameSource(const DrawingList* list) : list_(list) {}
    ~DrawingListNameSource() override;
    QORString name_at(int i) const override;
    int count() const override;

private:
    const DrawingList* list_;
};
