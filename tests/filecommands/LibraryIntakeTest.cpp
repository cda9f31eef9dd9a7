// Bringing a library in: Add Folder, drops on the list, paths handed over,
// files already listed, and the bulk commands during a load.
#include "tests/filecommands/ListWindow.h"

#include "controls/FolderDialog.h"
#include "controls/ProcessFlags.h"
#include "filelist/FileColumns.h"
#include "filelist/gui/FileDrop.h"
#include "filelist/gui/MainWindowIds.h"
#include "platform/MessageBox.h"
#include "tests/support/OggFixture.h"

#include <QAbstractItemView>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <tuple>

namespace tavora::testing {
namespace {

using filelist::COL_NAME;
using filelist::COL_PATH;
using filelist::FileEntry;

// decodeName turns the path's local bytes into a QString the way Qt does for file names, so the
// URL points at the same bytes even when they are not UTF-8.
QUrl UrlOf(const std::string& path) {
    return QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
}

// The tree mixes what Add Folder must take with what it must pass over; the fixture loads nothing,
// and each test opens its own window.
class LibraryIntakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        controls::SetSortingFlag(0);
        // Besides Ogg files at several depths and with varied extension case, the tree holds a
        // JPEG, a hidden folder and a folder whose name is not UTF-8.
        ASSERT_TRUE(WriteTree(root_.Path(), {
                                                "Music/Loose.ogg",
                                                "Music/cover.jpg",
                                                "Music/Artist/Album One/01 Intro.ogg",
                                                "Music/Artist/Album One/02 Song.OGG",
                                                "Music/Artist/Album Two/Disc 2/01 Encore.oga",
                                                "Music/.hidden/secret.ogg",
                                                "Music/Caf\xE9/Caf\xE9.ogg",
                                                "Other/Single.ogg",
                                            }));
        // Loop points back at Music, so a walk that followed it would list the Music files again;
        // the expected rows have each file once.
        ASSERT_EQ(::symlink("..", (root_ / "Music/Artist/Loop").c_str()), 0);
        // The one folder too deep to read, which AddFolder's test expects in pane 1 and in one
        // box.
        ASSERT_TRUE(MakeTooDeepFolder(root_ / "Music/Deep"));
    }

    // Name, Path cell and relative folder of every row, in list order.
    std::vector<std::tuple<std::string, std::string, std::string>> Rows(ListWindow& window) {
        // A row without an entry is shown as "<no entry>" so the comparison fails visibly instead
        // of dereferencing null.
        std::vector<std::tuple<std::string, std::string, std::string>> rows;
        for (int row = 0; row < window.Rows(); ++row) {
            const auto* entry = static_cast<const FileEntry*>(window.List().GetRowData(row));
            rows.emplace_back(window.List().GetCellText(row, COL_NAME),
                              window.List().GetCellText(row, COL_PATH),
                              entry ? entry->relativeFolder : "<no entry>");
        }
        return rows;
    }

    // Sends a drag over the list and a drop of mime, as a file manager would.
    static void Drop(ListWindow& window, QMimeData& mime, bool* indicatorWhileDragging = nullptr) {
        // Events go to the viewport, at its centre, in the order enter, move, drop.
        QWidget* viewport = window.List().viewport();
        const QPoint at = viewport->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime,
                              Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime,
                            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        EXPECT_TRUE(move.isAccepted());
        // The drag offers copy, move and link; the list must pick copy.
        EXPECT_EQ(move.dropAction(), Qt::CopyAction);
        if (indicatorWhileDragging)
            *indicatorWhileDragging = window.Dlg().DropTarget()->IndicatorShown();
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        EXPECT_FALSE(window.Dlg().DropTarget()->IndicatorShown());
    }

    static void WaitForLoad(ListWindow& window) {
        // Settling before and after the wait lets events posted around the load be handled before
        // the checks.
        Settle();
        ASSERT_TRUE(window.Loader().WaitUntilIdle(20000));
        Settle();
    }

    TempFolder root_;
    platform::ScopedMessageResponder boxes_;
};

using Expected = std::vector<std::tuple<std::string, std::string, std::string>>;

TEST_F(LibraryIntakeTest, AddFolderTakesSeveralFoldersAndGivesEveryOggFileOnceWithItsFolder) {
    ListWindow window;
    std::vector<std::string> titles;
    bool severalAllowed = false;
    controls::ScopedFolderPickerDriver picker([&](QFileDialog& dialog) {
        titles.push_back(dialog.windowTitle().toStdString());
        // Several folders can be chosen only if an item view of the picker allows extended
        // selection.
        for (auto* view : dialog.findChildren<QAbstractItemView*>())
            severalAllowed |= view->selectionMode() == QAbstractItemView::ExtendedSelection;
        return controls::FolderPickerOutcome{true,
                                             {UrlOf(root_ / "Music"), UrlOf(root_ / "Other")}};
    });
    // Shift+F6 is the command's key.
    QTest::keyClick(&window.List(), Qt::Key_F6, Qt::ShiftModifier);
    WaitForLoad(window);

    EXPECT_EQ(titles, std::vector<std::string>{"Add a Folder of Audio Files"});
    EXPECT_TRUE(severalAllowed);
    const std::string m = root_ / "Music/";
    // Rows are sorted by name, and each relative folder starts at the chosen folder's own name;
    // .oga and .OGG count, while cover.jpg, the hidden folder, Loop and Deep give no row.
    EXPECT_EQ(Rows(window), (Expected{
                                {"01 Encore.oga", m + "Artist/Album Two/Disc 2/",
                                 "Music/Artist/Album Two/Disc 2"},
                                {"01 Intro.ogg", m + "Artist/Album One/", "Music/Artist/Album One"},
                                {"02 Song.OGG", m + "Artist/Album One/", "Music/Artist/Album One"},
                                {"Caf\xE9.ogg", m + "Caf\xE9/", "Music/Caf\xE9"},
                                {"Loose.ogg", m, "Music"},
                                {"Single.ogg", root_ / "Other/", "Other"},
                            }));
    // Six files reached the totals, matching the six rows.
    EXPECT_EQ(window.Totals().fileCount, 6);
    // The unreadable folder is told once, in the status bar and one box.
    EXPECT_EQ(window.Pane(1), " 1 folder could not be read");
    EXPECT_EQ(boxes_->Texts(), std::vector<std::string>{"1 folder could not be read."});
    // The name that is not UTF-8 shows with a replacement character.
    const int cafe = 3;
    EXPECT_EQ(window.List().model()->index(cafe, COL_NAME).data().toString(),
              QString::fromUtf8("Caf\xEF\xBF\xBD.ogg"));
}

TEST_F(LibraryIntakeTest, CancelledFolderPickerAddsNothing) {
    ListWindow window;
    controls::ScopedFolderPickerDriver picker([](QFileDialog&) {
        return controls::FolderPickerOutcome{false, {}};
    });
    // Sent by command id instead of the key; a cancelled picker adds no rows and shows no box.
    window.Dlg().OnCommand(filelist::ID_ADD_FOLDER);
    WaitForLoad(window);
    EXPECT_EQ(window.Rows(), 0);
    EXPECT_EQ(boxes_->Count(), 0u);
}

TEST_F(LibraryIntakeTest, DropOfFilesAndFoldersAddsThemWithTheFrameShownWhileDragging) {
    ListWindow window;
    QMimeData mime;
    // As a file manager writes it: the Latin-1 name percent-encoded byte for byte.
    const std::string list = "file://" + root_.Path() + "/Music/Artist/Album%20One\r\n" +
                             "# a comment line\r\n" + "file://" + root_.Path() +
                             "/Music/Caf%E9/Caf%E9.ogg\r\n" + "file://localhost" + root_.Path() +
                             "/Other/Single.ogg\r\n";
    // The list uses CRLF line ends, a comment line to skip, %20 for a space and a localhost host;
    // every entry must still resolve to a local path.
    mime.setData(QStringLiteral("text/uri-list"), QByteArray::fromStdString(list));
    bool indicator = false;
    Drop(window, mime, &indicator);
    EXPECT_TRUE(indicator);
    WaitForLoad(window);

    // A dropped folder gives its files a relative folder of its own name; dropped files get an
    // empty one.
    EXPECT_EQ(Rows(window), (Expected{
                                {"01 Intro.ogg", root_ / "Music/Artist/Album One/", "Album One"},
                                {"02 Song.OGG", root_ / "Music/Artist/Album One/", "Album One"},
                                {"Caf\xE9.ogg", root_ / "Music/Caf\xE9/", ""},
                                {"Single.ogg", root_ / "Other/", ""},
                            }));
    EXPECT_EQ(boxes_->Count(), 0u);
}

TEST_F(LibraryIntakeTest, DropWithARemoteAddressAddsNothingAndSaysSoOnce) {
    ListWindow window;
    QMimeData mime;
    // Two local paths and two remote ones: one remote address is enough to refuse the whole drop,
    // local entries included, with a single box.
    mime.setUrls({UrlOf(root_ / "Other/Single.ogg"), UrlOf(root_ / "Music"),
                  QUrl(QStringLiteral("https://example.org/song.ogg")),
                  QUrl(QStringLiteral("sftp://host/music/b.ogg"))});
    Drop(window, mime);
    WaitForLoad(window);
    EXPECT_EQ(window.Rows(), 0);
    EXPECT_EQ(boxes_->Texts(), std::vector<std::string>{filelist::kRemoteDropText});

    // Something that is no list of addresses is not taken at all.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    // Plain text is refused already at drag enter, so no frame is shown.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.List().viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(window.Dlg().DropTarget()->IndicatorShown());
}

TEST_F(LibraryIntakeTest, FilesAlreadyListedAreNotAddedTwiceAndTheEndSaysHowMany) {
    ListWindow window;
    // A hard link and a symlinked folder reach Single.ogg under other names; both must be taken as
    // already listed.
    ASSERT_EQ(::link((root_ / "Other/Single.ogg").c_str(), (root_ / "Hardlink.ogg").c_str()), 0);
    ASSERT_EQ(::symlink("Other", (root_ / "Alias").c_str()), 0);
    // Each step adds paths to the same window and gives the rows expected after it and pane 1's
    // text; the first step finds no duplicate, so pane 1 only shows the selection state.
    const struct {
        std::vector<std::string> paths;
        int rows;
        std::string notice;
    } steps[] = {
        {{root_ / "Other"}, 1, " No file selected"},
        // The same folder again, the same file by a link and by a second name.
        {{root_ / "Other", root_ / "Alias/Single.ogg", root_ / "Hardlink.ogg"},
         1,
         " 3 files were already in the list"},
        // A new file and an old one in one go.
        {{root_ / "Music/Loose.ogg", root_ / "Other/Single.ogg"},
         2,
         " 1 file was already in the list"},
    };
    for (const auto& step : steps) {
        int done = 0;
        // The callback runs once per AddPaths call, after that call's load.
        window.Dlg().AddPaths(step.paths, [&] { ++done; });
        WaitForLoad(window);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(window.Rows(), step.rows);
        EXPECT_EQ(window.Totals().fileCount, step.rows);
        EXPECT_EQ(window.Pane(1), step.notice);
    }
    // Duplicates are told only in pane 1, never in a box.
    EXPECT_EQ(boxes_->Count(), 0u);
}

// Paths handed over during a load wait for it, then come in; LoadFinished
// marks the end of each load.
TEST_F(LibraryIntakeTest, PathsGivenDuringALoadAreAddedAfterIt) {
    ListWindow window;
    const auto bytes = ReadBytes(root_ / "Other/Single.ogg");
    std::vector<std::string> many;
    for (int i = 0; i < 200; ++i) {
        many.push_back(root_ / NumberedOgg("many", i));
        ASSERT_TRUE(WriteBytes(many.back(), bytes));
    }
    // 2 ms per file keeps the 200-file load running when the second AddPaths arrives.
    window.BeforeEachFile([] { QThread::msleep(2); });
    int finished = 0;
    QObject::connect(&window.Dlg(), &filelist::CQUIVDlg::LoadFinished, [&] { ++finished; });
    std::vector<int> rowsWhenDone;
    window.Dlg().AddPaths(many, [&] { rowsWhenDone.push_back(window.Rows()); });
    // Rows appearing shows the first load is under way.
    QTRY_VERIFY_WITH_TIMEOUT(window.Rows() > 0, 5000);
    window.Dlg().AddPaths({root_ / "Other"}, [&] { rowsWhenDone.push_back(window.Rows()); });
    QTRY_COMPARE_WITH_TIMEOUT(rowsWhenDone.size(), size_t{2}, 20000);
    WaitForLoad(window);

    // The second callback saw 201 rows: Other's file came in only after all 200 copies, and each
    // load emitted LoadFinished once.
    EXPECT_EQ(rowsWhenDone, (std::vector<int>{200, 201}));
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(window.Rows(), 201);
}

// A bulk command during a load takes effect on every row read before it; no
// row read before it appears afterwards.
TEST_F(LibraryIntakeTest, BulkCommandsDuringALoadLeaveNoRowToComeBack) {
    const auto bytes = ReadBytes(root_ / "Other/Single.ogg");
    std::vector<std::string> many;
    for (int i = 0; i < 400; ++i) {
        many.push_back(root_ / NumberedOgg("bulk", i));
        ASSERT_TRUE(WriteBytes(many.back(), bytes));
    }
    // Each command runs in a fresh window on the same 400 copies.
    enum class Command { RemoveAll, SelectAllThenRemoveSelected, SelectAll };
    for (const Command command :
         {Command::RemoveAll, Command::SelectAllThenRemoveSelected, Command::SelectAll}) {
        ListWindow window;
        // Slow enough that a batch of rows is read and waiting when the command comes.
        window.BeforeEachFile([] { QThread::msleep(3); });
        window.Dlg().AddPaths(many);
        QTRY_VERIFY_WITH_TIMEOUT(window.Rows() > 0, 5000);
        QTest::qWait(20);
        switch (command) {
        case Command::RemoveAll:
            window.Commands().RemoveFileRows(false);
            break;
        case Command::SelectAllThenRemoveSelected:
            window.Commands().SelectAllRows();
            window.Commands().RemoveFileRows(true);
            break;
        case Command::SelectAll:
            window.Commands().SelectAllRows();
            break;
        }
        // Counts taken right after the command must still hold once the load is idle.
        const int rowsAfterCommand = window.Rows();
        const int selectedAfterCommand = window.List().CountItems(controls::ITEM_SELECTED);
        WaitForLoad(window);
        QTest::qWait(50);
        EXPECT_EQ(window.Rows(), rowsAfterCommand) << static_cast<int>(command);
        // Fewer than 400 rows in every case: the command ends the load, SelectAll included.
        EXPECT_LT(window.Rows(), 400);
        EXPECT_EQ(window.List().CountItems(controls::ITEM_SELECTED), selectedAfterCommand);
        if (command == Command::SelectAll)
            EXPECT_EQ(selectedAfterCommand, rowsAfterCommand);
        else
            EXPECT_EQ(rowsAfterCommand, 0);
        // Totals agree with the rows left.
        EXPECT_EQ(window.Totals().fileCount, window.Rows());
    }
}

} // namespace
} // namespace tavora::testing
