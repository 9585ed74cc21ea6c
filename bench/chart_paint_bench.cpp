// What one paint of a graph window's line chart costs: 100 points, a new one added before every paint
// (the oldest dropped), rendered offscreen into an image of a graph window's chart size:
//   LineChartCachedBackground  our chart on a fixed range: the labels stay, so the grid, labels and axes
//                              come from the cached background and only the points are drawn;
//   LineChartRangeChanges      our chart with a range that changes on every paint, so every label is new
//                              and drawn again (the worst case: automatic range on a moving signal);
//   QtChartsLineSeries         a QChartView with a QLineSeries of the same points, markers shown, value
//                              axes with their grid and labels on a fixed range, rendered the same way.
// Sizes: 600 × 220 (a tile on a wide screen) and 240 × 220 (a narrow one).
#include <benchmark/benchmark.h>

#include <QChart>
#include <QCoreApplication>
#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QList>
#include <QPointF>
#include <QValueAxis>

#include "views/graph/m_line_chart_ctrl.h"

namespace nimbra {
namespace {

constexpr int kPoints = 100;

// A slow wave with some noise, as a channel with a finger coming and going gives.
float SampleAt(int index) {
    return static_cast<float>(1000 + ((index * 37) % 400) + ((index / 25) % 2) * 2000);
}

void SettleAt(QWidget& widget, const benchmark::State& state) {
    widget.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    widget.show();
    QCoreApplication::processEvents();
}

void PaintOurChart(benchmark::State& state, bool rangeChanges) {
    MLineChartCtrl chart;
    MLineChartData& data = chart.Data();
    data.SetAutoScale(0);
    data.SetDrawLines(1);
    data.SetFixedRange(0, 4000);
    for (int index = 0; index < kPoints; ++index) data.AddPointKeeping(0, SampleAt(index), kPoints);
    SettleAt(chart, state);
    QImage target(chart.size(), QImage::Format_RGB32);
    int index = kPoints;
    for (auto _ : state) {
        if (rangeChanges) data.SetFixedRange(index % 100, 4000);
        data.AddPointKeeping(0, SampleAt(index++), kPoints);
        chart.render(&target);
    }
    benchmark::DoNotOptimize(target.constBits());
}

void BM_LineChartCachedBackground(benchmark::State& state) {
    PaintOurChart(state, false);
}

void BM_LineChartRangeChanges(benchmark::State& state) {
    PaintOurChart(state, true);
}

void BM_QtChartsLineSeries(benchmark::State& state) {
    auto* series = new QLineSeries;
    series->setColor(Qt::red);
    series->setPointsVisible(true);
    series->setMarkerSize(2);
    QList<QPointF> points;
    for (int index = 0; index < kPoints; ++index) points.append(QPointF(index + 1, SampleAt(index)));
    series->replace(points);

    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->addSeries(series);
    auto* axisX = new QValueAxis;
    axisX->setRange(0, kPoints);
    auto* axisY = new QValueAxis;
    axisY->setRange(0, 4000);
    axisY->setTickCount(9);
    axisY->setLabelFormat("%.2f");
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);

    QChartView view(chart);
    view.setRenderHint(QPainter::Antialiasing, false);
    SettleAt(view, state);
    QImage target(view.size(), QImage::Format_RGB32);
    int index = kPoints;
    for (auto _ : state) {
        points.removeFirst();
        points.append(QPointF(0, SampleAt(index++)));
        for (int i = 0; i < kPoints; ++i) points[i].setX(i + 1);
        series->replace(points);
        view.QWidget::render(&target);
    }
    benchmark::DoNotOptimize(target.constBits());
}

void WindowSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"width", "height"})
        ->Args({600, 220})
        ->Args({240, 220})
        ->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_LineChartCachedBackground)->Apply(WindowSizes);
BENCHMARK(BM_LineChartRangeChanges)->Apply(WindowSizes);
BENCHMARK(BM_QtChartsLineSeries)->Apply(WindowSizes);

}  // namespace
}  // namespace nimbra
