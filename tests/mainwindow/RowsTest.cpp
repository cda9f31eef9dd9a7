/*
 * Tests the main window's file list and its status panes. The pure text functions are checked on
 * their own, without a window. The other tests open the window with Open(), fill it through
 * AddFiles, and read back cells, colours, pane texts and flags through the window's CReportCtrl.
 * Sorting, selection and palette changes are applied to that list, and the panes and colours are
 * expected to follow. Two tests also save screenshots, for a person to look at rather than to
 * assert on.
 */
#include "tests/mainwindow/MainWindowTestSupport.h"

#include "controls/PaletteColours.h"
#include "controls/ReportCtrl.h"
#include "filelist/FileColumns.h"
#include "filelist/FileEntry.h"
#include "filelist/gui/FileDrop.h"
#include "filelist/gui/MainWindowIds.h"
#include "filelist/gui/MainWindowTexts.h"
#include "tests/support/OggFixture.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPalette>
#include <QTest>

#include <filesystem>
#include <set>

namespace tavora::testing {
namespace {

using controls::CReportCtrl;
using filelist::CQUIVDlg;

// Reads one column of every row, counted with ITEM_ANY, from top to bottom, so a comparison checks
// the rows' display order as well as their texts.
std::vector<std::string> Column(const CReportCtrl& list, int column) {
    std::vector<std::string> v;
    for (int r = 0; r < list.CountItems(controls::ITEM_ANY); ++r)
        v.push_back(list.GetCellText(r, column));
    return v;
}

// Sizes get two decimals (12.345 gives 12.35) while seconds are cut, not rounded: 3725.9 s gives
// 01:02:05 and 59.99 gives 00:00:59. The hours field can grow past two digits: 360000 s gives
// 100:00:00.
TEST(MainWindowTexts, TotalsAndSelectionSummaries) {
    EXPECT_EQ(filelist::FileTotalsText({}), "No file");
    EXPECT_EQ(filelist::FileTotalsText({3, 12.345, 3725.9}), "3 file(s)   12.35 MB   01:02:05");
    EXPECT_EQ(filelist::SelectionSummaryText(0, 0, 0), "No file selected");
    EXPECT_EQ(filelist::SelectionSummaryText(2, 4.5, 59.99),
              "2 file(s) selected, 4.50 MB   00:00:59");
    EXPECT_EQ(filelist::SelectionSummaryText(1, 1, 360000),
              "1 file(s) selected, 1.00 MB   100:00:00");
}

TEST_F(MainWindowFixture, RowsFilledThroughTheSinkGiveTotalsSelectionAndNumericOrder) {
    CQUIVDlg& w = Open();
    OggSpec mono;
    mono.channels = 1;
    mono.rate = 22050;
    mono.seconds = 2.5;
    OggSpec stereo;
    stereo.seconds = 1.5;
    ASSERT_TRUE(WriteOgg(folder_ + "/b mono.ogg", mono));
    ASSERT_TRUE(WriteOgg(folder_ + "/a stereo.ogg", stereo));
    // 3000 'x' bytes under an .ogg name, so the file cannot be read as a stream.
    ASSERT_TRUE(WriteText(folder_ + "/c broken.ogg", std::string(3000, 'x')));
    AddFiles({folder_ + "/b mono.ogg", folder_ + "/a stereo.ogg", folder_ + "/c broken.ogg"});

    CReportCtrl& list = *w.List();
    ASSERT_EQ(list.CountItems(controls::ITEM_ANY), 3);
    EXPECT_EQ(w.Totals().fileCount, 3);
    EXPECT_EQ(w.CurrentProbeRow(), 2);
    // Rows keep the order the files were added in, not name order.
    EXPECT_EQ(Column(list, filelist::COL_NAME),
              (std::vector<std::string>{"b mono.ogg", "a stereo.ogg", "c broken.ogg"}));
    EXPECT_EQ(list.GetCellText(0, filelist::COL_CHANNEL), "1 (Mono)");
    EXPECT_EQ(list.GetCellText(0, filelist::COL_FREQUENCY), "22050 Hz");
    // 2.5 s is shown as 00:00:02 because seconds are cut.
    EXPECT_EQ(list.GetCellText(0, filelist::COL_DURATION), "00:00:02");
    EXPECT_EQ(list.GetCellText(2, filelist::COL_TYPE), "Unknown");
    // The unreadable file's type cell is drawn in red.
    EXPECT_EQ(list.GetCellTextColour(2, filelist::COL_TYPE), controls::MakeColour(255, 0, 0));
    // Every row has its entry and a file-type image.
    for (int r = 0; r < 3; ++r) {
        EXPECT_TRUE(list.GetRowData(r));
        EXPECT_GE(list.GetCellImage(r, filelist::COL_NAME), 0);
    }

    // Timer 2 puts the totals in pane 0.
    w.StartTotalsTimer();
    const std::string totals = w.FileTotalsText();
    // The pane is written when the timer fires, so the test waits for it instead of reading it at
    // once.
    ASSERT_TRUE(WaitFor([&] { return w.PaneText(filelist::kPaneTotals) == totals; }));
    EXPECT_EQ(w.PaneToolTip(filelist::kPaneTotals), totals);
    // Sizes are taken from the entries the sink filled, since the encoded files' byte counts are
    // not known in advance. The durations are 2.5 + 1.5 = 4 s, so 00:00:04 also shows that the
    // broken file adds under a second.
    const double size = static_cast<const filelist::FileEntry*>(list.GetRowData(0))->size +
                        static_cast<const filelist::FileEntry*>(list.GetRowData(1))->size +
                        static_cast<const filelist::FileEntry*>(list.GetRowData(2))->size;
    char expected[128];
    std::snprintf(expected, sizeof expected, "3 file(s)   %.2f MB   00:00:04", size);
    EXPECT_EQ(totals, expected);

    // Selecting rows writes the summary to pane 1.
    list.ApplyItemFlags(0, controls::ITEM_SELECTED);
    list.ApplyItemFlags(2, controls::ITEM_SELECTED);
    Settle();
    const double selected = static_cast<const filelist::FileEntry*>(list.GetRowData(0))->size +
                            static_cast<const filelist::FileEntry*>(list.GetRowData(2))->size;
    // Rows 0 and 2 are the mono file (2.5 s) and the broken one, which gives 00:00:02.
    std::snprintf(expected, sizeof expected, "2 file(s) selected, %.2f MB   00:00:02", selected);
    EXPECT_EQ(w.PaneText(filelist::kPaneSelection), expected);

    // Channel and Frequency sort by their numbers; the unusable file has none.
    list.SetSortKeys({{filelist::COL_FREQUENCY, 1}});
    // SortRows covers rows 0 to 2 inclusive. With the key value 1, the row without a frequency
    // sorts first, ahead of the mono file's 22050 Hz.
    list.SortRows(0, 2, true);
    EXPECT_EQ(Column(list, filelist::COL_NAME),
              (std::vector<std::string>{"c broken.ogg", "b mono.ogg", "a stereo.ogg"}));
    // With the key value 0, the stereo file comes to the top.
    list.SetSortKeys({{filelist::COL_CHANNEL, 0}});
    list.SortRows(0, 2, true);
    EXPECT_EQ(list.GetCellText(0, filelist::COL_NAME), "a stereo.ogg");
    // The unusable row gets its band; the selection still sums the same rows.
    EXPECT_EQ(list.GetCellBackColour(2, filelist::COL_NAME), controls::kBandUnusable);
    // This is the same string built from rows 0 and 2 before sorting, so the selection stays with
    // the entries and not with the positions.
    EXPECT_EQ(w.SelectionSummaryText(), expected);
}

TEST_F(MainWindowFixture, EveryBandIsReadableOnLightAndDarkPalettes) {
    CQUIVDlg& w = Open();
    AddFiles(MakeOggCopies(4));
    ASSERT_TRUE(WriteText(folder_ + "/bad.ogg", "not a stream"));
    AddFiles({folder_ + "/bad.ogg"});
    CReportCtrl& list = *w.List();
    // Sorts all five rows, four copies and one bad file, so every band the list uses appears.
    list.SortRows(0, list.CountItems(controls::ITEM_ANY) - 1, true);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    // Light first, then dark. The dark palette is still set when the band check after the loop
    // runs.
    for (const bool useDark : {false, true}) {
        w.setPalette(useDark ? dark : QApplication::palette());
        Settle();
        const QAbstractItemModel* model = list.model();
        for (int r = 0; r < model->rowCount(); ++r) {
            for (int c = 0; c < model->columnCount(); ++c) {
                const QModelIndex i = model->index(r, c);
                const QColor back = model->data(i, Qt::BackgroundRole).value<QColor>();
                const QColor text = model->data(i, Qt::ForegroundRole).value<QColor>();
                // 4.5:1 is the WCAG contrast minimum for normal text. Every cell of every row and
                // column must meet it.
                EXPECT_GE(controls::ContrastRatio(text, back), 4.5)
                    << (useDark ? "dark " : "light ") << r << "," << c;
                if (useDark) {
                    // On the dark palette, backgrounds must also stay dark, with lightness below
                    // one half.
                    EXPECT_LT(back.lightnessF(), 0.5) << r << "," << c;
                }
            }
        }
    }
    // The bands stay told apart on the dark palette: unusable, odd, even.
    const QAbstractItemModel* model = list.model();
    // Collects the distinct background colours of column 2. Three are expected: one for the
    // unusable row and two that alternate.
    std::set<QRgb> bands;
    for (int r = 0; r < model->rowCount(); ++r)
        bands.insert(model->data(model->index(r, 2), Qt::BackgroundRole).value<QColor>().rgb());
    EXPECT_GE(bands.size(), 3u);
}

TEST_F(MainWindowFixture, ACellThatDoesNotFitIsItsOwnTooltip) {
    CQUIVDlg& w = Open();
    // A 120-character name, long enough that the Name cell cannot show it in full.
    const std::string longName(120, 'n');
    auto paths = MakeOggCopies(1, "short");
    const std::string longPath = folder_ + "/" + longName + ".ogg";
    // The same content under the long name, so only the cell width differs between the two rows.
    std::filesystem::copy_file(paths[0], longPath);
    AddFiles({paths[0], longPath});
    CReportCtrl& list = *w.List();
    EXPECT_FALSE(list.CellTextCutOff(0, filelist::COL_TYPE));
    EXPECT_TRUE(list.CellTextCutOff(1, filelist::COL_NAME));
    // The info-tip style must be on for a cut-off cell to show as its own tooltip.
    EXPECT_TRUE(list.GetExtendedStyle() & controls::LVS_EX_INFOTIP);
}

// 2,000 rows for the eye: offscreen it saves a picture; on a real display
// (QT_QPA_PLATFORM=xcb) TAVORA_SCREENSHOT_HOLD_MS keeps the window up.
TEST_F(MainWindowFixture, TwoThousandRowsScreenshot) {
    CQUIVDlg& w = Open();
    // 2000 copies with a long shared prefix, to fill the Name column.
    AddFiles(MakeOggCopies(2000, "Nocturne in E flat major"));
    CReportCtrl& list = *w.List();
    ASSERT_EQ(list.CountItems(controls::ITEM_ANY), 2000);
    list.SortRows(0, 1999, true);
    w.StartTotalsTimer();
    for (int r : {3, 4, 5, 9})
        list.ApplyItemFlags(r, controls::ITEM_SELECTED);
    ASSERT_TRUE(WaitFor([&] { return !w.PaneText(filelist::kPaneTotals).empty(); }));
    // rfind with position 0 returns 0 only when the text starts with "2000 file(s)".
    EXPECT_EQ(w.PaneText(filelist::kPaneTotals).rfind("2000 file(s)", 0), 0u);
    // TAVORA_SCREENSHOT_DIR is supplied at build time, and mkpath creates the folder when it is
    // missing.
    const QString folder = QStringLiteral(TAVORA_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    w.grab().save(folder + "/main-2000-rows.png");
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so by
    // default there is no wait.
    if (const int hold = qEnvironmentVariableIntValue("TAVORA_SCREENSHOT_HOLD_MS"))
        QTest::qWait(hold);
}

// A drag from a file manager over the list, for the eye: the frame marks
// where the drop lands, in the palette's highlight colour.
TEST_F(MainWindowFixture, DragOverTheListShowsTheDropFrameScreenshot) {
    CQUIVDlg& w = Open();
    AddFiles(MakeOggCopies(12, "Prelude"));
    QMimeData mime;
    // Drags the test folder as a local-file URL, the way a file manager offers it.
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder_))});
    QWidget* viewport = w.List()->viewport();
    const QPoint at = viewport->rect().center();
    // Enter, then move, both at the viewport's centre. The indicator is checked only after both
    // events.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    ASSERT_TRUE(w.DropTarget()->IndicatorShown());
    Settle();
    const QString folder = QStringLiteral(TAVORA_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    w.grab().save(folder + "/main-drag-over.png");
    if (const int hold = qEnvironmentVariableIntValue("TAVORA_SCREENSHOT_HOLD_MS"))
        QTest::qWait(hold);
    // Leaving must take the frame away again.
    QDragLeaveEvent leave;
    QApplication::sendEvent(viewport, &leave);
    EXPECT_FALSE(w.DropTarget()->IndicatorShown());
}

} // namespace
} // namespace tavora::testing
