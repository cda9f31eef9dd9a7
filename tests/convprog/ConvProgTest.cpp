// The progress window over real conversions of generated files.
#include "task/gui/ConvProg.h"
#include "controls/WndPlacement.h"
#include "engine/Progress.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Ticks.h"
#include "task/MemoryTableRows.h"
#include "task/SettingsOptions.h"
#include "task/TaskMessages.h"
#include "task/TaskStarter.h"
#include "task/TaskTexts.h"
#include "task/gui/ConvLog.h"
#include "task/gui/ConvProgTemplate.h"
#include "task/gui/LaneList.h"
#include "tests/cli/Subprocess.h"
#include "tests/convprog/ConvProgSupport.h"
#include "tests/dialogs/DialogTestEnvironment.h"
#include "tests/support/Mp3Analysis.h"
#include "tests/support/OggFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

using namespace tavora;
using namespace tavora::task;
namespace fx = tavora::testing;
using engine::LOG_ERROR;
using engine::LOG_INFO;
using platform::MsgButtons;
using platform::MsgResult;
using platform::ScopedMessageResponder;

namespace {

// At 40 s, the long file is slow enough that pause and cancel land in the middle of a conversion.
constexpr double kLongSeconds = 40.0;
// At 120 s, the lane files are long enough that several lanes are converting at the same time.
constexpr double kLaneSeconds = 120.0;

// sources_ is shared across the suite and lives from SetUpTestSuite to TearDownTestSuite. out_ is
// a fresh output folder for each test. opened_ collects the folders the window asked to open.
class ConvProgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sources_ = std::make_unique<fx::TempFolder>(); }
    static void TearDownTestSuite() { sources_.reset(); }

    void SetUp() override {
        // The profile and the settings are reset for each test, so a placement or an OnError value
        // from an earlier test cannot leak in.
        tavora::test::ClearProfile();
        g_settings() = EncoderSettings{};
        g_settings().outputFolder = out_ / "mp3/";
        g_settings().lanes = 1; // one file at a time, unless a test says otherwise
        // The opener is static, so TearDown clears it; otherwise a later test could write into a
        // fixture that no longer exists.
        CConvProg::SetFolderOpener([this](const std::string& folder) {
            opened_.push_back(folder);
            return true;
        });
    }
    void TearDown() override { CConvProg::SetFolderOpener(nullptr); }

    // The named source. They are written once into the build tree and shared by the
    // test processes (written aside, then renamed into place).
    static std::string Source(const std::string& name) {
        static const std::map<std::string, fx::OggSpec> specs = {
            {"one.ogg", {44100, 2, 2.0, 440.0}},
            {"two.ogg", {22050, 1, 1.0, 660.0}},
            {"three.ogg", {48000, 2, 1.5, 880.0}},
            {"long.ogg", {44100, 2, kLongSeconds, 500.0}},
            // Long enough that several lanes are busy together for a while.
            {"lane_a.ogg", {44100, 2, kLaneSeconds, 300.0}},
            {"lane_b.ogg", {48000, 2, kLaneSeconds, 350.0}},
            {"lane_c.ogg", {44100, 1, kLaneSeconds, 400.0}},
            {"lane_d.ogg", {32000, 2, kLaneSeconds, 450.0}},
        };
        const auto it = specs.find(name);
        if (it == specs.end())
            return *sources_ / name;
        const std::filesystem::path folder = TAVORA_FIXTURE_DIR;
        const std::filesystem::path path = folder / name;
        // A file already at the path is used as it is; its spec is not checked again.
        if (!std::filesystem::exists(path)) {
            std::filesystem::create_directories(folder);
            const std::string aside = *sources_ / name;
            // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function
            // that returns a value.
            EXPECT_TRUE(fx::WriteOgg(aside, it->second)) << aside;
            std::filesystem::copy_file(aside, path.string() + ".part",
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::rename(path.string() + ".part", path);
        }
        return path.string();
    }
    std::string Output(const std::string& name) const { return out_ / ("mp3/" + name); }

    // With no start delay, the first job begins as soon as the window runs.
    static TaskOptions Fast() {
        TaskOptions o;
        o.startDelayMs = 0;
        return o;
    }

    // A window filled from these sources, as the convert command fills it.
    std::unique_ptr<CConvProg> Window(const std::vector<std::string>& names,
                                      TaskOptions options = Fast()) {
        std::vector<std::string> paths;
        for (const auto& name : names)
            paths.push_back(Source(name));
        fx::ProbedFiles files(paths);
        auto window = std::make_unique<CConvProg>(nullptr, options);
        // FillTasks must turn every name into a job. The window is returned not yet shown;
        // RunModal shows it.
        EXPECT_EQ(window->FillTasks(MemoryTableRows(files.Table()), false), names.size());
        return window;
    }

    // Runs the window modally and calls step every few milliseconds until it
    // closes. A window still open after limitMs fails the test and is closed.
    static int RunModal(CConvProg& window, const std::function<void()>& step, int limitMs = 60000) {
        // The ticker calls step every 5 ms inside the modal loop. Both timers live on this stack
        // frame until DoModal returns.
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, step);
        ticker.start(5);
        QTimer guard;
        guard.setSingleShot(true);
        // When time runs out, the task is stopped, its threads get up to 5 s, and EndDialog(-1)
        // makes DoModal return -1.
        QObject::connect(&guard, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the window was still open after " << limitMs << " ms";
            window.State()->Stop();
            WaitForTaskThreads(*window.State(), 5000);
            window.EndDialog(-1);
        });
        guard.start(limitMs);
        return window.DoModal();
    }

    static QString Text(const CConvProg& w, int id) {
        // Reading the "text" property works for labels and buttons alike.
        return w.ItemAs<QWidget>(id)->property("text").toString();
    }
    static int Bar(const CConvProg& w, int id) { return w.ItemAs<QProgressBar>(id)->value(); }
    static double Percent(const CConvProg& w, int id) {
        // The trailing "%" is dropped and the leading padding trimmed: " 0.00%" gives 0.0 and
        // "100.00%" gives 100.0.
        return Text(w, id).chopped(1).trimmed().toDouble();
    }
    // The current job's part done, from the counters (the labels follow them in steps).
    static double Done(const CConvProg& w) {
        const auto& state = *w.State();
        const size_t index = static_cast<size_t>(state.currentIndex.load());
        // An index past the last job means every job is done, which counts as 100.
        if (index >= state.tasks.size())
            return 100.0;
        return engine::CurrentPercent(state, state.tasks[index].totalSamples);
    }
    static void Click(CConvProg& w, int id) { w.ItemAs<QAbstractButton>(id)->click(); }

    struct Line {
        QString number, time, text;
        int level;
        QColor colour, band;
    };
    static std::vector<Line> Lines(const CConvProg& w) {
        std::vector<Line> lines;
        const auto* model = w.Log()->LogModel();
        for (int r = 0; r < model->rowCount(); ++r) {
            // Columns 1, 2 and 3 are the number, the time and the text. The level comes from
            // column 0, and both colours come from the text column.
            const auto cell = [&](int c, int role = Qt::DisplayRole) {
                return model->index(r, c).data(role);
            };
            lines.push_back({cell(1).toString(), cell(2).toString(), cell(3).toString(),
                             cell(0, ConvLogModel::kLevelRole).toInt(),
                             cell(3, Qt::ForegroundRole).value<QColor>(),
                             cell(3, Qt::BackgroundRole).value<QColor>()});
        }
        return lines;
    }
    static int Count(const std::vector<Line>& lines, const char* text) {
        // Matches the whole text exactly, not a prefix.
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const Line& l) { return l.text == text; }));
    }

    // Inline static, so the one suite folder needs no separate definition.
    static inline std::unique_ptr<fx::TempFolder> sources_;
    fx::TempFolder out_;
    std::vector<std::string> opened_;
};

TEST_F(ConvProgTest, RunsEveryJobToTheFinishAndShowsTheFinishedState) {
    ScopedMessageResponder boxes;
    fx::ScopedDesktop desktop;
    // A placement from an earlier run: restoring it must not cost the modality.
    controls::WindowPlacement stored;
    // A 700 x 560 placement at (80, 60) is stored before the window exists. The size seen once the
    // window is shown proves the placement was restored.
    stored.length = controls::WindowPlacement::kSize;
    stored.showCmd = controls::SW_SHOWNORMAL;
    stored.left = 80;
    stored.top = 60;
    stored.right = 80 + 700;
    stored.bottom = 60 + 560;
    ASSERT_TRUE(platform::ProfileWriteBinary(controls::kPositionSection, CConvProg::kPlacementEntry,
                                             stored.Serialize()));

    auto w = Window({"one.ogg", "two.ogg", "three.ogg"});
    QWidget* modal = nullptr;
    QSize shownSize;
    bool finished = false;
    const int result = RunModal(*w, [&] {
        // The first tick with the window visible records the active modal widget and the size,
        // before anything can move the window.
        if (!modal && w->isVisible()) {
            modal = QApplication::activeModalWidget();
            shownSize = w->size();
        }
        if (!finished && w->windowTitle() == "Finished Converting") {
            finished = true;
            // At the finish, the Pause button reads "Open Dir" and asks the test opener for the
            // output folder; Cancel reads "Finish" and closes with result 0.
            Click(*w, IDC_PAUSE);  // "Open Dir"
            Click(*w, IDC_CANCEL); // "Finish"
        }
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(modal, w.get());
    EXPECT_EQ(shownSize, QSize(700, 560));
    EXPECT_EQ(boxes->Count(), 0u) << "Finish asks nothing";
    EXPECT_EQ(opened_, std::vector<std::string>{out_ / "mp3/"});

    // The finished state.
    for (int id : {IDC_DONE_CURRENT, IDC_DONE_OVERALL})
        EXPECT_EQ(Text(*w, id), "100.00%");
    for (int id : {IDC_BAR_CURRENT, IDC_BAR_OVERALL})
        EXPECT_EQ(Bar(*w, id), 100);
    for (int id : {IDC_ETA_CURRENT, IDC_ETA_OVERALL})
        EXPECT_EQ(Text(*w, id), "00:00:00");
    EXPECT_EQ(Text(*w, IDC_PAUSE), "Open Dir");
    EXPECT_EQ(Text(*w, IDC_CANCEL), "Finish");
    EXPECT_TRUE(w->ItemAs<QWidget>(IDC_PAUSE)->isEnabled());
    EXPECT_EQ(Text(*w, IDC_DESTINATION).toStdString(), Output("three.mp3"));
    EXPECT_FALSE(w->State()->Running());

    // The log: numbered one after another, stamped, blue, ending with the finish.
    const auto lines = Lines(*w);
    // Each of the three jobs must leave at least six lines.
    ASSERT_GE(lines.size(), 3u * 6u);
    const QRegularExpression number("^\\d{3,} $"), time("^\\d\\d:\\d\\d:\\d\\d$");
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(number.match(lines[i].number).hasMatch()) << lines[i].number.toStdString();
        if (i > 0) {
            // The numbers run on without a gap across every job, each one more than the line
            // before.
            EXPECT_EQ(lines[i].number.trimmed().toInt(), lines[i - 1].number.trimmed().toInt() + 1);
        }
        EXPECT_TRUE(time.match(lines[i].time).hasMatch()) << lines[i].time.toStdString();
        EXPECT_EQ(lines[i].level, LOG_INFO) << lines[i].text.toStdString();
        EXPECT_EQ(lines[i].colour, QColor(0, 0, 255));
        // Bands alternate by row index through the whole log.
        EXPECT_EQ(lines[i].band, i % 2 ? QColor(243, 245, 252) : QColor(255, 255, 255));
    }
    EXPECT_EQ(lines.back().text.toStdString(), kFinishedText);
    EXPECT_EQ(Count(lines, kStatusOkText), 3);
    for (const char* name : {"one.mp3", "two.mp3", "three.mp3"}) {
        const auto mp3 = fx::InspectMp3(Output(name));
        EXPECT_TRUE(mp3.ok) << name << ": " << mp3.error;
        EXPECT_GT(mp3.frames, 0u) << name;
    }

    // The task-bar entry followed the overall progress and was cleared at the end;
    // a short task sends no notification.
    const auto progress = desktop->Progress();
    ASSERT_FALSE(progress.empty());
    // The task-bar values never go down. The last one is at least 0.5, and the entry is cleared at
    // the end.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GE(progress.back(), 0.5);
    EXPECT_FALSE(desktop->Showing());
    EXPECT_TRUE(desktop->Notifications().empty());

    // The placement is saved when the window goes.
    w.reset();
    std::vector<uint8_t> saved;
    ASSERT_TRUE(
        platform::ProfileGetBinary(controls::kPositionSection, CConvProg::kPlacementEntry, saved));
    const auto placement = controls::WindowPlacement::Parse(saved);
    ASSERT_TRUE(placement.has_value());
    EXPECT_EQ(placement->right - placement->left, 700);
}

TEST_F(ConvProgTest, AWindowWithoutJobsIsDiscardedWithoutTouchingTheStoredPlacement) {
    const std::vector<uint8_t> stored = {1, 2, 3};
    ASSERT_TRUE(platform::ProfileWriteBinary(controls::kPositionSection, CConvProg::kPlacementEntry,
                                             stored));
    const std::string unusable = *sources_ / "unusable.ogg";
    // A file that is not Vorbis yields no job, so the window below holds nothing.
    ASSERT_TRUE(fx::WriteText(unusable, "not a Vorbis file"));
    {
        fx::ProbedFiles files({unusable});
        CConvProg w;
        EXPECT_EQ(w.FillTasks(MemoryTableRows(files.Table()), false), 0u);
    }
    std::vector<uint8_t> after;
    ASSERT_TRUE(
        platform::ProfileGetBinary(controls::kPositionSection, CConvProg::kPlacementEntry, after));
    // The stored bytes {1, 2, 3} must still be there unchanged.
    EXPECT_EQ(after, stored);
}

TEST_F(ConvProgTest, AFailedJobStopsTheTaskWithAnErrorLineInTheErrorColour) {
    ScopedMessageResponder boxes;
    fx::ScopedDesktop desktop;
    const std::string doomed = *sources_ / "doomed.ogg";
    ASSERT_TRUE(fx::WriteOgg(doomed, {44100, 2, 1.0}));
    fx::ProbedFiles files({doomed, Source("one.ogg")});
    CConvProg w(nullptr, Fast());
    ASSERT_EQ(w.FillTasks(MemoryTableRows(files.Table()), false), 2u);
    std::filesystem::remove(doomed); // gone between the list and the conversion

    bool closed = false;
    RunModal(w, [&] {
        const auto thread = w.State()->taskThread.load();
        if (!closed && thread && thread->Finished()) {
            // Lines posted by the task thread are delivered before the checks, so the log is
            // complete.
            QCoreApplication::sendPostedEvents(); // the last lines
            closed = true;
            // The stopped state: figures of the moment, "Open Dir" and "Cancel".
            EXPECT_FALSE(w.State()->Running());
            // The title stays on the failed first job; the second job never starts.
            EXPECT_EQ(w.windowTitle(), "Converting 1/2");
            EXPECT_EQ(Text(w, IDC_PAUSE), "Open Dir");
            EXPECT_TRUE(w.ItemAs<QWidget>(IDC_PAUSE)->isEnabled());
            EXPECT_EQ(Text(w, IDC_CANCEL), "Cancel");
            Click(w, IDC_CANCEL); // closes without a question
        }
    });
    EXPECT_EQ(boxes->Count(), 0u);
    const auto lines = Lines(w);
    int errors = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].level != LOG_ERROR)
            continue;
        ++errors;
        EXPECT_EQ(lines[i].colour, QColor(255, 0, 0)) << lines[i].text.toStdString();
        // Error lines keep the same alternating bands as the other lines.
        EXPECT_EQ(lines[i].band, i % 2 ? QColor(243, 245, 252) : QColor(255, 255, 255));
    }
    EXPECT_GE(errors, 1);
    EXPECT_EQ(Count(lines, kStatusErrorText), 1);
    EXPECT_EQ(Count(lines, kFinishedText), 0);
    // one.ogg comes after the failed file, so no MP3 for it may exist.
    EXPECT_FALSE(std::filesystem::exists(Output("one.mp3"))) << "a failure stops the task";
    EXPECT_FALSE(desktop->Showing());
}

// A damaged file in the middle of a batch, with OnError as the Options dialog
// sets it: the task stops there, or the failed job keeps its lines and the
// next one runs to the finish. Either way the summary names the damaged file.
TEST_F(ConvProgTest, ADamagedFileInTheMiddleStopsTheTaskOrIsPassedAsTheSettingsSay) {
    const std::string damaged = *sources_ / "damaged.ogg";
    fx::OggSpec spec{44100, 2, 20.0};
    spec.quality = 0.5f; // the damage sits among audio pages
    ASSERT_TRUE(fx::WriteOgg(damaged, spec));
    ASSERT_TRUE(fx::DamageMiddle(damaged));

    struct Case {
        int16_t onError;
        std::string titles; // every title the window had, in turn
        std::string closeButton;
        std::string summary;
    };
    // In the stop case, the titles end at 2/3, the button reads "Cancel", and the summary counts
    // 1, 0, 1 plus one job not started. In the go-on case, every title appears, the button reads
    // "Finish", and the summary counts 2, 0, 1.
    const Case cases[] = {
        {kOnErrorStop, "Converting 1/3, Converting 2/3", "Cancel",
         engine::FormatText(kSummaryFormat, 1, 0, 1) + " " +
             engine::FormatText(kNotStartedFormat, 1)},
        {kOnErrorGoOn, "Converting 1/3, Converting 2/3, Converting 3/3, Finished Converting",
         "Finish", engine::FormatText(kSummaryFormat, 2, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "OnError " << c.onError);
        ScopedMessageResponder boxes;
        const bool goOn = c.onError == kOnErrorGoOn;
        g_settings().onError = c.onError;
        // Each case writes into its own folder, and the output lambda reads whichever folder is
        // set now.
        g_settings().outputFolder = out_ / ("mp3-" + std::to_string(c.onError) + "/");
        const auto output = [&](const char* name) { return g_settings().outputFolder + name; };
        fx::ProbedFiles files({Source("one.ogg"), damaged, Source("two.ogg")});
        // The options are built after onError was set for this case.
        CConvProg w(nullptr, WithSettings(Fast()));
        ASSERT_EQ(w.FillTasks(MemoryTableRows(files.Table()), false), 3u);
        QStringList titles;
        // Every title change is recorded, in order, to compare against the whole expected
        // sequence.
        QObject::connect(&w, &QWidget::windowTitleChanged, [&](const QString& t) { titles << t; });

        bool ended = false;
        RunModal(w, [&] {
            const auto thread = w.State()->taskThread.load();
            if (ended || !thread || !thread->Finished())
                return;
            QCoreApplication::sendPostedEvents(); // the last lines and the end
            ended = true;
            EXPECT_FALSE(w.State()->Running());
            EXPECT_EQ(titles.join(", ").toStdString(), c.titles);
            EXPECT_EQ(Text(w, IDC_PAUSE), "Open Dir");
            EXPECT_TRUE(w.ItemAs<QWidget>(IDC_PAUSE)->isEnabled());
            EXPECT_EQ(Text(w, IDC_CANCEL).toStdString(), c.closeButton);
            Click(w, IDC_CANCEL); // closes without a question
        });
        ASSERT_TRUE(ended);
        EXPECT_EQ(boxes->Count(), 0u);

        const auto lines = Lines(w);
        // A started job always logs the start text. Stopping leaves two starts (one.ogg and the
        // damaged file); going on leaves three.
        EXPECT_EQ(Count(lines, kStartJobText), goOn ? 3 : 2) << "no job after the failure";
        EXPECT_EQ(Count(lines, kStatusOkText), goOn ? 2 : 1);
        EXPECT_EQ(Count(lines, kStatusErrorText), 1);
        EXPECT_EQ(Count(lines, kFinishedText), 0) << "not all done";
        EXPECT_EQ(Count(lines, c.summary.c_str()), 1);

        // The damaged file's job keeps its error lines, in the error colour, up
        // to its status.
        const QString sourceLine =
            QString::fromStdString(engine::FormatText(kSourceFormat, damaged.c_str()));
        // The damaged job's block runs from its Source line to the first status line after it. The
        // errors are counted up to and including that status.
        const auto first = std::find_if(lines.begin(), lines.end(),
                                        [&](const Line& l) { return l.text == sourceLine; });
        ASSERT_NE(first, lines.end());
        const auto status = std::find_if(first, lines.end(), [](const Line& l) {
            return l.text.startsWith("Converting status: ");
        });
        ASSERT_NE(status, lines.end());
        EXPECT_EQ(status->text.toStdString(), kStatusErrorText);
        const auto errors = std::count_if(first, status + 1, [](const Line& l) {
            return l.level == LOG_ERROR && l.colour == QColor(255, 0, 0);
        });
        EXPECT_GE(errors, 2) << "a reason and the status";

        // The summary closes the log, then one red line names the damaged file.
        ASSERT_GE(lines.size(), 2u);
        // The summary is the line before the last, and the last line names the damaged file.
        EXPECT_EQ(lines[lines.size() - 2].text.toStdString(), c.summary);
        const Line& failed = lines.back();
        const std::string head = "Failed: " + damaged + ": ";
        // rfind with a position of 0 checks that the text starts with the head.
        EXPECT_EQ(failed.text.toStdString().rfind(head, 0), 0u) << failed.text.toStdString();
        EXPECT_GT(failed.text.size(), static_cast<qsizetype>(head.size())) << "with a reason";
        EXPECT_EQ(failed.level, LOG_ERROR);
        EXPECT_EQ(failed.colour, QColor(255, 0, 0));

        const auto expectWhole = [&](const char* name, double seconds) {
            const auto mp3 = fx::InspectMp3(output(name));
            ASSERT_TRUE(mp3.ok) << name << ": " << mp3.error;
            // The length is frames over the rate, allowed to be off by 0.06 s.
            EXPECT_NEAR(double(mp3.frames) / mp3.rate, seconds, 0.06) << name;
        };
        expectWhole("one.mp3", 2.0);
        if (goOn)
            expectWhole("two.mp3", 1.0);
        else
            EXPECT_FALSE(std::filesystem::exists(output("two.mp3"))) << "two.ogg never started";
    }
}

TEST_F(ConvProgTest, PauseFreezesTheOutputAndResumeFinishesIt) {
    ScopedMessageResponder boxes;
    auto w = Window({"long.ogg"});
    const std::string mp3 = Output("long.mp3");
    // The phases run in this order: Pause at 20% of the job, wait 300 ms and record the file size,
    // wait another second and check the size held, then Resume and close at the finish.
    enum { Running, Paused, Checked, Resumed } phase = Running;
    QElapsedTimer clock;
    uintmax_t frozenSize = 0;
    bool finished = false;
    RunModal(*w, [&] {
        switch (phase) {
        case Running:
            if (Done(*w) >= 20.0) { // some of the file is on disk
                Click(*w, IDC_PAUSE);
                EXPECT_EQ(Text(*w, IDC_PAUSE), "Resume");
                EXPECT_TRUE(w->State()->Paused());
                clock.start();
                phase = Paused;
            }
            break;
        case Paused:
            if (clock.elapsed() >= 300) { // the encoder has reached its hold
                frozenSize = std::filesystem::file_size(mp3);
                clock.start();
                phase = Checked;
            }
            break;
        case Checked:
            if (clock.elapsed() >= 1000) {
                EXPECT_EQ(std::filesystem::file_size(mp3), frozenSize);
                // While paused, the shown percentage must still be under 100.
                EXPECT_LT(Percent(*w, IDC_DONE_CURRENT), 100.0);
                Click(*w, IDC_PAUSE);
                EXPECT_EQ(Text(*w, IDC_PAUSE), "Pause");
                phase = Resumed;
            }
            break;
        case Resumed:
            if (!finished && w->windowTitle() == "Finished Converting") {
                finished = true;
                Click(*w, IDC_CANCEL);
            }
            break;
        }
    });
    EXPECT_EQ(phase, Resumed);
    EXPECT_GT(frozenSize, 0u);
    EXPECT_EQ(Count(Lines(*w), kStatusOkText), 1);
    const auto report = fx::InspectMp3(mp3);
    ASSERT_TRUE(report.ok) << report.error;
    // long.ogg is 44100 Hz, so the frames over 44100 must come to the full 40 s, within 0.1 s.
    EXPECT_NEAR(double(report.frames) / 44100, kLongSeconds, 0.1);
}

// A pause longer than the task's wait for its workers, while the task already
// waits for them, must not fail the file.
TEST_F(ConvProgTest, ATwelveSecondPauseNearTheEndOfAFileStillEndsOk) {
    ScopedMessageResponder boxes;
    auto w = Window({"long.ogg"});
    bool paused = false, resumed = false, finished = false;
    QElapsedTimer clock;
    RunModal(
        *w,
        [&] {
            // The pause falls at 85% of the file and lasts 12 s. The limit of 40 s leaves room for
            // the pause and the conversion.
            if (!paused && Done(*w) >= 85.0) {
                paused = true;
                Click(*w, IDC_PAUSE);
                clock.start();
            } else if (paused && !resumed && clock.elapsed() >= 12000) {
                resumed = true;
                Click(*w, IDC_PAUSE);
            } else if (!finished && w->windowTitle() == "Finished Converting") {
                finished = true;
                Click(*w, IDC_CANCEL);
            } else if (!finished && resumed && !w->State()->Running()) {
                finished = true;
                Click(*w, IDC_CANCEL); // stopped by an error: close to report it
            }
        },
        40000);
    EXPECT_TRUE(resumed);
    const auto lines = Lines(*w);
    EXPECT_EQ(Count(lines, kStatusOkText), 1);
    EXPECT_EQ(Count(lines, kStatusErrorText), 0);
    EXPECT_EQ(lines.back().text.toStdString(), kFinishedText);
}

TEST_F(ConvProgTest, CancelAnsweredNoGoesOnAndYesClosesWithinItsBound) {
    ScopedMessageResponder boxes;
    // The answers are used in order: the first cancel gets No, the second gets Yes.
    boxes->Answer(MsgResult::No);
    boxes->Answer(MsgResult::Yes);
    auto w = Window({"long.ogg", "one.ogg"});
    QStringList titles;
    QObject::connect(w.get(), &QWidget::windowTitleChanged, [&](const QString& t) { titles << t; });
    double doneAtNo = -1;
    qint64 cancelMs = -1;
    RunModal(*w, [&] {
        const double done = Done(*w);
        // The first cancel comes once some of the job is done. After No, the task goes on,
        // unpaused and visible.
        if (doneAtNo < 0 && done > 0.0) {
            Click(*w, IDC_CANCEL);
            doneAtNo = done;
            EXPECT_TRUE(w->State()->Running());
            EXPECT_FALSE(w->State()->Paused()) << "paused only while the question was open";
            EXPECT_TRUE(w->isVisible());
        } else if (doneAtNo >= 0 && cancelMs < 0 && done > doneAtNo) { // it went on
            EXPECT_EQ(w->State()->currentIndex.load(), 0);
            QElapsedTimer clock;
            clock.start();
            Click(*w, IDC_CANCEL);
            cancelMs = clock.elapsed();
        }
    });
    ASSERT_EQ(boxes->Count(), 2u);
    for (const auto& box : boxes->Boxes()) {
        EXPECT_EQ(box.text, "Do You Want to Cancel?");
        EXPECT_EQ(box.buttons, MsgButtons::YesNo);
    }
    EXPECT_GE(cancelMs, 0);
    // The Yes click must return within 3.5 s. Afterwards the title has shown "Aborting, Please
    // Wait...", both buttons are disabled, and one.ogg was never converted.
    EXPECT_LE(cancelMs, 3500);
    EXPECT_TRUE(titles.contains("Aborting, Please Wait..."));
    EXPECT_FALSE(w->ItemAs<QWidget>(IDC_PAUSE)->isEnabled());
    EXPECT_FALSE(w->ItemAs<QWidget>(IDC_CANCEL)->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(Output("one.mp3")));

    // What was written so far is a clean, shorter MP3 once the encoder has closed it.
    const uint32_t start = platform::TickCount();
    // Unsigned subtraction keeps the 5 s bound correct even if the tick count wraps.
    while (JobWorkersRunning(*w->State()) && platform::TickCount() - start < 5000)
        platform::SleepMs(10);
    const auto report = fx::InspectMp3(Output("long.mp3"));
    ASSERT_TRUE(report.ok) << report.error;
    EXPECT_GT(report.frames, 0u);
    // The partial MP3 must be valid and more than a second short of the full 40 s.
    EXPECT_LT(double(report.frames) / 44100, kLongSeconds - 1.0);
}

TEST_F(ConvProgTest, EscapeAndEnterDoNothing) {
    ScopedMessageResponder boxes;
    TaskOptions slowStart; // the window is up and running before the first job
    // A 500 ms start delay makes the first visible tick come while the task is running.
    slowStart.startDelayMs = 500;
    auto w = Window({"two.ogg"}, slowStart);
    const auto pressEverywhere = [&] {
        // Escape, Return and Enter are pressed on the window, the Pause, Cancel and Clear buttons,
        // and the log.
        for (QWidget* target : {static_cast<QWidget*>(w.get()), w->ItemAs<QWidget>(IDC_PAUSE),
                                w->ItemAs<QWidget>(IDC_CANCEL), w->ItemAs<QWidget>(IDC_CLEAR),
                                static_cast<QWidget*>(w->Log())}) {
            target->setFocus();
            for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
                QTest::keyClick(target, key);
        }
    };
    bool pressedRunning = false, pressedFinished = false;
    RunModal(*w, [&] {
        if (!pressedRunning && w->isVisible()) {
            pressedRunning = true;
            const int lines = w->Log()->LineCount();
            pressEverywhere();
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(w->State()->Running());
            EXPECT_FALSE(w->State()->Paused());
            EXPECT_EQ(Text(*w, IDC_PAUSE), "Pause");
            // The same line count shows Enter on the Clear button did not clear the log.
            EXPECT_EQ(w->Log()->LineCount(), lines) << "Clear was not pressed";
        } else if (pressedRunning && !pressedFinished &&
                   w->windowTitle() == "Finished Converting") {
            pressedFinished = true;
            pressEverywhere();
            EXPECT_TRUE(w->isVisible()) << "Finish was not pressed";
            Click(*w, IDC_CANCEL);
        }
    });
    EXPECT_TRUE(pressedFinished);
    EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(ConvProgTest, TheTitleBarCloseActsAsCancel) {
    ScopedMessageResponder boxes;
    boxes->Answer(MsgResult::No);
    auto w = Window({"long.ogg"});
    bool asked = false, finished = false;
    RunModal(*w, [&] {
        if (!asked && Done(*w) > 0.0) {
            asked = true;
            // close() returns false when the question is answered No. After the finish it returns
            // true and asks nothing, so the box count stays at one.
            EXPECT_FALSE(w->close()) << "answered No: stays open";
            EXPECT_EQ(boxes->Count(), 1u);
        } else if (!finished && w->windowTitle() == "Finished Converting") {
            finished = true;
            EXPECT_TRUE(w->close()) << "after the finish it closes without a question";
        }
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(boxes->Count(), 1u);
}

// The progress figures, driven by messages of our own while the task waits
// before its first job.
TEST_F(ConvProgTest, ProgressLimitsAt100AndUpdatesTimesOnEveryTenthMessage) {
    ScopedMessageResponder boxes;
    fx::ScopedDesktop desktop;
    TaskOptions later;
    later.startDelayMs = 1500;
    // With a 1.5 s start delay and no jobs, the task stays running long enough to take the test's
    // own progress messages.
    CConvProg w(nullptr, later); // no jobs: the task ends right after its delay
    w.InitDialog();
    w.show();
    // The window is shown without DoModal. The messages are sent and checked straight away, so
    // each one is handled within the send.
    tavora::test::Settle();
    auto& state = *w.State();
    ASSERT_TRUE(state.Running());
    const auto send = [&](float current, float overall) {
        platform::SendMessageTo(
            state.window,
            platform::Message(engine::WM_CONV_PROGRESS, 0, 0,
                              std::make_unique<engine::ProgressPayload>(current, overall)));
    };
    // The job has only just begun, so no time changes whichever message this is.
    state.fileStartTick = platform::TickCount();
    // Values over 100 are capped, on both the labels and the bars.
    send(150.0f, 250.0f); // estimates that were exceeded
    EXPECT_EQ(Text(w, IDC_DONE_CURRENT), "100.00%");
    EXPECT_EQ(Text(w, IDC_DONE_OVERALL), "100.00%");
    EXPECT_EQ(Bar(w, IDC_BAR_CURRENT), 100);
    EXPECT_EQ(Bar(w, IDC_BAR_OVERALL), 100);

    // Up to a count of whole tens while the job is still too young for times.
    while (CConvProg::ProgressUpdateCount() % 10 != 0)
        send(50.0f, 25.0f);

    const uint32_t now = platform::TickCount();
    // The job started 5 s ago and the task 10 s ago, with 20 s for the file and 20 s overall.
    state.fileStartTick = now - 5000;
    state.taskStartTick = now - 10000;
    state.fileSeconds = 20.0f;
    state.overallSeconds = 20.0f;

    // Times and speeds wait for the tenth message.
    for (int i = 0; i < 9; ++i)
        send(50.0f, 25.0f);
    EXPECT_EQ(Text(w, IDC_ELAPSED_CURRENT), "00:00:00");
    EXPECT_EQ(Text(w, IDC_SPEED_CURRENT), "0.00x");
    EXPECT_EQ(Text(w, IDC_DONE_CURRENT), "50.00%");
    EXPECT_EQ(Text(w, IDC_DONE_OVERALL), "25.00%");
    send(50.0f, 25.0f);
    // Remaining time: 50% in 5 s leaves 5 s for the file; 25% in 10 s makes 40 s in all, so 30 s
    // remain.
    EXPECT_EQ(Text(w, IDC_ELAPSED_CURRENT), "00:00:05");
    EXPECT_EQ(Text(w, IDC_ETA_CURRENT), "00:00:05");
    EXPECT_EQ(Text(w, IDC_ELAPSED_OVERALL), "00:00:10");
    EXPECT_EQ(Text(w, IDC_ETA_OVERALL), "00:00:30");
    // " %5.2fx" of seconds converted per second taken, which ran on a little.
    const QRegularExpression speed("^  \\d\\.\\d\\dx$");
    for (int id : {IDC_SPEED_CURRENT, IDC_SPEED_OVERALL})
        EXPECT_TRUE(speed.match(Text(w, id)).hasMatch()) << Text(w, id).toStdString();
    // The expected speeds are 20 / 5 = 4.0 and 20 / 10 = 2.0. The 0.03 margin covers the time that
    // passed since now was read.
    EXPECT_NEAR(Text(w, IDC_SPEED_CURRENT).trimmed().chopped(1).toDouble(), 4.0, 0.03);
    EXPECT_NEAR(Text(w, IDC_SPEED_OVERALL).trimmed().chopped(1).toDouble(), 2.0, 0.03);

    // A current percentage of 0 leaves its remaining time alone.
    state.fileStartTick = now - 8000;
    // With the job now started 8 s ago, the elapsed time updates, but a 0% current part gives no
    // estimate, so the remaining time keeps its 5 s.
    for (int i = 0; i < 10; ++i)
        send(0.0f, 25.0f);
    EXPECT_EQ(Text(w, IDC_ELAPSED_CURRENT), "00:00:08");
    EXPECT_EQ(Text(w, IDC_ETA_CURRENT), "00:00:05");
    // The percentage is padded to its width, so zero shows as " 0.00%".
    EXPECT_EQ(Text(w, IDC_DONE_CURRENT), " 0.00%");

    // A job that has run for no more than 0.1 s leaves every time alone.
    state.fileStartTick = platform::TickCount();
    for (int i = 0; i < 10; ++i)
        send(10.0f, 30.0f);
    EXPECT_EQ(Text(w, IDC_ELAPSED_CURRENT), "00:00:08");
    EXPECT_EQ(Text(w, IDC_DONE_OVERALL), "30.00%");

    // The task-bar entry shows the whole task's part.
    ASSERT_FALSE(desktop->Progress().empty());
    // 30% overall becomes 0.30 on the task-bar entry.
    EXPECT_DOUBLE_EQ(desktop->Progress().back(), 0.30);

    // A long task that ends while the window is not the active one tells the desktop.
    QWidget other;
    other.show();
    other.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&other, 1000));
    // Another window is active, and the task started 31 s ago, so the end of this task counts as
    // long and unattended.
    state.taskStartTick = platform::TickCount() - 31000;
    // A file converted with a tag warning is a converted file.
    const std::pair<size_t, JobResult> ends[] = {
        {0, JobResult::ConvertedTagWarning}, {1, JobResult::Converted}, {2, JobResult::Failed}};
    for (const auto& [job, result] : ends)
        platform::SendMessageTo(
            state.window, platform::Message(WM_CONV_JOB_END, job, static_cast<intptr_t>(result)));
    platform::SendMessageTo(state.window, platform::Message(engine::WM_CONV_FINISHED));
    ASSERT_EQ(desktop->Notifications().size(), 1u);
    // The tag warning counts as converted, which gives 2 converted and 1 failed, and the 31 s show
    // as 00:00:31.
    EXPECT_EQ(desktop->Notifications()[0],
              "Finished Converting: 2 files converted, 1 failed, in 00:00:31.");
    EXPECT_FALSE(desktop->Showing());

    // No further figures once the task has ended.
    const uint32_t count = CConvProg::ProgressUpdateCount();
    send(60.0f, 60.0f);
    // After WM_CONV_FINISHED, progress messages are ignored: the count does not move and the
    // overall part stays at 100%.
    EXPECT_EQ(CConvProg::ProgressUpdateCount(), count);
    EXPECT_EQ(Text(w, IDC_DONE_OVERALL), "100.00%");
    // The task thread is still running out its start delay, so it is waited for before the window
    // goes.
    state.taskThread.load()->Wait(5000);
}

// Several lanes in the window: every file being converted is listed, the
// overall figures sum the lanes, each job's lines arrive whole, and the MP3s
// are those of one lane and of tavora-convert, byte for byte.
TEST_F(ConvProgTest, SeveralLanesListEveryFileAndWriteTheBytesOfOneLane) {
    ScopedMessageResponder boxes;
    const std::vector<std::string> names = {"lane_a.ogg", "lane_b.ogg", "lane_c.ogg", "lane_d.ogg",
                                            "two.ogg"};
    // Four lane files of 120 s plus two.ogg at 1 s make 481 s of audio.
    const double audioSeconds = 4 * kLaneSeconds + 1.0;
    std::map<int, fx::TempFolder> outputs;
    for (const int lanes : {1, 2, 4}) {
        SCOPED_TRACE("lanes " + std::to_string(lanes));
        g_settings().lanes = static_cast<int16_t>(lanes);
        // Each lane count writes into its own folder, kept in the map for the byte comparison at
        // the end.
        g_settings().outputFolder = outputs[lanes] / "";
        auto w = Window(names);
        QStringList titles;
        QObject::connect(w.get(), &QWidget::windowTitleChanged,
                         [&](const QString& t) { titles << t; });
        int mostRows = 0, followed = 0, strayed = 0;
        double lastOverall = 0;
        bool finished = false;
        RunModal(*w, [&] {
            LaneList* list = w->LaneRows();
            if (list->isVisible()) {
                const QStringList rows = list->RowTexts();
                mostRows = std::max(mostRows, static_cast<int>(rows.size()));
                EXPECT_LE(rows.size(), lanes);
                // The Current Progress group follows the first row's file.
                const QString source =
                    w->ItemAs<QLabel>(IDC_SOURCE)->property("fullText").toString();
                if (!rows.isEmpty() && !source.isEmpty())
                    ++(rows.front().startsWith(source.section('/', -1) + " ") ? followed : strayed);
            }
            const double overall = Percent(*w, IDC_DONE_OVERALL);
            // The overall part is checked at every tick and must never fall.
            EXPECT_GE(overall, lastOverall) << "the overall part never goes back";
            lastOverall = overall;
            if (!finished && w->windowTitle() == "Finished Converting") {
                finished = true;
                EXPECT_FALSE(list->isVisible()) << "the list goes with the task";
                Click(*w, IDC_CANCEL);
            }
        });
        ASSERT_TRUE(finished);
        EXPECT_EQ(w->Lanes(), static_cast<unsigned>(lanes));
        if (lanes > 1) {
            EXPECT_GE(mostRows, 2) << "several files at once, each in its row";
            EXPECT_GT(followed, 3 * strayed)
                << followed << " samples followed, " << strayed << " did not";
        } else {
            // With one lane the list never shows, so the most rows seen stays at 0.
            EXPECT_EQ(mostRows, 0) << "one lane shows no list";
        }
        // "Converting k/n" counts the jobs started, then the finish.
        QStringList expected;
        for (int k = 1; k <= 5; ++k)
            expected << QString("Converting %1/5").arg(k);
        expected << "Finished Converting";
        EXPECT_EQ(titles, expected);

        // The final overall figures: the audio of every lane over the task's time.
        const QString shown = Text(*w, IDC_ELAPSED_OVERALL);
        const QStringList hms = shown.split(':');
        // The overall time is read either as H:M:S or as "12.34 s", the form short tasks show.
        const double elapsed = hms.size() == 3
                                   ? hms[0].toInt() * 3600 + hms[1].toInt() * 60 + hms[2].toDouble()
                                   : shown.chopped(2).toDouble(); // "12.34 s"
        ASSERT_GT(elapsed, 0.0) << shown.toStdString();
        const double speed = Text(*w, IDC_SPEED_OVERALL).trimmed().chopped(1).toDouble();
        // Speed times time must give back the 481 s of audio, within 2%.
        EXPECT_NEAR(speed * elapsed, audioSeconds, 0.02 * audioSeconds);

        // Whole blocks: nothing of another job between a job's start and its status.
        const auto lines = Lines(*w);
        // A start while a block is still open would mean two jobs' lines are mixed. Every block
        // must close with the OK status.
        bool open = false;
        int blocks = 0;
        for (const auto& line : lines) {
            if (line.text == kStartJobText) {
                EXPECT_FALSE(open) << "two jobs' lines mixed";
                open = true;
                ++blocks;
            } else if (line.text.startsWith("Converting status: ")) {
                EXPECT_TRUE(open);
                EXPECT_EQ(line.text.toStdString(), kStatusOkText);
                open = false;
            }
        }
        EXPECT_EQ(blocks, 5);
        EXPECT_EQ(lines.back().text.toStdString(), kFinishedText);
    }

    // The same sources through tavora-convert at its default.
    fx::TempFolder cli;
    const std::string cliOut = cli / "mp3";
    fx::ProcessSpec spec;
    spec.program = TAVORA_CONVERT;
    spec.args = {"-o", cliOut};
    for (const auto& name : names)
        spec.args.push_back(Source(name));
    // No Config.ini: the defaults, as the window's settings are here.
    spec.env = {{"HOME", cli / "home"}, {"XDG_CONFIG_HOME", cli / "config"}, {"LANG", "C.UTF-8"}};
    const fx::ProcessResult run = fx::RunProcess(spec);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    for (const auto& name : names) {
        // For example, lane_a.ogg becomes lane_a.mp3. The file from one lane must match the
        // 2-lane, 4-lane and command-line outputs byte for byte.
        const std::string mp3 = std::filesystem::path(name).stem().string() + ".mp3";
        const auto one = fx::ReadBytes(outputs[1] / mp3);
        ASSERT_FALSE(one.empty()) << mp3;
        EXPECT_TRUE(fx::InspectMp3(outputs[1] / mp3).ok) << mp3;
        for (const int lanes : {2, 4})
            EXPECT_TRUE(one == fx::ReadBytes(outputs[lanes] / mp3)) << mp3 << ", " << lanes;
        EXPECT_TRUE(one == fx::ReadBytes(cliOut + "/" + mp3)) << mp3 << " from tavora-convert";
    }
}

// Pause holds every lane; a confirmed Cancel stops them all within the bound
// of one lane and names every partial file; no queued job starts.
TEST_F(ConvProgTest, PauseHoldsEveryLaneAndCancelStopsThemAllWithinTheBound) {
    ScopedMessageResponder boxes;
    // The one queued answer is the Yes for the final Cancel.
    boxes->Answer(MsgResult::Yes);
    g_settings().lanes = 4;
    auto w = Window({"lane_a.ogg", "lane_b.ogg", "lane_c.ogg", "lane_d.ogg", "two.ogg"});
    const std::vector<std::string> running = {Output("lane_a.mp3"), Output("lane_b.mp3"),
                                              Output("lane_c.mp3"), Output("lane_d.mp3")};
    const auto sizes = [&] {
        std::vector<uintmax_t> s;
        for (const auto& path : running)
            s.push_back(std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0);
        return s;
    };
    enum { Starting, Paused, Checked, Resumed, Cancelled } phase = Starting;
    QElapsedTimer clock;
    std::vector<uintmax_t> frozen;
    QString overallAtPause;
    qint64 cancelMs = -1;
    RunModal(*w, [&] {
        switch (phase) {
        case Starting: {
            const auto now = sizes();
            const bool allWriting =
                std::all_of(now.begin(), now.end(), [](uintmax_t n) { return n > 0; });
            // The pause waits until all four outputs have bytes on disk and the list shows four
            // rows, so every lane is really writing.
            if (allWriting && w->LaneRows()->RowTexts().size() == 4) {
                Click(*w, IDC_PAUSE);
                EXPECT_EQ(Text(*w, IDC_PAUSE), "Resume");
                clock.start();
                phase = Paused;
            }
            break;
        }
        case Paused:
            if (clock.elapsed() >= 300) { // every encoder has reached its hold
                frozen = sizes();
                overallAtPause = Text(*w, IDC_DONE_OVERALL);
                clock.start();
                phase = Checked;
            }
            break;
        case Checked:
            if (clock.elapsed() >= 1000) {
                // While paused, neither the four file sizes nor the overall text may change.
                EXPECT_EQ(sizes(), frozen) << "a lane went on while paused";
                EXPECT_EQ(Text(*w, IDC_DONE_OVERALL), overallAtPause);
                Click(*w, IDC_PAUSE);
                clock.start();
                phase = Resumed;
            }
            break;
        case Resumed:
            if (clock.elapsed() >= 100) {
                EXPECT_NE(sizes(), frozen) << "every lane goes on after Resume";
                phase = Cancelled;
                QElapsedTimer cancel;
                cancel.start();
                Click(*w, IDC_CANCEL);
                cancelMs = cancel.elapsed();
            }
            break;
        case Cancelled:
            break;
        }
    });
    ASSERT_EQ(phase, Cancelled);
    EXPECT_GE(cancelMs, 0);
    // All lanes together must stop within 3.5 s.
    EXPECT_LE(cancelMs, 3500) << "about 3 s in all, not per lane";
    EXPECT_FALSE(std::filesystem::exists(Output("two.mp3"))) << "no queued job starts";

    // Every partial file is named in the log, and is a clean, shorter MP3.
    const auto lines = Lines(*w);
    for (const auto& path : running) {
        // Every partial file must have a log line that starts "The file <path> is incomplete: it
        // holds ".
        const std::string head = "The file " + path + " is incomplete: it holds ";
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const Line& l) {
            return l.text.toStdString().rfind(head, 0) == 0;
        })) << path;
    }
    const uint32_t start = platform::TickCount();
    while (JobWorkersRunning(*w->State()) && platform::TickCount() - start < 5000)
        platform::SleepMs(10);
    for (const auto& path : running) {
        const auto report = fx::InspectMp3(path);
        ASSERT_TRUE(report.ok) << path << ": " << report.error;
        // Once the workers have ended, each partial file must be a valid MP3 more than a second
        // short of 120 s.
        EXPECT_LT(double(report.frames) / report.rate, kLaneSeconds - 1.0) << path;
    }
}

// A failed file stops the task, but the file converting beside it finishes;
// then the window shows the final figures and offers the output folder.
TEST_F(ConvProgTest, AFailureInOneLaneLetsTheFileBesideItFinish) {
    ScopedMessageResponder boxes;
    g_settings().lanes = 2;
    const std::string doomed = *sources_ / "doomed4.ogg";
    ASSERT_TRUE(fx::WriteOgg(doomed, {44100, 2, 4.0})); // second longest: starts second
    fx::ProbedFiles files({Source("two.ogg"), doomed, Source("lane_a.ogg"), Source("three.ogg")});
    CConvProg w(nullptr, Fast());
    ASSERT_EQ(w.FillTasks(MemoryTableRows(files.Table()), false), 4u);
    // The doomed file is removed after listing, so its job fails when it starts.
    std::filesystem::remove(doomed);

    bool stopped = false;
    RunModal(w, [&] {
        const auto thread = w.State()->taskThread.load();
        if (!stopped && thread && thread->Finished()) {
            QCoreApplication::sendPostedEvents();
            stopped = true;
            EXPECT_FALSE(w.State()->Running());
            // The counts below show that only two jobs start: lane_a.ogg, and the doomed file
            // beside it. Nothing starts after the failure, and lane_a still runs to the end.
            EXPECT_EQ(w.windowTitle(), "Converting 2/4");
            EXPECT_EQ(Text(w, IDC_PAUSE), "Open Dir");
            EXPECT_FALSE(w.LaneRows()->isVisible());
            EXPECT_NE(Text(w, IDC_SPEED_OVERALL), "0.00x") << "the final figures";
            // In the stopped state, Pause acts as "Open Dir", which the test opener records.
            Click(w, IDC_PAUSE); // opens the output folder
            Click(w, IDC_CANCEL);
        }
    });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(opened_, std::vector<std::string>{out_ / "mp3/"});
    const auto lines = Lines(w);
    EXPECT_EQ(Count(lines, kStatusOkText), 1);
    EXPECT_EQ(Count(lines, kStatusErrorText), 1);
    EXPECT_EQ(Count(lines, kStartJobText), 2);
    const auto report = fx::InspectMp3(Output("lane_a.mp3"));
    ASSERT_TRUE(report.ok) << report.error;
    EXPECT_NEAR(double(report.frames) / report.rate, kLaneSeconds, 0.06) << "finished whole";
    for (const char* name : {"two.mp3", "three.mp3", "doomed4.mp3"})
        EXPECT_FALSE(std::filesystem::exists(Output(name))) << name;
}

// A task over within a second ends with its true times and speeds, and every
// control of the window has a name for assistive technology.
TEST_F(ConvProgTest, AShortTaskEndsWithItsTrueFiguresAndEveryControlIsNamed) {
    ScopedMessageResponder boxes;
    auto w = Window({"two.ogg"});
    bool finished = false;
    RunModal(*w, [&] {
        if (!finished && w->windowTitle() == "Finished Converting") {
            finished = true;
            Click(*w, IDC_CANCEL);
        }
    });
    ASSERT_TRUE(finished);
    // A task this short shows its times as one digit, two decimals and " s". They must not be
    // zero, and the speeds must be above 1x.
    const QRegularExpression elapsed("^\\d\\.\\d\\d s$");
    for (int id : {IDC_ELAPSED_CURRENT, IDC_ELAPSED_OVERALL}) {
        EXPECT_TRUE(elapsed.match(Text(*w, id)).hasMatch()) << Text(*w, id).toStdString();
        EXPECT_NE(Text(*w, id), "0.00 s");
    }
    for (int id : {IDC_SPEED_CURRENT, IDC_SPEED_OVERALL})
        EXPECT_GT(Text(*w, id).trimmed().chopped(1).toDouble(), 1.0) << Text(*w, id).toStdString();

    // Every widget that has a control id needs a non-empty accessible name. Widgets without an id
    // are skipped.
    for (QWidget* control : w->findChildren<QWidget*>()) {
        if (controls::ControlId(control) == controls::kNoControlId)
            continue;
        EXPECT_FALSE(control->accessibleName().isEmpty())
            << "control " << controls::ControlId(control);
    }
    EXPECT_EQ(w->ItemAs<QWidget>(IDC_DONE_OVERALL)->accessibleName(), "Done:");
    EXPECT_EQ(w->ItemAs<QWidget>(IDC_DONE_OVERALL)->accessibleDescription(), "Overall Progress");
    EXPECT_EQ(w->ItemAs<QWidget>(IDC_PAUSE)->accessibleName(), "Open Dir");
    EXPECT_FALSE(w->LaneRows()->accessibleName().isEmpty());
}

} // namespace
