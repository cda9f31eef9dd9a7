// The file commands: rename, remove, select all, open and properties.
#include "tests/filecommands/ListWindow.h"

#include "controls/ProcessFlags.h"
#include "filelist/FileColumns.h"
#include "filelist/gui/FileDialog.h"
#include "filelist/gui/FilePropertiesDlg.h"
#include "filelist/gui/FileShell.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "tests/support/OggFixture.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace tavora::testing {
namespace {

using filelist::COL_NAME;
using filelist::COL_TYPE;
using filelist::FileEntry;

// Records what the commands ask of the desktop.
class RecordingShell : public filelist::FileShell {
public:
    // Records each requested path and returns whatever answer holds, so a test can make opening
    // fail without a desktop.
    OpenResult Open(const std::string& path) override {
        opened.push_back(path);
        return answer;
    }
    void ShowProperties(QWidget*, const std::string& path, const FileEntry*) override {
        properties.push_back(path);
    }
    // Opened by default; the open test switches it to NoAssociation to reach the message box.
    OpenResult answer = OpenResult::Opened;
    std::vector<std::string> opened, properties;
};

// Each test starts with a.ogg, b.ogg and c.ogg, 1.5 s each, loaded through the scripted file
// dialog with the recording shell installed; TearDown puts back the shell that was there before.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A set sorting flag makes conversion refuse to start (see RefusedWhileLoadingOrSorting),
        // so every test starts with it clear.
        controls::SetSortingFlag(0);
        shell_ = std::make_shared<RecordingShell>();
        // SetFileShell hands back the shell it replaces; keeping it lets TearDown restore it.
        previousShell_ = filelist::SetFileShell(shell_);
        for (const char* name : {"a.ogg", "b.ogg", "c.ogg"})
            ASSERT_TRUE(WriteOgg(folder_ / name, {.seconds = 1.5}));
        // The responder must be scripted before OnAddFiles, which opens the dialog and takes these
        // three paths as the choice.
        dialog_->Choose({folder_ / "a.ogg", folder_ / "b.ogg", folder_ / "c.ogg"});
        window_ = std::make_unique<ListWindow>();
        window_->Loader().OnAddFiles();
        // The files are read in the background; the three rows are only there once the loader is
        // idle.
        ASSERT_TRUE(window_->Loader().WaitUntilIdle(20000));
        // Rows come sorted by name, so rows 0, 1 and 2 are a.ogg, b.ogg and c.ogg throughout.
        ASSERT_EQ(window_->Rows(), 3);
    }
    void TearDown() override {
        window_.reset();
        filelist::SetFileShell(previousShell_);
    }
    void Select(std::initializer_list<int> rows) {
        // Clears every row's selection first, so the rows given end up the only selected ones; an
        // empty list selects nothing.
        window_->List().ApplyItemFlagsToAll(controls::ITEM_ANY, controls::ITEM_UNSELECTED);
        for (int row : rows)
            window_->List().ApplyItemFlags(row, controls::ITEM_SELECTED);
    }
    // Types name into the open editor and commits it with Enter.
    void TypeAndCommit(const QString& name) {
        // The asserts stop the helper early when F2 did not open an editor.
        QWidget* editor = reinterpret_cast<QWidget*>(window_->List().Editor());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(window_->List().IsCellEditing());
        // Ctrl+A selects the old name so the typed text replaces it instead of being inserted.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    TempFolder folder_;
    filelist::ScopedFileDialogResponder dialog_;
    platform::ScopedMessageResponder boxes_;
    std::shared_ptr<RecordingShell> shell_;
    std::shared_ptr<filelist::FileShell> previousShell_;
    std::unique_ptr<ListWindow> window_;
};

TEST_F(CommandsTest, RenameMovesTheFileAndKeepsTheEntry) {
    Select({1});
    QTest::keyClick(&window_->List(), Qt::Key_F2);
    EXPECT_EQ(window_->List().EditOriginalText(), "b.ogg");
    TypeAndCommit("renamed.mp3");
    Settle();

    EXPECT_EQ(window_->List().GetCellText(1, COL_NAME), "renamed.mp3");
    EXPECT_TRUE(platform::FileExists(folder_ / "renamed.mp3"));
    // The old name is gone, so the file was moved rather than copied.
    EXPECT_FALSE(platform::FileExists(folder_ / "b.ogg"));
    // The entry is not probed again: still an Ogg file that converts.
    EXPECT_EQ(window_->List().GetCellText(1, COL_TYPE), "OGG");
    EXPECT_EQ(static_cast<const FileEntry*>(window_->List().GetRowData(1))->unusable, 0);
    EXPECT_EQ(boxes_->Count(), 0u);
}

// Three refused names: one that already exists, one reaching the folder above, one going into a
// subfolder; each fails with a box and neither file changes by a byte.
TEST_F(CommandsTest, RenameNeverReplacesAFileNorLeavesTheFolder) {
    const auto before = ReadBytes(folder_ / "a.ogg");
    const auto target = ReadBytes(folder_ / "c.ogg");
    for (const QString& name : {QString("c.ogg"), QString("../up.ogg"), QString("sub/x.ogg")}) {
        Select({0});
        QTest::keyClick(&window_->List(), Qt::Key_F2);
        TypeAndCommit(name);
        Settle();
        EXPECT_EQ(window_->List().GetCellText(0, COL_NAME), "a.ogg") << name.toStdString();
    }
    EXPECT_EQ(boxes_->Texts(), std::vector<std::string>(3, "Fail to Rename File!"));
    EXPECT_EQ(ReadBytes(folder_ / "a.ogg"), before);
    EXPECT_EQ(ReadBytes(folder_ / "c.ogg"), target);
    EXPECT_FALSE(platform::FileExists(folder_.Path() + "/../up.ogg"));
}

// A double click is the row's Convert Selected; it never opens the name
// editor, whether or not the row was selected before, and whether or not it
// converts (an unusable row opens no progress window).
TEST_F(CommandsTest, DoubleClickOnANameNeverStartsAnEdit) {
    // Text instead of an Ogg stream, so this row is loaded as unusable.
    ASSERT_TRUE(WriteText(folder_ / "broken.ogg", "not an ogg stream"));
    window_->Dlg().AddPaths({folder_ / "broken.ogg"});
    ASSERT_TRUE(window_->Loader().WaitUntilIdle(20000));
    // Sorted in: a, b, broken, c.
    const int row = 2;
    ASSERT_EQ(window_->List().GetCellText(row, COL_NAME), "broken.ogg");
    // The second pass selects and focuses the row first, the state in which a click on an item
    // view's current selected cell can start an edit.
    for (const bool selectedBefore : {false, true}) {
        Select(selectedBefore ? std::initializer_list<int>{row} : std::initializer_list<int>{});
        if (selectedBefore)
            window_->List().ApplyItemFlags(row, controls::ITEM_FOCUSED);
        QWidget* viewport = window_->List().viewport();
        const QPoint at =
            window_->List().visualRect(window_->List().model()->index(row, COL_NAME)).center();
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        Settle();
        EXPECT_FALSE(window_->List().IsCellEditing()) << selectedBefore;
        EXPECT_EQ(window_->List().GetCellText(row, COL_NAME), "broken.ogg");
    }
    EXPECT_EQ(boxes_->Count(), 0u);
}

// An edit that leaves a name which is not UTF-8 as it was renames nothing,
// although the editor shows it with replacement characters.
TEST_F(CommandsTest, UnchangedEditOfANonUtf8NameRenamesNothing) {
    ASSERT_TRUE(WriteOgg(folder_ / "Caf\xE9.ogg", {.seconds = 0.5}));
    window_->Dlg().AddPaths({folder_ / "Caf\xE9.ogg"});
    ASSERT_TRUE(window_->Loader().WaitUntilIdle(20000));
    const std::vector<std::string> names = window_->Column(COL_NAME);
    // Names are compared as raw bytes; if no row matches, find gives end and row equals the row
    // count, which the next assert rejects.
    const int row =
        static_cast<int>(std::find(names.begin(), names.end(), "Caf\xE9.ogg") - names.begin());
    ASSERT_LT(row, window_->Rows());
    Select({row});
    QTest::keyClick(&window_->List(), Qt::Key_F2);
    ASSERT_TRUE(window_->List().IsCellEditing());
    // Return with no typing: the editor holds the replacement-character text, which must be taken
    // as unchanged rather than as a new name.
    QTest::keyClick(reinterpret_cast<QWidget*>(window_->List().Editor()), Qt::Key_Return);
    Settle();
    EXPECT_EQ(window_->List().GetCellText(row, COL_NAME), "Caf\xE9.ogg");
    EXPECT_TRUE(platform::FileExists(folder_ / "Caf\xE9.ogg"));
    EXPECT_EQ(boxes_->Count(), 0u);
}

// The selection summary reads the rows' states once, however many are selected.
TEST_F(CommandsTest, SelectionSummaryIsOnePass) {
    Select({0, 1, 2});
    // RowStateReads counts reads of row states; the difference isolates the ones made by the
    // single summary call below.
    const uint64_t before = window_->List().RowStateReads();
    EXPECT_EQ(window_->Dlg().SelectionSummaryText().substr(0, 20), "3 file(s) selected, ");
    EXPECT_EQ(window_->List().RowStateReads() - before, 1u);
}

TEST_F(CommandsTest, RemoveAndSelectAllUpdateTheStatusPanes) {
    auto& commands = window_->Commands();
    QTest::keyClick(&window_->List(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window_->Pane(1).substr(0, 20), "3 file(s) selected, ");
    EXPECT_EQ(window_->List().CountItems(controls::ITEM_SELECTED), 3);

    Select({});
    commands.RemoveFileRows(true); // nothing selected: only the panes change
    EXPECT_EQ(window_->Rows(), 3);
    EXPECT_EQ(window_->Pane(1), "No file selected");
    EXPECT_EQ(window_->Pane(0).substr(0, 10), "3 file(s) ");

    Select({0, 2});
    // Delete removes only the selection, rows 0 and 2, leaving b.ogg; totals and pane 0 follow.
    QTest::keyClick(&window_->List(), Qt::Key_Delete);
    EXPECT_EQ(window_->Column(COL_NAME), std::vector<std::string>{"b.ogg"});
    EXPECT_EQ(window_->Totals().fileCount, 1);
    EXPECT_EQ(window_->Pane(0).substr(0, 10), "1 file(s) ");

    // false removes every row whatever is selected; panes and totals go back to empty.
    commands.RemoveFileRows(false);
    EXPECT_EQ(window_->Rows(), 0);
    EXPECT_EQ(window_->Pane(0), "No file");
    EXPECT_EQ(window_->Pane(1), "No file selected");
    EXPECT_NEAR(window_->Totals().totalSize, 0.0, 1e-9);
    // Removing leaves the busy flag clear, so a later conversion is not refused as if a load were
    // running.
    EXPECT_EQ(window_->Loader().ListBusyFlag().load(), 0);
}

TEST_F(CommandsTest, OpenTakesTheFirstSelectedFileAndOffersToDropAMissingOne) {
    auto& commands = window_->Commands();
    Select({});
    commands.OpenSelectedFile();
    EXPECT_TRUE(shell_->opened.empty());

    // Rows are flagged in the order 2 then 1, yet b.ogg at row 1 opens: the first selected file is
    // the lowest row, not the last one flagged.
    Select({2, 1});
    commands.OpenSelectedFile();
    EXPECT_EQ(shell_->opened, std::vector<std::string>{folder_ / "b.ogg"});

    // The shell now reports no association; the command shows that in a box rather than failing
    // silently.
    shell_->answer = filelist::FileShell::OpenResult::NoAssociation;
    commands.OpenSelectedFile();
    EXPECT_EQ(boxes_->Texts(), std::vector<std::string>{
                                   "There is no application associated with the given file name "
                                   "extension."});
    boxes_->Clear();

    // With b.ogg gone, opening asks whether to drop the row: No keeps all three rows, Yes removes
    // it and updates totals and pane 0.
    ASSERT_EQ(platform::DeleteFileAt(folder_ / "b.ogg"), 0);
    boxes_->Answer(platform::MsgResult::No);
    commands.OpenSelectedFile();
    EXPECT_EQ(window_->Rows(), 3);
    boxes_->Answer(platform::MsgResult::Yes);
    commands.OpenSelectedFile();
    EXPECT_EQ(boxes_->Texts(),
              std::vector<std::string>(2, "File NOT Found!  Remove It from the List?"));
    EXPECT_EQ(window_->Column(COL_NAME), (std::vector<std::string>{"a.ogg", "c.ogg"}));
    EXPECT_EQ(window_->Totals().fileCount, 2);
    EXPECT_EQ(window_->Pane(0).substr(0, 10), "2 file(s) ");
    EXPECT_EQ(window_->Loader().ListBusyFlag().load(), 0);
}

// Without a file manager on the bus, our own properties window shows the file.
TEST_F(CommandsTest, PropertiesFallBackToOurOwnWindow) {
    // The real desktop shell replaces the recorder; the dialog it falls back to is found as a
    // child of the main dialog.
    filelist::SetFileShell(std::make_shared<filelist::DesktopFileShell>());
    Select({0});
    window_->Commands().ShowSelectedProperties();
    filelist::CFilePropertiesDlg* dialog = nullptr;
    QTRY_VERIFY((dialog = window_->Dlg().findChild<filelist::CFilePropertiesDlg*>()) != nullptr);
    EXPECT_EQ(dialog->Value("Name"), "a.ogg");
    // The 1.5 s file shows as 00:00:01, so the seconds are truncated, not rounded up.
    EXPECT_EQ(dialog->Value("Duration"), "00:00:01");
    EXPECT_EQ(dialog->Value("Frequency"), "44100 Hz");
    EXPECT_TRUE(dialog->Value("Size").contains("bytes"));
    dialog->close();
}

} // namespace
} // namespace tavora::testing
