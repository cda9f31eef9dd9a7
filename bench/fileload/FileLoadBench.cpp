// Adding 10,000 small Ogg Vorbis files through the loading worker into the
// shown main window (offscreen), from the start of the run to the sorted list with
// its totals, against a plain loop that opens and probes the same files with
// libvorbisfile on one thread, measured in the same run on a warm cache.
// Targets: at most 1.5x the loop, and at most 2 s.
//
// Then Add Folder over a library of 10,000 files in 500 album folders (under
// 25 artist folders), through the real command with a scripted folder picker,
// against a bare recursive walk (std::filesystem) plus the same probe loop.
// Target: at most 1.5x the bare walk, and the window repaints at least every
// 100 ms while loading. The library is made once and kept under the build
// folder.
#include "controls/FolderDialog.h"
#include "controls/ReportCtrl.h"
#include "filelist/gui/FileLoader.h"
#include "filelist/gui/MainWindowFiles.h"
#include "filelist/gui/MainWindowIds.h"
#include "filelist/gui/QUIVDlg.h"
#include "tests/support/OggFixture.h"

#include <vorbis/vorbisfile.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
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

constexpr int kArtists = 25;
constexpr int kAlbumsPerArtist = 20;
constexpr int kTracksPerAlbum = 20;

// The library, made once: a marker file says it is complete.
bool MakeLibrary(const std::string& root) {
    const std::string marker = root + "/.complete";
    if (std::filesystem::exists(marker))
        return true;
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    std::filesystem::create_directories(root, ec);
    const std::string first = root + "/.first.ogg";
    if (!testing::WriteOgg(first, {22050, 1, 0.3}))
        return false;
    const std::vector<uint8_t> bytes = testing::ReadBytes(first);
    for (int a = 0; a < kArtists; ++a)
        for (int b = 0; b < kAlbumsPerArtist; ++b) {
            char folder[128];
            std::snprintf(folder, sizeof folder, "/Artist %02d/Album %02d", a, b);
            std::filesystem::create_directories(root + folder, ec);
            for (int t = 0; t < kTracksPerAlbum; ++t) {
                char name[64];
                std::snprintf(name, sizeof name, "/%02d Track.ogg", t + 1);
                if (!testing::WriteBytes(root + folder + name, bytes))
                    return false;
            }
        }
    return testing::WriteText(marker, "");
}

double BareWalkAndProbe(const std::string& root, int* files) {
    const auto start = Clock::now();
    std::vector<std::string> paths;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root))
        if (item.is_regular_file() && item.path().extension() == ".ogg" &&
            item.path().filename().string()[0] != '.')
            paths.push_back(item.path().string());
    const double probe = ProbeLoop(paths);
    *files = static_cast<int>(paths.size());
    (void)probe;
    return Seconds(Clock::now() - start);
}

struct FolderRun {
    double seconds = 0;
    int rows = 0;
    double longestPaintGapMs = 0;
    int paints = 0;
};

// Repaints of the status bar, asked for every 40 ms while the load runs (more
// often than a person could see, and sparingly enough not to slow the load).
class PaintClock : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const qint64 now = timer.nsecsElapsed();
            if (last >= 0)
                longestNs = std::max(longestNs, now - last);
            last = now;
            ++paints;
        }
        return false;
    }
    QElapsedTimer timer;
    qint64 last = -1;
    qint64 longestNs = 0;
    int paints = 0;
};

FolderRun AddFolderThroughWindow(const std::string& root) {
    FolderRun result;
    filelist::CQUIVDlg window;
    window.Create();
    window.show();
    QCoreApplication::processEvents();
    controls::ScopedFolderPickerDriver picker([&](QFileDialog&) {
        return controls::FolderPickerOutcome{true,
                                             {QUrl::fromLocalFile(QString::fromStdString(root))}};
    });
    PaintClock clock;
    window.StatusBar()->installEventFilter(&clock);
    QTimer ask;
    ask.setInterval(40);
    QObject::connect(&ask, &QTimer::timeout, [&] { window.StatusBar()->update(); });
    QEventLoop loop;
    QObject::connect(&window, &filelist::CQUIVDlg::LoadFinished, &loop, &QEventLoop::quit);

    const auto start = Clock::now();
    clock.timer.start();
    ask.start();
    window.OnCommand(filelist::ID_ADD_FOLDER);
    loop.exec();
    result.seconds = Seconds(Clock::now() - start);
    ask.stop();
    window.StatusBar()->removeEventFilter(&clock);
    result.rows = window.List()->CountItems(controls::ITEM_ANY);
    result.longestPaintGapMs = static_cast<double>(clock.longestNs) / 1e6;
    result.paints = clock.paints;
    window.Files().Loader().WaitUntilIdle(-1);
    return result;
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
    if (rows != kFiles)
        return 1;

    const std::string library = std::string(TAVORA_BENCH_DATA) + "/library";
    if (!MakeLibrary(library)) {
        std::fprintf(stderr, "cannot make the library under %s\n", library.c_str());
        return 1;
    }
    int found = 0;
    BareWalkAndProbe(library, &found); // warms the cache
    double bare = 1e9;
    FolderRun best;
    best.seconds = 1e9;
    double longestGap = 0;
    for (int run = 0; run < kRuns; ++run) {
        bare = std::min(bare, BareWalkAndProbe(library, &found));
        const FolderRun folderRun = AddFolderThroughWindow(library);
        longestGap = std::max(longestGap, folderRun.longestPaintGapMs);
        if (folderRun.seconds < best.seconds)
            best = folderRun;
    }
    std::printf("\nAdd Folder: %d files in %d album folders, rows added: %d (best of %d runs)\n",
                found, kArtists * kAlbumsPerArtist, best.rows, kRuns);
    std::printf("bare recursive walk + probe loop : %7.3f s\n", bare);
    std::printf(
        "Add Folder through the window    : %7.3f s  (%.2fx the bare loop; target <= 1.5x)\n",
        best.seconds, best.seconds / bare);
    std::printf("longest gap between repaints while loading: %.1f ms over %d repaints "
                "(worst of %d runs; target <= 100 ms)\n",
                longestGap, best.paints, kRuns);
    return best.rows == found ? 0 : 1;
}
