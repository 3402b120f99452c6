/*
 * Passes on the cover sheet's chart settings and tells registered watchers when asked to. The
 * settings are fetched from the sheet at each call and not kept here, so a change there shows at
 * once but reaches the watchers only when notify_watchers is called. Without a sheet the chart
 * answers type 0, size 12 and ratio 1.0.
 */
#include "QORFieldChart.h"

#include <algorithm>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "CoverSheet.h"
#include "ProgramError.h"

QOR_DEFINE_CLASS(QORFieldChart, "QORObject", -1)
QOR_DEFINE_ABSTRACT_CLASS(FieldChartWatcher, "QORObject", -1)

FieldChartWatcher::FieldChartWatcher(QORFieldChart* chart) : chart_(chart) {
    if (chart_ != nullptr) chart_->add_watcher(this);
}

FieldChartWatcher::~FieldChartWatcher() {
    if (chart_ != nullptr) chart_->remove_watcher(this);
}

QORFieldChart::~QORFieldChart() {
    if (watchers_.empty()) return;
    program_error_stream("\\kaldra\\coversheet\\lib\\src\\QORFieldChart", 58)
        << "Deleting QORFieldChart with watchers still attached.\n";
    // The watchers outlive the chart; they must not reach back into it.
    for (FieldChartWatcher* w : watchers_) w->chart_ = nullptr;
}

int QORFieldChart::chart_type() const { return cover_sheet_ ? cover_sheet_->chart_units() : 0; }

int QORFieldChart::field_size() const { return cover_sheet_ ? cover_sheet_->field_size() : 12; }

double QORFieldChart::aspect_ratio() const { return cover_sheet_ ? cover_sheet_->field_chart_ratio() : 1.0; }

// A null or already listed watcher is ignored, so one watcher is told once per round.
void QORFieldChart::add_watcher(FieldChartWatcher* w) {
    if (w == nullptr || std::find(watchers_.begin(), watchers_.end(), w) != watchers_.end()) return;
    watchers_.push_back(w);
    w->chart_ = this;
}

void QORFieldChart::remove_watcher(FieldChartWatcher* w) {
    auto it = std::find(watchers_.begin(), watchers_.end(), w);
    if (it == watchers_.end()) return;
    watchers_.erase(it);
    w->chart_ = nullptr;
}

void QORFieldChart::notify_watchers() {
    // The loop runs over a copy because a watcher that leaves or joins changes watchers_ and would
    // invalidate its iterators.
    const std::vector<FieldChartWatcher*> now = watchers_;
    for (FieldChartWatcher* w : now)
        if (std::find(watchers_.begin(), watchers_.end(), w) != watchers_.end()) w->field_chart_changed();
}
