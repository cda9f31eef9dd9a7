// Adding files: the dialog, the worker, the busy dialog, the end of a run.
#include "tests/filecommands/ListWindow.h"

#include "controls/ProcessFlags.h"
#include "filelist/FileColumns.h"
#include "filelist/gui/FileDialog.h"
#include "platform/MessageBox.h"
#include "tests/support/OggFixture.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <new>

namespace tavora::testing {
namespace {

using filelist::COL_CHANNEL;
using filelist::COL_DURATION;
using filelist::COL_FREQUENCY;
using filelist::COL_NAME;
using filelist::COL_PATH;
using filelist::COL_TYPE;
using filelist::FileEntry;

// Each test builds its own ListWindow. The fixture gives it a scratch folder for generated Ogg
// files, a file-dialog responder that returns the paths given to Choose and records each request,
// and a message-box responder that counts boxes instead of showing them.
class LoaderTest : public ::testing::Test {
protected:
    // The sorting flag is global, and a cancelled run is checked to leave it at zero, so each test
    // starts with it at zero.
    void SetUp() override { controls::SetSortingFlag(0); }

    std::string Ogg(const std::string& name, OggSpec spec = {}) {
        const std::string path = folder_ / name;
        // EXPECT rather than ASSERT: a failed write is reported, but the path is still returned
        // and the later checks fail on the missing file.
        EXPECT_TRUE(WriteOgg(path, spec));
        return path;
    }
    // Adds paths through the Add command and waits for the run to end.
    void Add(ListWindow& window, std::vector<std::string> paths) {
        // Choose must come before OnAddFiles, since the command opens the dialog and takes its
        // answer. On timeout the ASSERT ends only this helper, so callers go on with whatever rows
        // exist.
        dialog_->Choose(std::move(paths));
        window.Loader().OnAddFiles();
        ASSERT_TRUE(window.Loader().WaitUntilIdle(20000));
    }
    // The totals equal what the rows hold: nothing is counted twice or lost.
    static void ExpectTotalsMatchRows(ListWindow& window) {
        // The sums come from each row's FileEntry. The 1e-9 tolerance allows for the doubles being
        // added in a different order than the totals were.
        double size = 0, duration = 0;
        for (int row = 0; row < window.Rows(); ++row) {
            const auto* entry = static_cast<const FileEntry*>(window.List().GetRowData(row));
            ASSERT_NE(entry, nullptr);
            size += entry->size;
            duration += entry->duration;
        }
        EXPECT_EQ(window.Totals().fileCount, window.Rows());
        EXPECT_NEAR(window.Totals().totalSize, size, 1e-9);
        EXPECT_NEAR(window.Totals().totalDuration, duration, 1e-9);
    }

    TempFolder folder_;
    filelist::ScopedFileDialogResponder dialog_;
    platform::ScopedMessageResponder boxes_;
};

TEST_F(LoaderTest, ThreeFilesBecomeSortedRowsWithTheirCellsAndTotals) {
    ListWindow window;
    const auto c = Ogg("c.ogg", {.rate = 22050, .channels = 1, .seconds = 2.5});
    const auto a = Ogg("a.ogg", {.rate = 44100, .channels = 2, .seconds = 1.2});
    const auto b = Ogg("b.ogg", {.rate = 48000, .channels = 2, .seconds = 0.5});
    // The files are added in the order c, a, b. The list shows them sorted by name, so every
    // column vector below is in a, b, c order.
    Add(window, {c, a, b});

    const auto requests = dialog_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].filter, "Ogg File (*.ogg *.oga)");
    EXPECT_EQ(requests[0].defaultSuffix, "ogg");

    EXPECT_EQ(window.Column(COL_NAME), (std::vector<std::string>{"a.ogg", "b.ogg", "c.ogg"}));
    EXPECT_EQ(window.Column(COL_PATH), std::vector<std::string>(3, folder_.Path() + "/"));
    EXPECT_EQ(window.Column(COL_TYPE), std::vector<std::string>(3, "OGG"));
    // Durations are cut to whole seconds, not rounded: 1.2 s shows 00:00:01 and 2.5 s shows
    // 00:00:02. The 0.5 s of b.ogg is below one second, so its cell is empty.
    EXPECT_EQ(window.Column(COL_DURATION), (std::vector<std::string>{"00:00:01", "", "00:00:02"}));
    EXPECT_EQ(window.Column(COL_FREQUENCY),
              (std::vector<std::string>{"44100 Hz", "48000 Hz", "22050 Hz"}));
    EXPECT_EQ(window.Column(COL_CHANNEL),
              (std::vector<std::string>{"2 (Stereo)", "2 (Stereo)", "1 (Mono)"}));
    ExpectTotalsMatchRows(window);
    // 2.5 + 1.2 + 0.5 = 4.2 s. The 0.01 tolerance covers encoded lengths that are not exactly the
    // requested seconds.
    EXPECT_NEAR(window.Totals().totalDuration, 4.2, 0.01);

    EXPECT_EQ(window.Pane(0).substr(0, 10), "3 file(s) ");
    EXPECT_EQ(window.Pane(0), window.PaneTip(0));
    // The pane 1 text has a leading space that its tool tip lacks.
    EXPECT_EQ(window.Pane(1), " No file selected");
    EXPECT_EQ(window.PaneTip(1), "No file selected");
    EXPECT_EQ(window.windowTitle(), "Tavora");
    EXPECT_EQ(window.List().GetHeaderItemImage(0), 1);
    EXPECT_EQ(window.List().GetHeaderItemImage(1), 0);
    EXPECT_FALSE(window.BusyDialog().isVisible());
    EXPECT_EQ(window.Loader().ListBusyFlag().load(), 0);
    EXPECT_EQ(boxes_->Count(), 0u);
}

TEST_F(LoaderTest, SameFileTwiceGivesOneRowAndUnusableOrMissingFilesAreHandled) {
    ListWindow window;
    const auto song = Ogg("song.ogg");
    const auto broken = folder_ / "broken.ogg";
    ASSERT_TRUE(WriteText(broken, "not an ogg stream at all"));
    // deleted.ogg is never written and gets no row, while broken.ogg gets a row marked unusable.
    // The second Add repeats song.ogg, which is not added again and is reported in pane 1.
    Add(window, {song, broken, folder_ / "deleted.ogg"});
    Add(window, {song});

    EXPECT_EQ(window.Column(COL_NAME), (std::vector<std::string>{"broken.ogg", "song.ogg"}));
    EXPECT_EQ(window.Column(COL_TYPE), (std::vector<std::string>{"Unknown", "OGG"}));
    EXPECT_EQ(window.Pane(1), " 1 file was already in the list");
    // Row 0 is broken.ogg, because it sorts before song.ogg.
    const auto* entry = static_cast<const FileEntry*>(window.List().GetRowData(0));
    EXPECT_EQ(entry->unusable, 1);
    EXPECT_EQ(window.List().GetCellTextColour(0, COL_TYPE), controls::MakeColour(255, 0, 0));
    EXPECT_EQ(window.List().GetCellBackColour(0, COL_NAME), controls::kBandUnusable);
    ExpectTotalsMatchRows(window);
}

TEST_F(LoaderTest, CancelledDialogChangesNothing) {
    ListWindow window;
    // Cancel makes the dialog answer with no files, so no run starts and both panes stay blank.
    dialog_->Cancel();
    window.Loader().OnAddFiles();
    EXPECT_FALSE(window.Loader().IsLoading());
    EXPECT_EQ(window.Rows(), 0);
    EXPECT_EQ(window.Pane(0), "");
    EXPECT_EQ(window.Pane(1), "");
}

// A long run: the busy dialog appears after half a second with the file being
// read, and Cancel keeps what was added, sorted and counted.
TEST_F(LoaderTest, LongRunShowsTheBusyDialogAndCancelKeepsTheRowsSoFar) {
    ListWindow window;
    const auto one = Ogg("one.ogg", {.seconds = 0.2});
    const auto bytes = ReadBytes(one);
    std::vector<std::string> paths;
    for (int i = 0; i < 1000; ++i) {
        // The names run from f1000 down to f1, so they arrive in reverse order. Each one is a byte
        // copy of the same real file.
        paths.push_back(folder_ / NumberedOgg("f", 1000 - i));
        ASSERT_TRUE(WriteBytes(paths.back(), bytes));
    }
    // A slow window: each row takes 2 ms to insert.
    window.BeforeEachFile([] { QThread::msleep(2); });
    dialog_->Choose(paths);
    window.Loader().OnAddFiles();
    QTRY_COMPARE_WITH_TIMEOUT(window.windowTitle(),
                              "Loading files, this may takes up to minutes, please wait...", 5000);

    QTRY_VERIFY_WITH_TIMEOUT(window.BusyDialog().isVisible(), 5000);
    // The busy title starts with "Reading" and two spaces, and ends with the name of the file
    // being read.
    EXPECT_EQ(window.BusyDialog().windowTitle().left(9), "Reading  ");
    EXPECT_TRUE(window.BusyDialog().windowTitle().endsWith(".ogg"));
    // A close request is ignored while files load.
    window.Dlg().close();
    EXPECT_TRUE(window.Dlg().isVisible());
    EXPECT_FALSE(window.Dlg().Closing());
    auto* cancel = window.BusyDialog().ItemAs<QPushButton>(controls::CProcessing::kCancelId);
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Waiting for idle after Cancel makes sure the rows and totals are final before they are read.
    ASSERT_TRUE(window.Loader().WaitUntilIdle(20000));

    EXPECT_GT(window.Rows(), 0);
    EXPECT_LT(window.Rows(), 1000);
    ExpectTotalsMatchRows(window);
    const auto names = window.Column(COL_NAME);
    // std::string compares bytes, so this holds only if the list sorts these names the same way,
    // with f10.ogg before f2.ogg.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(controls::SortingFlag(), 0);
    EXPECT_FALSE(window.BusyDialog().isVisible());
    EXPECT_EQ(window.windowTitle(), "Tavora");
}

// A second Add while a run is adding ends that run after its current file;
// the new dialog opens and its files are added after the first run finished.
TEST_F(LoaderTest, AddDuringALoadStopsItAndStartsAnother) {
    ListWindow window;
    const auto bytes = ReadBytes(Ogg("x.ogg", {.seconds = 0.2}));
    std::vector<std::string> first;
    // 300 files at 2 ms each give the second Add time to arrive while the first run is still
    // going.
    for (int i = 0; i < 300; ++i) {
        first.push_back(folder_ / NumberedOgg("a", i));
        ASSERT_TRUE(WriteBytes(first.back(), bytes));
    }
    window.BeforeEachFile([] { QThread::msleep(2); });
    dialog_->Choose(first);
    window.Loader().OnAddFiles();
    // Waiting for a first row proves the first run has started before the second Add cuts in.
    QTRY_VERIFY_WITH_TIMEOUT(window.Rows() > 0, 5000);

    const auto z = Ogg("zz.ogg");
    Add(window, {z});
    EXPECT_EQ(dialog_->Requests().size(), 2u);
    // A completed first run plus zz.ogg would be 301 rows, so fewer means the first run stopped
    // early.
    EXPECT_LT(window.Rows(), 301);
    // zz.ogg sorts after every a-name, so being last also shows that the merged rows are sorted.
    EXPECT_EQ(window.Column(COL_NAME).back(), "zz.ogg");
    ExpectTotalsMatchRows(window);
    EXPECT_EQ(window.windowTitle(), "Tavora");
}

TEST_F(LoaderTest, FailureWhileAddingShowsTheBoxAndKeepsTheRowsAdded) {
    ListWindow window;
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i)
        paths.push_back(Ogg(NumberedOgg("s", i), {.seconds = 0.2}));
    int read = 0;
    // The fourth file read throws bad_alloc on the worker. The three files before it stay as rows,
    // and the run ends with one error box.
    window.BeforeEachFile([&] {
        if (++read == 4)
            throw std::bad_alloc();
    });
    Add(window, paths);

    ASSERT_EQ(boxes_->Count(), 1u);
    EXPECT_EQ(boxes_->Boxes()[0].text, "An Error Occurred While Loading Files!");
    EXPECT_EQ(boxes_->Boxes()[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(window.Rows(), 3);
    ExpectTotalsMatchRows(window);
    EXPECT_EQ(window.windowTitle(), "Tavora");
    // The busy flag must return to zero even though the run ended by an exception.
    EXPECT_EQ(window.Loader().ListBusyFlag().load(), 0);
}

} // namespace
} // namespace tavora::testing
