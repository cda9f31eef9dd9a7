// Adding 10,000 small Ogg Vorbis files through the loading worker into a shown
// report list (offscreen), from the start of the run to the sorted list with
// its totals, against a plain loop that opens and probes the same files with
// libvorbisfile on one thread, measured in the same run on a warm cache.
// Targets: at most 1.5x the loop, and at most 2 s.
#include "controls/Processing.h"
#include "controls/ReportCtrl.h"
#include "filelist/FileColumns.h"
#include "filelist/gui/FileListHost.h"
#include "filelist/gui/FileLoader.h"
#include "tests/support/OggFixture.h"

#include <vorbis/vorbisfile.h>

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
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

// The file list of a window: eight columns, the busy dialog, the entries.
class BenchWindow : public QWidget, public filelist::FileListHost, public filelist::FileRowSink {
public:
    BenchWindow() {
        list_ = new controls::CReportCtrl(this);
        (new QVBoxLayout(this))->addWidget(list_);
        for (int c = 0; c < filelist::kFileColumnCount; ++c) {
            const auto& info = filelist::kFileColumns[static_cast<size_t>(c)];
            list_->AddColumn(c, info.header, controls::LVCFMT_LEFT, info.defaultWidth);
        }
        list_->SetSortKeys({{0, 1}, {3, 0}});
        busy_ = new controls::CProcessing(this);
        busy_->Create();
        busy_->hide();
        loader_ = std::make_unique<filelist::CFileLoader>(*this);
        resize(1000, 700);
        show();
    }
    ~BenchWindow() override { loader_.reset(); }

    filelist::CFileLoader& Loader() { return *loader_; }
    int Rows() const { return list_->CountItems(controls::ITEM_ANY); }

    QWidget* Window() override { return this; }
    controls::CReportCtrl& List() override { return *list_; }
    controls::CProcessing& BusyDialog() override { return *busy_; }
    filelist::FileRowSink& RowSink() override { return *this; }
    void DeleteEntry(filelist::FileEntry* entry) override { entries_.erase(entry); }
    filelist::FileTotals& Totals() override { return totals_; }
    void ShowFileTotals() override {}
    void ShowSelectionSummary() override {}
    void SetStatusPane(int, const std::string&, const std::string&) override {}
    void StartTotalsTimer() override {}

    int InsertRow() override {
        auto entry = std::make_unique<filelist::FileEntry>();
        const int row =
            list_->InsertRow(controls::LVIF_TEXT | controls::LVIF_IMAGE | controls::LVIF_PARAM,
                             Rows(), "", 0, 0, 0, entry.get());
        if (row >= 0)
            entries_[entry.get()] = std::move(entry);
        return row;
    }
    filelist::FileEntry* Entry(int row) override {
        return static_cast<filelist::FileEntry*>(list_->GetRowData(row));
    }
    void SetCellText(int row, int column, const std::string& text) override {
        list_->SetCellText(row, column, text);
    }
    void SetCellTextColour(int row, int column, filelist::CellColour c) override {
        list_->SetCellTextColour(row, column, controls::MakeColour(c.red, c.green, c.blue), true);
    }

    filelist::FileTotals totals_;

private:
    controls::CReportCtrl* list_ = nullptr;
    controls::CProcessing* busy_ = nullptr;
    std::map<filelist::FileEntry*, std::unique_ptr<filelist::FileEntry>> entries_;
    std::unique_ptr<filelist::CFileLoader> loader_;
};

double LoadThroughWorker(const std::vector<std::string>& paths, int* rows) {
    BenchWindow window;
    QCoreApplication::processEvents();
    const auto start = Clock::now();
    window.Loader().LoadFiles(paths);
    window.Loader().WaitUntilIdle(-1);
    const double seconds = Seconds(Clock::now() - start);
    *rows = window.Rows();
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
