// Several files at once in the progress window: twenty real-length files
// through the real window at the default number of lanes (one per online
// CPU), against the same window with one lane and against tavora-convert at
// its default, all in the same run. The window's runs include its 500 ms
// start delay. Prints the ratios, the CPU used over each task as a share of
// all cores, and the GUI thread's own CPU at four lanes.
// Run: <build>/bin/lanes_bench [rounds]   (offscreen unless QT_QPA_PLATFORM says otherwise)
#include "bench/convert/BenchSupport.h"
#include "filelist/FileEntryFiller.h"
#include "filelist/MemoryFileTable.h"
#include "platform/Instance.h"
#include "platform/MessageBox.h"
#include "task/MemoryTableRows.h"
#include "task/gui/ConvProg.h"
#include "task/gui/DesktopProgress.h"
#include "tests/support/OggFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace tavora;
namespace fs = std::filesystem;
namespace fx = tavora::testing;

namespace {

constexpr double kSeconds = 83.0;
constexpr int kFiles = 20;

double Seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}
double CpuOf(int who) {
    rusage u{};
    getrusage(who, &u);
    return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

class NoDesktop : public task::DesktopProgress {
public:
    void SetProgress(double) override {}
    void ClearProgress() override {}
    void Notify(const std::string&, const std::string&) override {}
};

struct WindowRun {
    double wall = 0, cpu = 0, guiCpu = 0;
    bool ok = false;
};

// One batch through the real progress window with the given Lanes setting.
WindowRun RunWindow(const filelist::MemoryFileTable& table, const std::string& out, int lanes) {
    fs::remove_all(out);
    fs::create_directories(out);
    g_settings().outputFolder = out + "/";
    g_settings().lanes = static_cast<int16_t>(lanes);
    WindowRun run;
    task::CConvProg w(nullptr, task::TaskOptions{}); // the default start delay included
    if (w.FillTasks(task::MemoryTableRows(table), false) != static_cast<size_t>(kFiles))
        return run;
    // The finish is seen from the title, so that no poll of ours adds to the
    // GUI thread's time; a stop by an error is looked for only twice a second.
    QObject::connect(&w, &QWidget::windowTitleChanged, [&](const QString& title) {
        if (title == "Finished Converting") {
            run.ok = true;
            QTimer::singleShot(0, [&] { w.EndDialog(0); });
        }
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto thread = w.State()->taskThread.load();
        if (!run.ok && !w.State()->Running() && thread && thread->Finished())
            w.EndDialog(1);
    });
    poll.start(500);
    const double cpu0 = CpuOf(RUSAGE_SELF), gui0 = CpuOf(RUSAGE_THREAD);
    QElapsedTimer wall;
    wall.start();
    w.DoModal();
    run.wall = wall.elapsed() / 1000.0;
    run.cpu = CpuOf(RUSAGE_SELF) - cpu0;
    run.guiCpu = CpuOf(RUSAGE_THREAD) - gui0;
    return run;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    fx::TempFolder dir;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir / "config"));
    platform::SetInstanceName("lanes_bench");
    QApplication app(argc, argv);
    platform::SetMessageBoxPresenter(std::make_shared<platform::ConsoleMessagePresenter>());
    task::SetDesktopProgress(std::make_shared<NoDesktop>());
    const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));

    // One generated file under twenty names: every job has the same work.
    const std::string first = dir / "in/song01.ogg";
    fs::create_directories(dir / "in");
    if (!bench::WriteMusicLikeOgg(first, 44100, kSeconds)) {
        std::fprintf(stderr, "cannot write %s\n", first.c_str());
        return 1;
    }
    std::vector<std::string> sources = {first};
    for (int i = 2; i <= kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "in/song%02d.ogg", i);
        fs::copy_file(first, dir / name);
        sources.push_back(dir / name);
    }
    filelist::MemoryFileTable table;
    {
        filelist::FileTotals totals;
        for (const auto& source : sources) {
            int icon = -1;
            filelist::AddFileEntry(table, totals, filelist::FoundFileFromPath(source), icon);
        }
    }
    const std::string out = dir / "out";
    std::vector<std::string> cli = {TAVORA_CONVERT, "--output", out};
    cli.insert(cli.end(), sources.begin(), sources.end());
    const std::vector<std::string> env = {"HOME=" + (dir / "home"),
                                          "XDG_CONFIG_HOME=" + (dir / "config"),
                                          "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};

    std::printf("%d files of %.0f s, %ld online CPUs, %d round(s)\n", kFiles, kSeconds, cores,
                rounds);
    std::printf("%-30s %8s %8s %9s %12s\n", "run", "wall s", "CPU s", "all cores", "GUI thread");
    const auto print = [&](const char* name, double wall, double cpu, double gui) {
        std::printf("%-30s %8.2f %8.2f %8.0f%% ", name, wall, cpu, 100.0 * cpu / (wall * cores));
        if (gui >= 0)
            std::printf("%10.2f%%\n", 100.0 * gui / wall);
        else
            std::printf("%11s\n", "-");
    };
    for (int round = 0; round < rounds; ++round) {
        // Interleaved, so that a change in the machine's load falls on all alike.
        const WindowRun byDefault = RunWindow(table, out, 0);
        const WindowRun oneLane = RunWindow(table, out, 1);
        fs::remove_all(out);
        const bench::Measure command = bench::RunMeasured(cli, env);
        const WindowRun fourLanes = RunWindow(table, out, 4);
        if (!byDefault.ok || !oneLane.ok || !command.ok || !fourLanes.ok) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        print("window, default lanes", byDefault.wall, byDefault.cpu, byDefault.guiCpu);
        print("window, Lanes = 1", oneLane.wall, oneLane.cpu, oneLane.guiCpu);
        print("tavora-convert, default", command.wall, command.cpu, -1);
        print("window, Lanes = 4", fourLanes.wall, fourLanes.cpu, fourLanes.guiCpu);
        std::printf("window default / tavora-convert: %.3fx (target: at most 1.15x)\n",
                    byDefault.wall / command.wall);
        std::printf("window Lanes = 1 / window default: %.3fx (target: above 1)\n",
                    oneLane.wall / byDefault.wall);
        std::printf("CPU over the default window's task: %.0f%% of all cores (target: 90%%)\n",
                    100.0 * byDefault.cpu / (byDefault.wall * cores));
        std::printf("GUI thread at 4 lanes: %.2f%% of one core (target: under 2%%)\n\n",
                    100.0 * fourLanes.guiCpu / fourLanes.wall);
        std::fflush(stdout);
    }
    return 0;
}
