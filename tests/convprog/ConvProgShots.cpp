// Opens the progress window in one state on a light or dark palette, for a look
// on a real display (it prints READY and holds) or a saved picture (--out).
//   convprog_shots running|lanes2|lanes4|finished|failed|unchecked [--dark] [--lanes n]
//                  [--out file.png] [--hold ms]
// The lanes states run two or four lanes, each busy; the others run --lanes lanes (default 1).
// "unchecked" loses one write in the tests' stand-in encoder, so that an MP3 fails its check.
#include "app/QUIVApp.h"
#include "engine/EncoderLibrary.h"
#include "engine/Progress.h"
#include "platform/Files.h"
#include "platform/Instance.h"
#include "platform/MessageBox.h"
#include "task/MemoryTableRows.h"
#include "task/TaskStarter.h"
#include "task/gui/ConvProg.h"
#include "task/gui/LaneList.h"
#include "tests/convprog/ConvProgSupport.h"
#include "tests/support/OggFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>

using namespace tavora;
namespace fx = tavora::testing;

// The program parses the state and options, writes generated Ogg sources into a temporary folder,
// sets up the settings and opens CConvProg modally. A 20 ms poll waits for the requested state; at
// most once it saves the picture, prints READY, and after the hold time stops the task and closes
// the window.
int main(int argc, char** argv) {
    // With no state, or with --help, the program prints the usage line and exits with 2.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr,
                     "usage: %s running|lanes2|lanes4|finished|failed|unchecked [--dark] "
                     "[--lanes n] [--out file.png] [--hold ms]\n",
                     argv[0]);
        return 2;
    }
    const std::string state = argv[1];
    bool dark = false;
    std::string out;
    int holdMs = 0;
    int lanes = 1;
    // Options after the state may come in any order. An option that needs a value is ignored when
    // it comes last, unknown words are skipped, and atoi turns a non-number into 0.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dark") == 0)
            dark = true;
        else if (std::strcmp(argv[i], "--lanes") == 0 && i + 1 < argc)
            lanes = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc)
            holdMs = std::atoi(argv[++i]);
    }

    fx::TempFolder dir;
    // The config location is pointed inside the temporary folder before QApplication exists, so
    // this run does not use the user's own configuration.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir / "config"));
    platform::SetInstanceName("convprog_shots");
    QApplication app(argc, argv);
    // Unlike the palette helper in the log test, the dark request stays set for the whole run.
    if (dark) // the program's own dark scheme
        qputenv("TAVORA_COLOR_SCHEME", "dark");
    app::ApplyColourScheme();
    platform::SetMessageBoxPresenter(std::make_shared<platform::ConsoleMessagePresenter>());

    std::vector<std::string> sources;
    // Each source is written at once, and its path is kept in order. The "failed" state depends on
    // this order, because it removes sources[1].
    const auto add = [&](const char* name, fx::OggSpec spec) {
        sources.push_back(dir / name);
        fx::WriteOgg(sources.back(), spec);
    };
    if (state == "lanes2" || state == "lanes4") {
        // The lanes states set the lane count themselves, overriding --lanes. The long sources
        // keep every lane busy while the picture is taken.
        lanes = state == "lanes2" ? 2 : 4;
        add("Concerto in D minor - Allegro.ogg", {44100, 2, 240.0, 440.0});
        add("Symphony No. 5 in C minor - I. Allegro con brio.ogg", {48000, 2, 230.0, 330.0});
        add("Quartet.ogg", {44100, 2, 220.0, 550.0});
        add("Étude Op. 10 No. 3.ogg", {44100, 1, 210.0, 660.0});
        add("Sonata.ogg", {44100, 2, 2.0});
    } else if (state == "running") {
        add("Concerto in D minor - Allegro.ogg", {44100, 2, 240.0, 440.0});
        add("Sonata.ogg", {44100, 2, 2.0});
    } else if (state == "unchecked") {
        add("Prelude.ogg", {44100, 2, 3.0});
        add("Toccata.ogg", {44100, 2, 1.0});
        // For the "unchecked" state, a library is loaded from the executable's folder and its
        // shimConfigure entry is found. If either step fails, the program exits with 1 before any
        // window opens.
        const std::string shim = platform::ExecutableFolder() + "/libtavora_encoder_shim_full.so";
        void* handle = dlopen(shim.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto configure =
            handle ? reinterpret_cast<void (*)(int, uint32_t, int)>(dlsym(handle, "shimConfigure"))
                   : nullptr;
        if (!configure) {
            std::fprintf(stderr, "cannot load %s\n", shim.c_str());
            return 1;
        }
        configure(5, 0, 10); // the output of one chunk is lost without a word
        // Conversions are pointed at the loaded library before FillTasks, so the jobs use it.
        engine::SetEncoderLibraryName(shim);
    } else if (state == "failed") {
        add("Prelude.ogg", {44100, 2, 1.5});
        add("Missing fugue.ogg", {44100, 2, 1.0});
        add("Toccata.ogg", {44100, 2, 1.0});
    } else {
        add("Prelude.ogg", {44100, 2, 1.5});
        add("Nocturne for strings.ogg", {22050, 1, 1.0});
        add("Toccata.ogg", {48000, 2, 2.0});
    }
    g_settings().outputFolder = dir / "Music/Converted/";
    // The lane count is narrowed to int16_t to match the settings field.
    g_settings().lanes = static_cast<int16_t>(lanes);
    fx::ProbedFiles files(sources);

    task::TaskOptions options;
    options.startDelayMs = 0;
    task::CConvProg window(nullptr, options);
    window.FillTasks(task::MemoryTableRows(files.Table()), false);
    // The second file is removed only after the jobs were listed, so that job fails when its
    // conversion starts rather than being dropped from the list.
    if (state == "failed")
        std::filesystem::remove(sources[1]);

    bool ready = false;
    QElapsedTimer since;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto& s = *window.State();
        const auto thread = s.taskThread.load();
        bool reached = false;
        // Both lanes states wait until the window is visible, the lane list shows exactly 2 or 4
        // rows, the overall part is past 8%, and label 1087 no longer reads "00:00:00".
        if (state == "lanes2" || state == "lanes4")
            reached = window.isVisible() &&
                      window.LaneRows()->RowTexts().size() == (state == "lanes2" ? 2 : 4) &&
                      engine::OverallPercent(s) > 8.0f &&
                      window.ItemAs<QLabel>(1087)->text() != "00:00:00";
        else if (state == "running")
            reached = window.isVisible() &&
                      engine::CurrentPercent(s, s.tasks[0].totalSamples) > 30.0f &&
                      window.ItemAs<QLabel>(1087)->text() != "00:00:00";
        else
            reached = thread && thread->Finished() && since.isValid() && since.elapsed() > 1200;
        // The timer starts on the first poll that sees the thread finished; later polls measure
        // from there.
        if (thread && thread->Finished() && !since.isValid())
            since.start(); // let the timer's column fit and the last lines land
        // The ready flag makes the picture, the READY line and the timer below happen only once,
        // even though the poll keeps firing.
        if (!ready && reached) {
            ready = true;
            if (!out.empty())
                window.grab().save(QString::fromStdString(out));
            std::printf("READY\n");
            std::fflush(stdout);
            // The lambda captures locals by reference, which is fine because they live until
            // DoModal returns. It stops the task, waits up to 3 s for its threads, then ends the
            // dialog; with a hold of 0 this happens on the next event-loop turn.
            QTimer::singleShot(holdMs, [&] {
                window.State()->Stop();
                task::WaitForTaskThreads(*window.State(), 3000);
                window.EndDialog(0);
            });
        }
    });
    poll.start(20);
    window.DoModal();
    return 0;
}
