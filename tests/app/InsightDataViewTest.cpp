/*
 * Runs the sweep of TInsightDataView over its data sets without timing real code. FigureCopy takes
 * the place of each copy of the timed section and computes its stamps from the data and the
 * candidate, so that crossings, curves and exported figures are known in advance. The view gets
 * brief settings, a fake clock and files kept in memory, where the exports are read back. For the
 * Escape test the section itself posts the key, counted down through two globals, because the
 * sweep holds the thread until it ends.
 */
#include "AppTestSupport.h"

#include "app/InsightDataView.h"
#include "judge/LineMap.h"
#include "measure/RunRecord.h"
#include "measure/SweepData.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeUserLocale.h"
#include "tests/support/MemoryLogReading.h"
#include "tests/support/MemoryWholeFiles.h"
#include "tests/support/ThisSystem.h"

#include <QAreaSeries>
#include <QChartView>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Copies of the section that stamp, for every call, 1000 ticks plus 4000
// times the data's share of first-larger steps for a branching candidate,
// and 2000 for a branch-free one, at a tick a core cycle; each calibration
// slice lies inside its slice's ticks.
double TicksPerCall(const TMaxFunction* function, const std::int32_t* data, std::int32_t count) {
    // The candidate is found by the address of its linked function. An address that is not in the
    // table, as after a move of the block, would count as branching.
    for (const TCandidate& candidate : CandidateTable)
        if (candidate.Function == *function && IsBranchFree(candidate.Implementation))
            return 2000;
    // The figure runs from 1000 at a share of 0 to 5000 at a share of 1, and meets the branch-free
    // 2000 at a quarter: 1000 + 4000 x 0.25.
    return 1000 + 4000 * FirstLargerShare(std::vector<std::int32_t>(data, data + count));
}

// Where set, the window that gets an Escape once this many timed runs are done.
QWindow* EscapedWindow = nullptr;
// Counts down by one for each timed run while EscapedWindow is set; the key is posted at the run
// that brings it to zero.
int RunsBeforeEscape = 0;

// The body does not use Copy: the parameter just yields a separate function for each entry of
// TTimedSectionCopies, all with the same behaviour.
template <int Copy>
void FigureCopy(const std::int32_t* data, std::int32_t count, std::int32_t passes,
                const TMaxFunction* function, TTimedResults* results, std::int32_t passesPerSlice,
                std::uint64_t* stamps, const TCalibrationSlices* calibration) {
    *results = {};
    // A call without stamps is not a timed run: it returns empty results and does not count
    // towards the Escape.
    if (stamps == nullptr)
        return;
    // The test for the window comes first, so the counter stands still in the other tests. The
    // events are posted, not sent: they wait until the sweep lets Qt process events, and Qt then
    // deletes them.
    if (EscapedWindow != nullptr && --RunsBeforeEscape == 0)
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(EscapedWindow,
                                        new QKeyEvent(type, Qt::Key_Escape, Qt::NoModifier));
    const auto sliceTicks = static_cast<std::uint64_t>(TicksPerCall(function, data, count) *
                                                       CallsPerBenchmarkPass * passesPerSlice);
    const auto calibrationTicks =
        static_cast<std::uint64_t>(calibration->Rounds) * CalibrationAddsPerRound;
    std::uint64_t now = 1;
    stamps[0] = now;
    // Stamp 0 is the start and stamp k the end of slice k, so the array needs one entry more than
    // there are slices.
    for (int k = 1; k <= passes / passesPerSlice; ++k) {
        now += sliceTicks;
        // With SlicesBetween at 4, slices 4 and 8 would fill Ticks[0] and Ticks[1]. The
        // calibration takes one tick for each add.
        if (k % calibration->SlicesBetween == 0) {
            now += calibrationTicks;
            calibration->Ticks[k / calibration->SlicesBetween - 1] = calibrationTicks;
        }
        stamps[k] = now;
    }
}

template <std::size_t... Copies> TTimedSectionCopies FigureCopies(std::index_sequence<Copies...>) {
    return {FigureCopy<static_cast<int>(Copies)>...};
}

class InsightDataViewTest : public ::testing::Test {
protected:
    static TSweepSettings BriefSettings() {
        TSweepSettings settings;
        // Six rounds over six implementations make the 36 runs of a data set, and the 6 in the
        // runs column of the CSV.
        settings.Rounds = 6;
        settings.SlicesPerRun = 16;
        settings.WarmUpPasses = 0;
        return settings;
    }
    QString Text(const char* name) const {
        return View.findChild<QLabel*>(QLatin1String(name))->text();
    }

    TWithApplication Application;
    TFakeUserLocale Locale;
    TFakeClock Clock{0, 1'000'000};
    TMemoryLogReading LogReading;
    TMemoryWholeFiles Files;
    TCandidatePlacement Candidates{SystemExecutableMemory()};
    TLoadedRoutines Loaded{SystemExecutableMemory()};
    TWindowServices Services{Locale, LogReading, Files};
    TInsightDataView View{
        Candidates,     Loaded,
        Clock,          FigureCopies(std::make_index_sequence<TimedSectionCopyCount>()),
        Services,       nullptr,
        BriefSettings()};
};

TEST_F(InsightDataViewTest, ShowsTheFiguresAndTheirCrossings) {
    EXPECT_FALSE(View.ChartButton->isEnabled()) << "nothing to export before a sweep";
    // The click returns once the sweep is over, so the result can be read on the next line.
    View.RunButtonClick();
    ASSERT_TRUE(View.Result());
    // 1000 + 4000 x share against 2000: even at 25%, where the steps are
    // 2500 of 9999.
    const QStringList sentences = Text("SweepCrossingsLabel").split(QLatin1Char('\n'));
    // Candidates of the same kind have equal figures at every share in this model, so a crossing
    // can lie only between a branching and a branch-free one.
    EXPECT_EQ(sentences.size(), 9);
    EXPECT_TRUE(sentences.contains(
        QStringLiteral("Max_RTL_IA32_1 is faster than Max_ZRN_IA32_1 below 25% (25-25%)")))
        << sentences.join(QLatin1Char('\n')).toStdString();
    // A line and a band for each of the six, over the seven shares.
    const QList<QAbstractSeries*> series = View.Chart->chart()->series();
    ASSERT_EQ(series.size(), 12);
    const auto* rtl = qobject_cast<QLineSeries*>(series[1]);
    ASSERT_NE(rtl, nullptr);
    EXPECT_EQ(rtl->name(), QStringLiteral("Max_RTL_IA32_1"));
    ASSERT_EQ(rtl->count(), 7);
    // The seventh point is the data set whose steps are all first-larger: 1000 + 4000 x 1. The
    // tolerance of 1 leaves room for the ticks cut to whole numbers.
    EXPECT_NEAR(rtl->at(6).y(), 5000, 1);
    EXPECT_NE(qobject_cast<QAreaSeries*>(series[0]), nullptr);
    // The patterns beside the chart: all equal is no first-larger step.
    EXPECT_TRUE(
        Text("SweepPatternsLabel").contains(QStringLiteral("equal, Max_RTL_IA32_1: 1000.00")))
        << Text("SweepPatternsLabel").toStdString();
    EXPECT_TRUE(View.ChartButton->isEnabled());
}

TEST_F(InsightDataViewTest, ExportsTheChartAndTheFigures) {
    // The window is not shown in this test, so the chart gets its size from here.
    View.resize(800, 600);
    View.RunButtonClick();
    View.ExportChart(QStringLiteral("sweep.png"));
    View.ExportChart(QStringLiteral("sweep.svg"));
    View.ExportFigures(QStringLiteral("sweep.csv"));
    View.ExportFigures(QStringLiteral("sweep.json"));
    EXPECT_TRUE(Files.Files.at("sweep.png").starts_with("\x89PNG"));
    EXPECT_NE(Files.Files.at("sweep.svg").find("<svg"), std::string::npos);
    const std::string& csv = Files.Files.at("sweep.csv");
    // The six runs are identical, so both bounds fall on the figure itself: 1000 at a share of 0.
    EXPECT_TRUE(csv.starts_with("data set,candidate,shape,cycles,lower,upper,runs\n"
                                "0%,Max_RTL_IA32_1,branching,1000.0000,1000.0000,1000.0000,6\n"))
        << csv;
    const QJsonObject document =
        QJsonDocument::fromJson(QByteArray::fromStdString(Files.Files.at("sweep.json"))).object();
    EXPECT_EQ(document[QStringLiteral("format")].toString(), QStringLiteral("kestle-bv sweep"));
    EXPECT_EQ(document[QStringLiteral("rounds")].toInt(), 6);
}

TEST_F(InsightDataViewTest, EscapeStopsTheSweepOnceConfirmedAndShowsNothing) {
    View.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
    // Within the second data set: 36 runs a set.
    EscapedWindow = View.windowHandle();
    // The first set takes 36 runs, so the key is posted at the fourth run of the second set.
    RunsBeforeEscape = 40;
    // Without the reset the pointer would outlive the view, and a later sweep could post to a
    // window that is gone.
    const auto done = qScopeGuard([] { EscapedWindow = nullptr; });
    // Set up before the click, because the question appears while the click is still being
    // handled.
    AnswerNextModal([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Yes)->click();
    });
    QTest::mouseClick(View.RunButton, Qt::LeftButton);
    EXPECT_EQ(Text("SweepStatusLabel"),
              QStringLiteral("Stopped: the sweep ended without a result"));
    // The first data set was complete, yet a stopped sweep keeps nothing of it.
    EXPECT_FALSE(View.Result());
    EXPECT_TRUE(View.Chart->chart()->series().isEmpty());
    EXPECT_FALSE(View.FiguresButton->isEnabled());
    EXPECT_TRUE(View.isVisible()) << "Escape went to the question, not the window";
}

} // namespace
