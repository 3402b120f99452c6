// The scene's field chart: a view onto the cover sheet's chart units, field
// size and chart ratio, with the watchers that follow changes of the chart.
#pragma once
#include <vector>

#include "QORObject.h"

class CoverSheet;
class QORFieldChart;

// Told when the field size, chart type, chart ratio or chart units changed.
// Registers itself with its chart on construction and leaves it on destruction.
class FieldChartWatcher : public QORObject {
    QOR_DECLARE_CLASS(FieldChartWatcher)
public:
    explicit FieldChartWatcher(QORFieldChart* chart);
    FieldChartWatcher(const FieldChartWatcher&) = delete;
    FieldChartWatcher& operator=(const FieldChartWatcher&) = delete;
    ~FieldChartWatcher() override;
    virtual void field_chart_changed() {}
    // Null once the chart has gone.
    QORFieldChart* field_chart() const { return chart_; }

private:
    friend class QORFieldChart;
    QORFieldChart* chart_ = nullptr;
};

class QORFieldChart : public QORObject {
    QOR_DECLARE_CLASS(QORFieldChart)
public:
    explicit QORFieldChart(const CoverSheet* sheet = nullptr) : cover_sheet_(sheet) {}
    QORFieldChart(const QORFieldChart&) = delete;
    QORFieldChart& operator=(const QORFieldChart&) = delete;
    explicit QORFieldChart(QORIStream& in) : QORObject(in) {}
    ~QORFieldChart() override;

    void set_cover_sheet(const CoverSheet* sheet) { cover_sheet_ = sheet; }
    const CoverSheet* cover_sheet() const { return cover_sheet_; }
    // The cover sheet's chart units (0 standard, 1 "5000 Center", 2 millimetres).
    int chart_type() const;
    int field_size() const;
    double aspect_ratio() const;

    void add_watcher(FieldChartWatcher* w);
    void remove_watcher(FieldChartWatcher* w);
    void notify_watchers();
    int watcher_count() const { return static_cast<int>(watchers_.size()); }

private:
    const CoverSheet* cover_sheet_ = nullptr;
    std::vector<FieldChartWatcher*> watchers_;
};
