// The main window's own costs, each beside a baseline measured in this run.
//
// Start: from spawning a process to its first painted window, for the program's
// start-up (application, single instance, CQUIVDlg initialised and shown) and
// for an empty QWidget program, alternating, the median of several runs each.
// Target: at most 2x the empty program.
//
// Rows: 10,000 rows filled through the real row sink on the GUI thread, as the
// loader replays them (the insert-row request, cells, colours and images, as
// AddFileEntry makes them),
// and sorted by Name and by Size(MB) through the row reader, beside the same
// rows filled straight into the report list on the GUI thread and std::sort of
// the keys. Targets, those the report list already meets: fill < 1 s, Name sort
// < 150 ms, Size sort < 60 ms.
#include "app/QUIVApp.h"
#include "app/SingleInstance.h"
#include "controls/ReportCtrl.h"
#include "filelist/FileColumns.h"
#include "filelist/FileEntryFiller.h"
#include "filelist/gui/FileTypeIcons.h"
#include "filelist/gui/QUIVDlg.h"
#include "filelist/gui/ReportRowSink.h"
#include "platform/Instance.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace tavora;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 10000;
constexpr int kStartRuns = 9;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Report(const char* what, double ms, double baselineMs, const char* target, bool ok) {
    std::printf("%-40s %9.2f ms   baseline %8.2f ms   ratio %6.2f   target %-10s %s\n", what, ms,
                baselineMs, baselineMs > 0 ? ms / baselineMs : 0.0, target, ok ? "ok" : "OVER");
}

// Ends the process as soon as the watched window has painted once.
class ExitOnPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // After this paint has reached the backing store.
            QTimer::singleShot(0, [] {
                std::fflush(nullptr);
                ::_exit(0);
            });
        }
        return false;
    }
};

int RunEmptyProgram(int argc, char** argv, bool text) {
    QApplication app(argc, argv);
    QWidget window;
    if (text) // what any window with a word on it pays: the fonts
        window.setWindowTitle(QString::number(QFontMetrics(window.font()).height()));
    window.resize(800, 600);
    ExitOnPaint exit;
    window.installEventFilter(&exit);
    window.show();
    return app.exec();
}

int RunMainWindow(int argc, char** argv) {
    // What main() and the application object do before the modal run.
    const auto t0 = Clock::now();
    const bool trace = qEnvironmentVariableIsSet("TAVORA_BENCH_TRACE");
    const auto step = [&](const char* what) {
        if (trace)
            std::fprintf(stderr, "%8.2f ms  %s\n", Ms(Clock::now() - t0), what);
    };
    platform::SetInstanceName("mainwindow_bench");
    QApplication app(argc, argv);
    step("application");
    app::ApplyColourScheme();
    filelist::FileTypeIcons::ChooseFallbackTheme();
    step("icon theme");
    app::SingleInstance instance(platform::InstanceName());
    instance.Claim();
    step("single instance");
    filelist::CQUIVDlg window;
    step("window constructed");
    ExitOnPaint exit;
    window.installEventFilter(&exit);
    window.InitDialog();
    step("window initialised");
    window.show();
    step("shown");
    return app.exec();
}

struct StartCost {
    double wallMs = -1; // spawn to exit
    double cpuMs = -1;  // the child's user and system time: steadier on a busy machine
};

StartCost SpawnAndWait(const char* self, const char* mode) {
    char* argv[] = {const_cast<char*>(self), const_cast<char*>(mode), nullptr};
    const auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0)
        return {};
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    StartCost cost;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return cost;
    cost.wallMs = Ms(Clock::now() - start);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    cost.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return cost;
}

void MeasureStart(const char* self) {
    struct Series {
        std::vector<double> wall, cpu;
        void Add(const StartCost& c) {
            if (c.wallMs < 0)
                std::puts("a start failed");
            wall.push_back(c.wallMs);
            cpu.push_back(c.cpuMs);
        }
    } empty, text, main;
    // One of each first, to warm the caches all of them use.
    SpawnAndWait(self, "--empty");
    SpawnAndWait(self, "--text");
    SpawnAndWait(self, "--main");
    for (int i = 0; i < kStartRuns; ++i) {
        empty.Add(SpawnAndWait(self, "--empty"));
        text.Add(SpawnAndWait(self, "--text"));
        main.Add(SpawnAndWait(self, "--main"));
    }
    const double mw = Median(main.wall), ew = Median(empty.wall);
    const double mc = Median(main.cpu), ec = Median(empty.cpu);
    Report("start to painted window, wall time", mw, ew, "<= 2x", mw <= 2 * ew);
    Report("start to painted window, CPU time", mc, ec, "<= 2x", mc <= 2 * ec);
    std::printf("(an empty window that measures one font: wall %.2f ms, CPU %.2f ms)\n",
                Median(text.wall), Median(text.cpu));
}

struct Row {
    filelist::FoundFile file;
    std::string size, modified;
};

std::vector<Row> MakeRows(std::mt19937& random) {
    static const char* words[] = {"Allegro", "bass",     "Coda",  "drums",  "Echo", "fugue",
                                  "groove",  "Hymn",     "intro", "Jazz",   "koto", "Lullaby",
                                  "march",   "Nocturne", "opus",  "Prelude"};
    std::uniform_int_distribution<int> word(0, 15), number(0, 999);
    std::uniform_int_distribution<uint64_t> bytes(100000, 120000000);
    std::vector<Row> rows(kRows);
    for (Row& r : rows) {
        r.file.name = std::string(words[word(random)]) + " " + words[word(random)] + " " +
                      std::to_string(number(random)) + ".ogg";
        // No such folder: the probe's open check fails at once, so the figures are
        // the sink's and the list's, not the disk's.
        r.file.fullPath =
            "/nonexistent/Music/" + std::string(words[word(random)]) + "/" + r.file.name;
        r.file.length = bytes(random);
        r.file.lastWrite = 1700000000 + number(random) * 86400;
        r.size = filelist::FormatSizeCell(static_cast<double>(r.file.length) / 1048576.0);
        r.modified = filelist::FormatModifiedCell(r.file.lastWrite);
    }
    return rows;
}

void MeasureRows() {
    std::mt19937 random(20261212);
    filelist::CQUIVDlg window;
    window.InitDialog();
    window.show();
    QApplication::processEvents();
    controls::CReportCtrl& list = *window.List();

    std::vector<double> fill, baseFill, byName, bySize, baseName, baseSize;
    for (int run = 0; run < 3; ++run) {
        const std::vector<Row> rows = MakeRows(random);

        // Baseline: the same cells straight into the list on the GUI thread.
        list.RemoveRows(controls::ITEM_ANY);
        std::vector<filelist::FileEntry> entries(kRows);
        list.SetRedraw(false);
        auto t0 = Clock::now();
        for (int i = 0; i < kRows; ++i) {
            const Row& r = rows[static_cast<size_t>(i)];
            const int row =
                list.InsertRow(controls::LVIF_TEXT | controls::LVIF_IMAGE | controls::LVIF_PARAM, i,
                               r.file.name, 0, 0, 0, &entries[static_cast<size_t>(i)]);
            list.SetCellText(row, filelist::COL_PATH, "/nonexistent/Music/");
            list.SetCellText(row, filelist::COL_TYPE, "Unknown");
            list.SetCellTextColour(row, filelist::COL_TYPE, controls::MakeColour(255, 0, 0), true);
            list.SetCellText(row, filelist::COL_SIZE, r.size);
            list.SetCellText(row, filelist::COL_MODIFIED, r.modified);
        }
        list.SetRedraw(true);
        baseFill.push_back(Ms(Clock::now() - t0));
        list.RemoveRows(controls::ITEM_ANY);

        // Through the sink on the GUI thread, as the loader replays its rows:
        // the insert-row request, the entry, every cell, colour and image.
        filelist::ReportRowSink sink(list, window.Target());
        filelist::FileTotals& totals = window.Totals();
        list.SetRedraw(false);
        t0 = Clock::now();
        for (const Row& r : rows) {
            int iconCache = -1;
            filelist::AddFileEntry(sink, totals, r.file, iconCache);
        }
        list.SetRedraw(true);
        fill.push_back(Ms(Clock::now() - t0));
        if (list.CountItems(controls::ITEM_ANY) != kRows)
            std::puts("sink fill: rows missing");

        std::vector<std::string> names;
        std::vector<double> sizes;
        for (const Row& r : rows) {
            names.push_back(r.file.name);
            sizes.push_back(static_cast<double>(r.file.length) / 1048576.0);
        }
        t0 = Clock::now();
        std::sort(names.begin(), names.end());
        baseName.push_back(Ms(Clock::now() - t0));
        t0 = Clock::now();
        std::sort(sizes.begin(), sizes.end());
        baseSize.push_back(Ms(Clock::now() - t0));

        list.SetSortKeys({{filelist::COL_NAME, 1}});
        t0 = Clock::now();
        list.SortRows(0, kRows - 1, true);
        byName.push_back(Ms(Clock::now() - t0));
        if (list.GetCellText(0, filelist::COL_NAME) != names.front())
            std::puts("Name sort: wrong first row");
        list.SetSortKeys({{filelist::COL_SIZE, 1}, {filelist::COL_NAME, 1}});
        t0 = Clock::now();
        list.SortRows(0, kRows - 1, true);
        bySize.push_back(Ms(Clock::now() - t0));
        if (static_cast<const filelist::FileEntry*>(list.GetRowData(0))->size != sizes.front())
            std::puts("Size sort: wrong first row");
        QApplication::processEvents();
        window.Totals() = {};
    }
    const double f = Median(fill), n = Median(byName), s = Median(bySize);
    Report("10,000 rows through the sink", f, Median(baseFill), "< 1000 ms", f < 1000);
    Report("sort by Name (reader)", n, Median(baseName), "< 150 ms", n < 150);
    Report("sort by Size(MB) (reader)", s, Median(baseSize), "< 60 ms", s < 60);
    list.RemoveRows(controls::ITEM_ANY);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (argc > 1 && std::strcmp(argv[1], "--empty") == 0)
        return RunEmptyProgram(argc, argv, false);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0)
        return RunEmptyProgram(argc, argv, true);
    if (argc > 1 && std::strcmp(argv[1], "--main") == 0)
        return RunMainWindow(argc, argv);

    // The children share a settings and runtime folder of their own.
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    MeasureStart(argv[0]);

    platform::SetInstanceName("mainwindow_bench");
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("TAVORA_BENCH_START_ONLY"))
        MeasureRows();
    return 0;
}
