// Progress window benchmark. The window handles the encoder's progress messages
// on the GUI thread; this measures what that costs beside the conversion's own
// CPU time, in the same run:
//  1. a real conversion shown in the window: CPU time of the whole process and of
//     the GUI thread, and the progress messages handled;
//  2. progress messages at the encoder's rate (one every 100 ms) for a few seconds,
//     each one repainting what changed: GUI-thread CPU as a share of one core;
//  3. a flood of messages, each handled and painted: the cost of one message.
#include "engine/Progress.h"
#include "platform/Instance.h"
#include "platform/MessageBox.h"
#include "task/MemoryTableRows.h"
#include "task/TaskStarter.h"
#include "task/gui/ConvProg.h"
#include "task/gui/DesktopProgress.h"
#include "tests/support/OggFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "filelist/FileEntryFiller.h"
#include "filelist/MemoryFileTable.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

using namespace tavora;
namespace fx = tavora::testing;

namespace {

double Seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}
double CpuOf(int who) {
    rusage u{};
    getrusage(who, &u);
    return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}
double ThreadCpu() {
    return CpuOf(RUSAGE_THREAD);
}
double ProcessCpu() {
    return CpuOf(RUSAGE_SELF);
}

// The desktop is left out: no session bus belongs in a measurement.
class NoDesktop : public task::DesktopProgress {
public:
    void SetProgress(double) override {}
    void ClearProgress() override {}
    void Notify(const std::string&, const std::string&) override {}
};

void SendProgress(task::CConvProg& w, float current, float overall) {
    platform::SendMessageTo(
        w.State()->window,
        platform::Message(engine::WM_CONV_PROGRESS, 0, 0,
                          std::make_unique<engine::ProgressPayload>(current, overall)));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    fx::TempFolder dir;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir / "config"));
    platform::SetInstanceName("convprog_bench");
    QApplication app(argc, argv);
    platform::SetMessageBoxPresenter(std::make_shared<platform::ConsoleMessagePresenter>());
    task::SetDesktopProgress(std::make_shared<NoDesktop>());

    // 1. A real conversion in the window.
    const double audioSeconds = 60.0;
    const std::string source = dir / "source.ogg";
    if (!fx::WriteOgg(source, {44100, 2, audioSeconds, 440.0, 0.5, 0.4f})) {
        std::fprintf(stderr, "cannot write the source\n");
        return 1;
    }
    g_settings().outputFolder = dir / "out/";
    filelist::MemoryFileTable table;
    {
        filelist::FileTotals totals;
        int icon = -1;
        filelist::AddFileEntry(table, totals, filelist::FoundFileFromPath(source), icon);
    }
    double convWall = 0, convCpu = 0, convGuiCpu = 0;
    uint32_t convMessages = 0;
    {
        task::TaskOptions options;
        options.startDelayMs = 0;
        task::CConvProg w(nullptr, options);
        w.FillTasks(task::MemoryTableRows(table), false);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (w.windowTitle() == "Finished Converting")
                w.EndDialog(0);
        });
        poll.start(50);
        const uint32_t messages0 = task::CConvProg::ProgressUpdateCount();
        const double cpu0 = ProcessCpu(), gui0 = ThreadCpu();
        QElapsedTimer wall;
        wall.start();
        w.DoModal();
        convWall = wall.elapsed() / 1000.0;
        convCpu = ProcessCpu() - cpu0;
        convGuiCpu = ThreadCpu() - gui0;
        convMessages = task::CConvProg::ProgressUpdateCount() - messages0;
    }

    // 2 and 3 on a window whose task waits before its (absent) first job.
    task::TaskOptions idle;
    idle.startDelayMs = 60000;
    auto* w = new task::CConvProg(nullptr, idle); // left to the process's end
    w->InitDialog();
    w->show();
    QCoreApplication::processEvents();

    // The same timer with and without a message: the difference is the window's.
    const auto atEncoderRate = [&](bool withMessages, double& cpu, double& seconds) {
        const int ticks = 50; // five seconds at the encoder's rate
        int sent = 0;
        QTimer encoder;
        QObject::connect(&encoder, &QTimer::timeout, [&] {
            ++sent;
            if (withMessages)
                SendProgress(*w, float(sent % 100) + 0.37f, float(sent) / 2.0f + 0.11f);
            if (sent == ticks)
                QCoreApplication::exit();
        });
        const double cpu0 = ThreadCpu();
        QElapsedTimer wall;
        wall.start();
        encoder.start(100);
        QApplication::exec();
        cpu = ThreadCpu() - cpu0;
        seconds = wall.elapsed() / 1000.0;
    };
    double idleCpu = 0, idleSeconds = 0, rateCpu = 0, rateSeconds = 0;
    atEncoderRate(false, idleCpu, idleSeconds);
    atEncoderRate(true, rateCpu, rateSeconds);
    const int rateMessages = 50;

    const int flood = 3000;
    const double flood0 = ThreadCpu();
    for (int i = 0; i < flood; ++i) {
        SendProgress(*w, float(i % 1000) / 10.0f, float(i % 997) / 10.0f);
        QCoreApplication::processEvents(); // paints what changed, as at 100 ms apart
    }
    const double perMessage = (ThreadCpu() - flood0) / flood;

    std::printf("Progress window, offscreen platform \"%s\"\n",
                qPrintable(QGuiApplication::platformName()));
    std::printf("conversion of %.0f s of audio in the window: %.2f s wall, %.2f s CPU "
                "(%.0f%% of one core), %u progress messages\n",
                audioSeconds, convWall, convCpu, 100.0 * convCpu / convWall, convMessages);
    std::printf("  GUI thread during it: %.3f s CPU = %.2f%% of one core, %.2f%% of the "
                "conversion's CPU\n",
                convGuiCpu, 100.0 * convGuiCpu / convWall, 100.0 * convGuiCpu / convCpu);
    std::printf("baseline, the same 100 ms timer without messages: GUI thread %.3f s CPU in "
                "%.2f s = %.2f%% of one core\n",
                idleCpu, idleSeconds, 100.0 * idleCpu / idleSeconds);
    std::printf("messages at the encoder's rate (%d in %.2f s): GUI thread %.3f s CPU = "
                "%.2f%% of one core, %.2f%% above the baseline (target: under 2%%)\n",
                rateMessages, rateSeconds, rateCpu, 100.0 * rateCpu / rateSeconds,
                100.0 * (rateCpu / rateSeconds - idleCpu / idleSeconds));
    std::printf("one message handled and painted: %.1f us; at 10 per second %.3f%% of one "
                "core, %.3f%% of the conversion's CPU per second\n",
                perMessage * 1e6, perMessage * 10 * 100.0,
                100.0 * perMessage * 10 / (convCpu / convWall));
    std::fflush(stdout);
    // The idle window's task thread still sleeps: leave without waiting for it.
    ::_exit(0);
}
