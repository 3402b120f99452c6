/*
 * Fills a page of radio groups from the inspected columns whose node is a CNodeAddTone, and writes
 * a clicked choice back to them. A click copies the checked ids into the page's choice members and
 * then calls the matching setter; the matte and its source become undoable node settings, while
 * the enabled state goes through the flag of the inspected columns. A refresh runs the other way,
 * from nodes to members to buttons. Button ids are the indices 0 and 1, and a negative choice
 * leaves its group unchecked.
 */
#include "AddToneColumnUI.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstring>

#include "CNodeAddTone.h"
#include "NodeSettingChange.h"
#include "ControlResizer.h"
#include "PageMinimumSize.h"
#include "PageRadios.h"
#include "SubColumn.h"
#include "SubColumnView.h"

namespace {

// The class name is tested before the cast, so a node that reports another name is refused even if
// it derives from CNodeAddTone. A null column, one that is no column and one without a node give
// null.
CNodeAddTone* tone_of(SubColumn* column) {
    CNode* node = column != nullptr && column->is_column() ? column->column_node() : nullptr;
    return node != nullptr && std::strcmp(node->class_name(), "CNodeAddTone") == 0 ? dynamic_cast<CNodeAddTone*>(node)
                                                                                    : nullptr;
}

// A group of two radios, index 0 and 1, named by their ids.
QButtonGroup* pair(QWidget* page, QLayout* layout, int group_id, const char* title, int first_id, const char* first,
                   int second_id, const char* second) {
    auto* box = new QGroupBox(QString::fromUtf8(title), page);
    box->setObjectName(QString::number(group_id));
    auto* inner = new QVBoxLayout(box);
    auto* buttons = new QButtonGroup(page);
    int index = 0;
    for (auto [id, text] : {std::pair<int, const char*>{first_id, first}, {second_id, second}}) {
        auto* b = new QRadioButton(QString::fromUtf8(text), box);
        b->setObjectName(QString::number(id));
        // The post-increment gives the first button id 0 and the second id 1, which checkedId()
        // later returns; the control ids serve only as object names.
        buttons->addButton(b, index++);
        inner->addWidget(b);
    }
    layout->addWidget(box);
    return buttons;
}

// The common flag over the nodes: -2 for none, -1 when they differ.
template <typename F>
int common(const std::vector<SubColumn*>& columns, F flag) {
    // The value -2 also marks that no node was seen yet, so an empty list returns it unchanged.
    // Flags true, true give 1; true, false return -1 at the second node. The columns must have
    // passed tone_of already, as its result is dereferenced untested.
    int value = -2;
    for (SubColumn* c : columns) {
        const int v = flag(*tone_of(c)) ? 1 : 0;
        if (value == -2) value = v;
        else if (v != value) return -1;
    }
    return value;
}

// Each node whose flag differs takes `value`, one undo step per graph.
void set_each(const std::vector<SubColumn*>& columns, bool (CNodeAddTone::*get)() const,
              void (CNodeAddTone::*set)(bool), bool value) {
    std::vector<std::pair<CNode*, NodeSettingChange*>> made;
    for (SubColumn* c : columns) {
        CNodeAddTone* node = tone_of(c);
        // Skipping nodes already at the value is what lets the undo write !value: each node
        // changed here held the opposite before.
        if ((node->*get)() == value) continue;
        made.emplace_back(node, new NodeSettingChange(c, true, [node, set, value](bool to_new) {
                              (node->*set)(to_new ? value : !value);
                          }));
    }
    commit_node_settings(made, "kalinkpaint/UndoToneSettings");
}

}  // namespace

MFCAddToneNodeInspector::MFCAddToneNodeInspector(AddToneColumnUI& owner) : owner_(owner) {
    setObjectName(QStringLiteral("MFCAddToneNodeInspector"));
    setWindowTitle(QStringLiteral("Add Tone"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    matte_ = pair(this, row, kMatteGroup, "Matte", kNormal, "Normal", kInverse, "Inverse");
    source_ = pair(this, row, kSourceGroup, "Take Matte From", kGray, "Gray", kAlpha, "Alpha");
    layout->addLayout(row);
    enabled_ = pair(this, layout, kEnabledGroup, "Enabled", kEnabled, "Enabled", kDisabled, "Disabled");
    layout->addStretch(1);
    connect(matte_, &QButtonGroup::idClicked, this, [this](int) {
        if (filling_) return;
        update_data(true);
        // A click leaves one button of the exclusive group checked, so the choice is 0 or 1 here;
        // a -1 would count as true.
        owner_.set_invert(matte_choice != 0);
    });
    connect(source_, &QButtonGroup::idClicked, this, [this](int) {
        if (filling_) return;
        update_data(true);
        owner_.set_use_alpha(source_choice != 0);
    });
    connect(enabled_, &QButtonGroup::idClicked, this, [this](int) {
        if (filling_) return;
        update_data(true);
        owner_.set_enabled_choice(enabled_choice);
    });
}

void MFCAddToneNodeInspector::update_data(bool save) {
    if (save) {
        // A group with nothing checked yields -1, so a mixed setting stays mixed while another
        // group is clicked.
        matte_choice = matte_->checkedId();
        source_choice = source_->checkedId();
        enabled_choice = enabled_->checkedId();
        return;
    }
    filling_ = true;
    check_radio(matte_, matte_choice);
    check_radio(source_, source_choice);
    check_radio(enabled_, enabled_choice);
    filling_ = false;
}

AddToneColumnUI::AddToneColumnUI()
    : page_(std::make_unique<MFCAddToneNodeInspector>(*this)), resizer_(page_minimum_size(*page_)) {}

AddToneColumnUI::~AddToneColumnUI() = default;

// Callers may dereference tone_of for each column returned here, which common and set_each rely
// on.
std::vector<SubColumn*> AddToneColumnUI::columns() const {
    std::vector<SubColumn*> out;
    for (SubColumn* c : inspected_columns())
        if (tone_of(c) != nullptr) out.push_back(c);
    return out;
}

void AddToneColumnUI::refresh_page() {
    const std::vector<SubColumn*> tones = columns();
    page_->source_choice = common(tones, [](const CNodeAddTone& n) { return n.use_alpha(); });
    page_->matte_choice = common(tones, [](const CNodeAddTone& n) { return n.invert(); });
    const int flag = inq_inspected_columns_flag();
    // The flag stands for disabled, so 0 selects the Enabled button and 1 the Disabled one; other
    // values check neither.
    page_->enabled_choice = flag == 0 || flag == 1 ? flag : -1;
    page_->update_data(false);
}

void AddToneColumnUI::set_use_alpha(bool alpha) {
    set_each(columns(), &CNodeAddTone::use_alpha, &CNodeAddTone::set_use_alpha, alpha);
}

void AddToneColumnUI::set_invert(bool inverse) {
    set_each(columns(), &CNodeAddTone::invert, &CNodeAddTone::set_invert, inverse);
}

void AddToneColumnUI::set_enabled_choice(int disabled) {
    // A negative choice means no button is checked, and converting it to a flag would disable the
    // columns.
    if (disabled < 0) return;
    set_inspected_columns_flag(disabled != 0);
    refresh_page();
}

AddToneColumnUI* add_tone_column_ui() {
    static auto* one = new AddToneColumnUI;  // kept for the process, as the inspector's pages are
    return one;
}
