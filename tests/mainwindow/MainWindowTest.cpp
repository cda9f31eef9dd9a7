/*
 * Drives the main window through the fixture: its first-start state, toolbar and accessible names,
 * keys that must not close it, accelerators, header sort arrows, row menus, the close sequence and
 * a failing initialisation. Most tests open a window with Open, add Ogg copies with AddFiles and
 * let events run with Settle or WaitFor. Closing goes through the process exit hook, which the
 * fixture records in exitCodes_. The one real close runs in a death-test child, and the parent
 * then reads the profile it left. FailingWindow overrides the bar-creation steps to check that
 * InitDialog halts with one message.
 */
#include "tests/mainwindow/MainWindowTestSupport.h"

#include "controls/ReportCtrl.h"
#include "engine/EngineGlobals.h"
#include "filelist/FileColumns.h"
#include "filelist/gui/ListLayoutStore.h"
#include "filelist/gui/MainWindowIds.h"
#include "platform/Profile.h"
#include "settings/SettingsFile.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>

namespace tavora::testing {
namespace {

using filelist::CQUIVDlg;

// With no stored state the window opens maximised and the totals and selection panes are empty,
// while the settings pane already shows the default encoder settings.
TEST_F(MainWindowFixture, FirstStartIsMaximisedWithEmptyPanesTheSettingsSummaryAndHints) {
    CQUIVDlg& w = Open();
    EXPECT_TRUE(w.isMaximized());
    EXPECT_EQ(w.windowTitle(), "Tavora");
    EXPECT_EQ(w.PaneText(filelist::kPaneTotals), "");
    EXPECT_EQ(w.PaneText(filelist::kPaneSelection), "");
    EXPECT_EQ(w.PaneText(filelist::kPaneSettings),
              "  MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel;");
    EXPECT_EQ(w.PaneToolTip(filelist::kPaneSettings), w.PaneText(filelist::kPaneSettings));
    EXPECT_TRUE(w.List()->EmptyHintsEnabled());
    EXPECT_EQ(w.List()->CountItems(controls::ITEM_ANY), 0);
    // The settings file exists from the first start on, and the rings are made.
    EXPECT_TRUE(std::filesystem::exists(SettingsFilePath()));
    // The rings exist once InitDialog has run; the second-close test below checks that the decoded
    // ring is gone after a close.
    EXPECT_TRUE(engine::g_decodedRing && engine::g_processedRing);
    // No message box was shown during the start.
    EXPECT_TRUE(boxes_->Texts().empty());

    // Every column shown, none narrower than its default, titles and dates uncut.
    const QFontMetrics metrics(w.List()->font());
    ASSERT_EQ(w.List()->GetColumnCount(), filelist::kFileColumnCount);
    for (int c = 0; c < filelist::kFileColumnCount; ++c) {
        EXPECT_TRUE(w.List()->IsColumnShown(c));
        EXPECT_GE(w.List()->GetColumnWidth(c), filelist::kFileColumns[c].defaultWidth) << c;
        // Each width must be larger than its header title measured in the header's own font, so no
        // title is cut.
        EXPECT_GT(w.List()->GetColumnWidth(c),
                  QFontMetrics(w.List()->header()->font())
                      .horizontalAdvance(filelist::kFileColumns[c].header))
            << c;
    }
    // The modified column must fit a full date and time in the list's font.
    EXPECT_GT(w.List()->GetColumnWidth(filelist::COL_MODIFIED),
              metrics.horizontalAdvance("2026/12/31 23:59:59"));
}

TEST_F(MainWindowFixture, ToolbarHasFiveButtonsWithPromptsAndEveryControlANameForScreenReaders) {
    CQUIVDlg& w = Open();
    const QList<QAction*> actions = w.ToolBar()->actions();
    ASSERT_EQ(actions.size(), 5);
    const int commands[] = {filelist::ID_ADD_FILES, filelist::ID_ADD_FOLDER,
                            filelist::ID_CONVERT_ALL, filelist::ID_OPTIONS, filelist::ID_APP_ABOUT};
    const char* prompts[] = {"Add audio files to the current file list",
                             "Add a folder of audio files to the current file list",
                             "Convert the files in the list", "Open the option dialog",
                             "About Tavora"};
    for (int i = 0; i < 5; ++i) {
        // Each action carries its command id as data, in toolbar order.
        EXPECT_EQ(actions[i]->data().toInt(), commands[i]);
        EXPECT_EQ(actions[i]->toolTip(), prompts[i]);
        EXPECT_FALSE(actions[i]->icon().isNull());
        auto* button = qobject_cast<QToolButton*>(w.ToolBar()->widgetForAction(actions[i]));
        ASSERT_TRUE(button);
        // The button's accessible name is the same text as its prompt.
        EXPECT_EQ(button->accessibleName(), prompts[i]);
    }
    // Every visible button, the list, the status bar and every status pane must carry an
    // accessible name; hidden widgets are not checked.
    for (QWidget* child : w.findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(child) || child == w.List() ||
                             child == w.StatusBar() || child->objectName().startsWith("StatusPane");
        if (control && child->isVisible()) {
            EXPECT_FALSE(child->accessibleName().isEmpty()) << child->metaObject()->className();
        }
    }
}

TEST_F(MainWindowFixture, EscapeAndEnterDoNotEndTheWindow) {
    CQUIVDlg& w = Open();
    w.List()->setFocus();
    // Escape and Enter go to the list, and Escape also goes to the window itself.
    QTest::keyClick(w.List(), Qt::Key_Escape);
    QTest::keyClick(w.List(), Qt::Key_Return);
    QTest::keyClick(&w, Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(w.isVisible());
    // result() stays 0 and the exit hook is never called, so the close sequence did not run.
    EXPECT_EQ(w.result(), 0);
    EXPECT_TRUE(exitCodes_.empty());
}

TEST_F(MainWindowFixture, AcceleratorTableAndF1MapToTheirCommands) {
    CQUIVDlg& w = Open(false);
    const struct {
        QKeyCombination key;
        int command;
    } table[] = {
        {QKeyCombination(Qt::Key_F6), filelist::ID_ADD_FILES},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_F6), filelist::ID_ADD_FOLDER},
        {QKeyCombination(Qt::Key_F3), filelist::ID_CONVERT_ALL},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_F3), filelist::ID_CONVERT_SELECTED},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_O), filelist::ID_OPTIONS},
        {QKeyCombination(Qt::Key_Delete), filelist::ID_REMOVE_SELECTED},
        {QKeyCombination(Qt::Key_F2), filelist::ID_FILE_RENAME},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_A), filelist::ID_SELECT_ALL},
        {QKeyCombination(Qt::Key_F1), filelist::ID_APP_ABOUT},
        {QKeyCombination(Qt::Key_F5), 0},
    };
    // F5 maps to 0: it has no command.
    for (const auto& entry : table)
        EXPECT_EQ(w.AcceleratorCommand(entry.key), entry.command);
}

TEST_F(MainWindowFixture, HeaderShowsTheSortArrowOnThePrimaryColumnOnly) {
    CQUIVDlg& w = Open();
    AddFiles(MakeOggCopies(3));
    controls::CReportCtrl& list = *w.List();
    const auto images = [&] {
        std::vector<int> v;
        for (int c = 0; c < list.GetColumnCount(); ++c)
            v.push_back(list.GetHeaderItemImage(c));
        return v;
    };
    // The first click on the Size header sets image 1 on that column only.
    QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {},
                      QPoint(list.header()->sectionViewportPosition(filelist::COL_SIZE) + 10,
                             list.header()->height() / 2));
    Settle();
    EXPECT_EQ(images(), (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 0}));
    // A second click on the same column turns its image to 2 and leaves every other header at 0.
    QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {},
                      QPoint(list.header()->sectionViewportPosition(filelist::COL_SIZE) + 10,
                             list.header()->height() / 2));
    Settle();
    EXPECT_EQ(images(), (std::vector<int>{0, 0, 0, 2, 0, 0, 0, 0}));
    // The arrow sits right of the title.
    EXPECT_TRUE(list.GetHeaderItemFormat(filelist::COL_SIZE) & controls::HDF_BITMAP_ON_RIGHT);
}

TEST_F(MainWindowFixture, MenuKeyAndShiftF10OpenTheRowMenuWithConvertSelectedAsDefault) {
    CQUIVDlg& w = Open();
    AddFiles(MakeOggCopies(2));
    controls::CReportCtrl& list = *w.List();
    list.setFocus();
    // Nothing selected: no menu.
    QTest::keyClick(&list, Qt::Key_Menu);
    Settle();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // Row 1 is selected and focused, so both keys have a row to open the menu for.
    list.ApplyItemFlags(1, controls::ITEM_SELECTED | controls::ITEM_FOCUSED);
    for (const QKeyCombination key :
         {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::ShiftModifier, Qt::Key_F10)}) {
        // Each key is checked in turn and must open the same three-entry menu with its first entry
        // as default; the menu is closed before the next key is tried.
        QTest::keyClick(&list, key.key(), key.keyboardModifiers());
        ASSERT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
        QMenu* menu = w.RowMenu();
        EXPECT_EQ(QApplication::activePopupWidget(), menu);
        ASSERT_EQ(menu->actions().size(), 3);
        EXPECT_EQ(menu->actions()[0]->text(), "Convert Selected\tShift+F3");
        EXPECT_EQ(menu->actions()[1]->text(), "Open");
        EXPECT_EQ(menu->actions()[2]->text(), "Properties");
        EXPECT_EQ(menu->defaultAction(), menu->actions()[0]);
        menu->close();
        Settle();
    }
}

TEST_F(MainWindowFixture, RightClickShowsTheMenuOnARowOnly) {
    CQUIVDlg& w = Open();
    AddFiles(MakeOggCopies(1));
    controls::CReportCtrl& list = *w.List();
    // Five pixels above the bottom of the viewport, below the only row, so the click hits no row.
    const QPoint empty(10, list.viewport()->height() - 5);
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, empty);
    Settle();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The centre of the first row's rectangle is a point that lies on a row.
    const QRect row = list.visualRect(list.model()->index(0, 0));
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, row.center());
    ASSERT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
    EXPECT_EQ(QApplication::activePopupWidget(), w.RowMenu());
    w.RowMenu()->close();
}

// The close sequence in a process of its own, since it ends that process.
TEST(MainWindowCloseTest, CloseSavesSettingsAndLayoutAndEndsWithStatusOne) {
    // The threadsafe style starts the test program again for the child; the child finds
    // TAVORA_TEST_HOME already set and so uses the same profile as the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Cleared in the parent before the child starts, so the values read after the exit come only
    // from the child's close.
    ClearStoredState();
    EXPECT_EXIT(
        {
            CQUIVDlg::SetProcessExit([](int code) {
                std::fflush(nullptr);
                ::_exit(code);
            });
            CQUIVDlg w;
            w.InitDialog();
            w.show();
            Settle();
            controls::CReportCtrl& list = *w.List();
            list.SetColumnVisible(filelist::COL_FREQUENCY, false);
            list.SetColumnWidth(filelist::COL_PATH, 300);
            list.SetSortKeys({{filelist::COL_SIZE, 0}, {filelist::COL_NAME, 1}});
            w.close();
            // Never reached: the close sequence ends the process.
            ::_exit(7);
        },
        ::testing::ExitedWithCode(1), "");

    // Back in the parent: the child's close left the settings file and the layout in the shared
    // profile.
    EXPECT_TRUE(std::filesystem::exists(SettingsFilePath()));
    std::vector<uint8_t> column, sort, placement;
    ASSERT_TRUE(platform::ProfileGetBinary("FileList", "Column", column));
    ASSERT_TRUE(platform::ProfileGetBinary("FileList", "SortEx", sort));
    EXPECT_TRUE(
        platform::ProfileGetBinary("Position", filelist::kMainWindowPlacementKey, placement));
    // Eight columns of two four-byte values make 64 bytes.
    ASSERT_EQ(column.size(), 64u);
    const auto records = filelist::DecodeColumnRecords(column, 8);
    ASSERT_TRUE(records);
    EXPECT_EQ((*records)[filelist::COL_FREQUENCY].shown, 0);
    EXPECT_GT((*records)[filelist::COL_FREQUENCY].width, 0); // its width to come back to
    EXPECT_EQ((*records)[filelist::COL_PATH], (filelist::ColumnRecord{1, 300}));
    // The two keys as little-endian pairs: column 3 with direction 0, then column 0 with direction
    // 1, the same bytes as Bytes({3, 0, 0, 1}) in the layout tests.
    EXPECT_EQ(sort, (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
}

TEST_F(MainWindowFixture, ASecondCloseRequestIsIgnored) {
    CQUIVDlg& w = Open();
    w.close();
    // The second close comes after the first has started the close sequence.
    w.close();
    Settle();
    // One exit code only, so the close sequence ran once; Closing stays set and the decoded ring
    // has been released.
    EXPECT_EQ(exitCodes_, std::vector<int>{1});
    EXPECT_TRUE(w.Closing());
    EXPECT_FALSE(engine::g_decodedRing);
}

} // namespace
} // namespace tavora::testing

namespace tavora::testing {
namespace {

// A window whose status bar or toolbar cannot be made.
class FailingWindow : public filelist::CQUIVDlg {
public:
    // statusBarFails_ true makes the status bar fail; false lets the status bar be made and makes
    // the toolbar fail instead.
    explicit FailingWindow(bool statusBarFails) : statusBarFails_(statusBarFails) {}

protected:
    bool CreateStatusBar() override {
        return statusBarFails_ ? false : filelist::CQUIVDlg::CreateStatusBar();
    }
    // Returns statusBarFails_ without building a toolbar: it succeeds only when the status bar is
    // the one to fail, so each case has exactly one failing bar.
    bool CreateToolBar() override { return statusBarFails_; }

private:
    bool statusBarFails_;
};

TEST_F(MainWindowFixture, ABarThatCannotBeMadeStopsTheInitialisationWithItsMessage) {
    for (const bool statusBar : {true, false}) {
        boxes_->Clear();
        FailingWindow w(statusBar);
        // InitDialog still reports true; the failure shows as one message box naming the bar.
        EXPECT_TRUE(w.InitDialog());
        EXPECT_EQ(boxes_->Texts(),
                  std::vector<std::string>{statusBar ? "Failed to create status bar!"
                                                     : "Failed to create toolbar!"});
        // The later steps never ran: no columns, no summary.
        EXPECT_EQ(w.List()->GetColumnCount(), 0);
        EXPECT_EQ(w.PaneText(filelist::kPaneSettings), "");
    }
}

} // namespace
} // namespace tavora::testing

namespace tavora::testing {
namespace {

TEST_F(MainWindowFixture, CtrlMenuOpensTheHeaderMenuFromTheKeyboard) {
    filelist::CQUIVDlg& w = Open();
    w.List()->setFocus();
    QString seen;
    // The menu runs its own loop: look at it from inside, then close it.
    QTimer::singleShot(200, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            seen = popup->objectName();
            popup->close();
        }
    });
    QTest::keyClick(w.List(), Qt::Key_Menu, Qt::ControlModifier);
    // Waits up to 2000 ms for the timer to have seen the menu.
    WaitFor([&] { return !seen.isEmpty(); }, 2000);
    EXPECT_EQ(seen, "ReportHeaderMenu");
    // After the timer's close no popup is left open.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

} // namespace
} // namespace tavora::testing
