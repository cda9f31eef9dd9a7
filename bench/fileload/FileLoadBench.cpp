// Adding 10,000 small Ogg Vorbis files through the loading worker into the
// shown main window (offscreen), from the start of the run to the sorted list with
// its totals, against a plain loop that opens and probes the same files with
// libvorbisfile on one thread, measured in the same run on a warm cache.
// Targets: at most 1.5x the loop, and at most 2 s.
#include "controls/ReportCtrl.h"
#include "filelist/gui/FileLoader.h"
#include "filelist/gui/MainWindowFiles.h"
#include "filelist/gui/QUIVDlg.h"
#include "tests/support/OggFixture.h"

#include <vorbis/vorbisfile.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace tavora;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 10000;
constexpr int kRuns = 3;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// What the loop does per file: what any probe of an Ogg Vorbis file must do.
double ProbeLoop(const std::vector<std::string>& paths) {
    const auto start = Clock::now();
    double seconds = 0;
    for (const std::string& path : paths) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            continue;
        OggVorbis_File vf;
        if (ov_open_callbacks(file, &vf, nullptr, 0, OV_CALLBACKS_DEFAULT) < 0) {
            ov_clear(&vf);
            std::fclose(file);
            continue;
        }
        const vorbis_info* info = ov_info(&vf, -1);
        seconds += static_cast<double>(ov_pcm_total(&vf, -1)) / static_cast<double>(info->rate);
        ov_clear(&vf);
    }
    if (seconds <= 0)
        std::fprintf(stderr, "probe loop read nothing\n");
    return Seconds(Clock::now() - start);
}

double LoadThroughWorker(const std::vector<std::string>& paths, int* rows) {
    filelist::CQUIVDlg window;
    window.Create();
    window.show();
    QCoreApplication::processEvents();
    filelist::CFileLoader& loader = window.Files().Loader();
    const auto start = Clock::now();
    loader.LoadFiles(paths);
    loader.WaitUntilIdle(-1);
    const double seconds = Seconds(Clock::now() - start);
    *rows = window.List()->CountItems(controls::ITEM_ANY);
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::TempFolder home;
    // The main window's settings and profile stay in the run's own folder.
    qputenv("HOME", home.Path().c_str());
    qputenv("XDG_CONFIG_HOME", home.Path().c_str());
    QApplication app(argc, argv);

    testing::TempFolder folder;
    // Three kinds of file under shuffled names, so the end-of-load sort has work.
    std::vector<std::vector<uint8_t>> kinds;
    for (const testing::OggSpec& spec :
         {testing::OggSpec{44100, 2, 1.0}, testing::OggSpec{22050, 1, 0.5},
          testing::OggSpec{48000, 2, 0.3}}) {
        const std::string path = folder / "kind.ogg";
        if (!testing::WriteOgg(path, spec))
            return 1;
        kinds.push_back(testing::ReadBytes(path));
    }
    std::vector<std::string> paths;
    std::mt19937 random(7);
    for (int i = 0; i < kFiles; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/track %05u.ogg",
                      static_cast<unsigned>(random() % 100000));
        paths.push_back(folder.Path() + name + std::to_string(i));
        paths.back() += ".ogg";
        if (!testing::WriteBytes(paths.back(), kinds[static_cast<size_t>(i) % kinds.size()]))
            return 1;
    }

    ProbeLoop(paths); // warms the cache
    double loop = 1e9, worker = 1e9;
    int rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        loop = std::min(loop, ProbeLoop(paths));
        worker = std::min(worker, LoadThroughWorker(paths, &rows));
    }
    std::printf("files: %d, rows added: %d (best of %d runs, warm cache)\n", kFiles, rows, kRuns);
    std::printf("plain probe loop, one thread : %7.3f s\n", loop);
    std::printf(
        "loading worker into the list : %7.3f s  (%.2fx the loop; target <= 1.5x, <= 2 s)\n",
        worker, worker / loop);
    return rows == kFiles ? 0 : 1;
}
