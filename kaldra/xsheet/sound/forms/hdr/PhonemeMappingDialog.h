// The "Phoneme Mapping" dialog: the drawing name of each of the 18 lip-sync
// groups, beside the group's phonemes, imported from and exported to mapping
// files.
#pragma once
#include <memory>

#include "PanelClient.h"
#include "PhoneToKeyMap.h"

class PanelFormWindow;
class QMdiArea;

class PhonemeMappingDialog : public PanelClient {
public:
    static constexpr int kFirstEdit = 1000;
    static constexpr int kFirstLabel = 1100;
    static constexpr int kOk = 1, kCancel = 2, kImport = 3, kExport = 4;
    static constexpr const char* kLayoutName = "PhonemeMapping";
    static constexpr const char* kTitle = "Phoneme Mapping";
    // The phonemes of group g, as the label beside its edit shows them.
    static const char* group_label(int g);
    static void register_layout();

    // Works on a copy of the map; ok_pressed tells whether OK closed it.
    explicit PhonemeMappingDialog(const PhoneToKeyMap& map, QMdiArea* area = nullptr);
    ~PhonemeMappingDialog() override;

    const PhoneToKeyMap& map() const { return map_; }
    PanelFormWindow* window() const { return window_; }
    bool ok_pressed() const { return ok_; }
    // The 18 edits from the map.
    void refresh();
    void import_mapping();
    void export_mapping();

    void button_pressed(int id) override;
    void text_entered(int id, const QORString& text) override;

private:
    PhoneToKeyMap map_;
    PanelFormWindow* window_ = nullptr;
    bool ok_ = false;
};
