// The conversion log on its own: numbering, time stamps, colours, fitting.
#include "task/gui/ConvLog.h"
#include "app/QUIVApp.h"
#include "controls/PaletteColours.h"
#include "engine/Progress.h"
#include "task/LogLineFormat.h"
#include "tests/convprog/ConvProgSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavora;
using engine::LOG_ERROR;
using engine::LOG_INFO;
using task::CConvLog;
using task::ConvLogModel;
using task::LogColours;

namespace {

// Reads the display text of one log cell. For a row that does not exist, the index is invalid, so
// the result is an empty string.
QString Cell(const CConvLog& log, int row, int column) {
    return log.LogModel()->index(row, column).data().toString();
}
// Level and band colours are only ever read from the text column. An unset role comes back as an
// invalid QColor, not black.
QColor Colour(const CConvLog& log, int row, int role) {
    return log.LogModel()->index(row, ConvLogModel::COL_TEXT).data(role).value<QColor>();
}

// The palette the program itself puts up for a dark colour scheme.
QPalette ProgramDarkPalette() {
    // The palette and the style name are saved first, so both can be restored after the dark
    // scheme has been read; the rest of the test process keeps the look it started with.
    const QPalette saved = QApplication::palette();
    const QString style = QApplication::style()->name();
    // The variable is set only around the one ApplyColourScheme call and is unset straight after,
    // so nothing else in the process picks up the dark request.
    qputenv("TAVORA_COLOR_SCHEME", "dark");
    app::ApplyColourScheme();
    qunsetenv("TAVORA_COLOR_SCHEME");
    const QPalette dark = QApplication::palette();
    QApplication::setPalette(saved);
    // The style is rebuilt from its saved name through QStyleFactory rather than kept as an
    // object.
    QApplication::setStyle(QStyleFactory::create(style));
    return dark;
}

} // namespace

TEST(ConvLog, NumbersLinesForTheProgramsLifeAndStampsThemWithTheTime) {
    CConvLog log;
    log.Prepare();
    // The counter is shared by the whole program. If before is 41, the two lines below must get
    // FormatLogNumber(42) and FormatLogNumber(43), whatever earlier tests have used.
    const uint32_t before = task::NextLogLineNumber(); // takes one number itself
    log.AddLogLine("first", LOG_INFO);
    log.AddLogLine("second", LOG_ERROR);
    EXPECT_EQ(Cell(log, 0, ConvLogModel::COL_NUMBER).toStdString(),
              task::FormatLogNumber(before + 1));
    EXPECT_EQ(Cell(log, 1, ConvLogModel::COL_NUMBER).toStdString(),
              task::FormatLogNumber(before + 2));
    // Column 1 is the number and column 2 the time. The number is at least three digits followed
    // by one space, and the time is HH:MM:SS.
    EXPECT_TRUE(QRegularExpression("^\\d{3,} $").match(Cell(log, 0, 1)).hasMatch());
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(Cell(log, 0, 2)).hasMatch());
    EXPECT_EQ(Cell(log, 1, ConvLogModel::COL_TEXT), "second");
    // Column 0 shows no text, but it carries the line's level under kLevelRole.
    EXPECT_EQ(Cell(log, 1, ConvLogModel::COL_BLANK), "");
    EXPECT_EQ(log.LogModel()->index(1, 0).data(ConvLogModel::kLevelRole).toInt(), LOG_ERROR);

    // Clear removes the lines, never the count; a new log goes on with it too.
    log.ClearLog();
    EXPECT_EQ(log.LineCount(), 0);
    log.AddLogLine("third", LOG_INFO);
    // After ClearLog the rows are gone but the counter is not reset, so the next line continues at
    // before + 3.
    EXPECT_EQ(Cell(log, 0, 1).toStdString(), task::FormatLogNumber(before + 3));
    // A second log draws from the same counter, so its first line gets before + 4, not a fresh
    // start.
    CConvLog another;
    another.Prepare();
    another.AddLogLine("fourth", LOG_INFO);
    EXPECT_EQ(Cell(another, 0, 1).toStdString(), task::FormatLogNumber(before + 4));
}

// Ctrl+C copies the line the keys went to, whole, as the command line prints it.
TEST(ConvLog, CtrlCCopiesTheCurrentLineWhole) {
    CConvLog log;
    log.Prepare();
    log.show();
    // Key events are only sent once the window is really shown; otherwise Ctrl+C would go nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
    log.setFocus();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known clipboard text shows that Ctrl+C on an empty log leaves the clipboard as it was.
    clipboard->setText("what the user copied before");
    QTest::keyClick(&log, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "what the user copied before") << "no line to copy";

    log.AddLogLine("Summary: 1 converted, 0 skipped (already converted), 1 failed.", LOG_INFO);
    log.AddLogLine("Failed: /music/b.ogg: a part of the stream is missing", LOG_ERROR);
    // The number cell already ends in a space, so the joined line reads as "NNN HH:MM:SS text",
    // the form checked after the loop.
    const auto line = [&](int row) {
        return Cell(log, row, ConvLogModel::COL_NUMBER) + Cell(log, row, ConvLogModel::COL_TIME) +
               " " + Cell(log, row, ConvLogModel::COL_TEXT);
    };
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
    };
    // Home goes to row 0, Ctrl+End to the last row (1), Up back to 0, and Right only changes the
    // column on row 0. Each step is followed by Ctrl+C, and the whole row must be copied whichever
    // column is current.
    for (const Step& step : {Step{Qt::Key_Home, {}, 0}, Step{Qt::Key_End, Qt::ControlModifier, 1},
                             Step{Qt::Key_Up, {}, 0}, Step{Qt::Key_Right, {}, 0}}) {
        QTest::keyClick(&log, step.key, step.modifiers);
        QTest::keyClick(&log, Qt::Key_C, Qt::ControlModifier);
        // The key code is printed with a failure, to show which step went wrong.
        EXPECT_EQ(clipboard->text().toStdString(), line(step.row).toStdString()) << step.key;
    }
    // The last step left row 0 current, so the clipboard ends with the summary line in full
    // command-line form.
    EXPECT_TRUE(QRegularExpression("^\\d{3,} \\d\\d:\\d\\d:\\d\\d Summary: 1 converted")
                    .match(clipboard->text())
                    .hasMatch())
        << clipboard->text().toStdString();
}

TEST(ConvLog, ColumnsHeadersAndWidths) {
    CConvLog log;
    log.Prepare();
    // The headers in column order are the blank column, the number, the time and the description.
    const QStringList headers = {"", "#", "Time", "Description"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(log.model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
    // The blank column is kept at zero width. With integer maths, 55 * 8 / 10 = 44, so the number
    // column must be at least 44 pixels wide.
    EXPECT_EQ(log.columnWidth(ConvLogModel::COL_BLANK), 0);
    EXPECT_GE(log.columnWidth(ConvLogModel::COL_NUMBER), 55 * 8 / 10);
    // Before any fitting, the description column is more than four times as wide as the time
    // column.
    EXPECT_GT(log.columnWidth(ConvLogModel::COL_TEXT), 4 * log.columnWidth(2));
    EXPECT_FALSE(log.header()->sectionsClickable());
    // The lambda reads row 0's alignment flags. It is only called after the line below has added a
    // row, because an empty model gives no alignment.
    const auto centre = [&](int column) {
        return Qt::Alignment(log.model()->index(0, column).data(Qt::TextAlignmentRole).toInt());
    };
    log.AddLogLine("x", LOG_INFO);
    EXPECT_TRUE(centre(1) & Qt::AlignHCenter);
    EXPECT_TRUE(centre(2) & Qt::AlignHCenter);
    EXPECT_TRUE(centre(3) & Qt::AlignLeft);

    // Fitting follows the widest text, long or short.
    const std::string longPath = "Source:  /" + std::string(300, 'a') + ".ogg.";
    log.AddLogLine(longPath, LOG_INFO);
    log.FitDescription();
    const int wide = log.columnWidth(ConvLogModel::COL_TEXT);
    EXPECT_GE(wide, log.fontMetrics().horizontalAdvance(QString::fromStdString(longPath)));
    // Fitting also shrinks: after a clear and one short line, the column drops below a quarter of
    // the wide width.
    log.ClearLog();
    log.AddLogLine("short", LOG_INFO);
    log.FitDescription();
    EXPECT_LT(log.columnWidth(ConvLogModel::COL_TEXT), wide / 4);
}

TEST(ConvLog, LevelsAndBandsOnTheLightPalette) {
    CConvLog log;
    log.Prepare();
    // A palette is built from the single light grey given, to stand for the light scheme.
    log.setPalette(QPalette(QColor(239, 239, 239))); // a light window colour
    log.AddLogLine("info", LOG_INFO);
    log.AddLogLine("error", LOG_ERROR);
    // Level 1 is neither of the two named levels. The check below expects it to have no foreground
    // at all, so the view's normal text colour applies.
    log.AddLogLine("other", 1);
    EXPECT_EQ(Colour(log, 0, Qt::ForegroundRole), QColor(0, 0, 255));
    EXPECT_EQ(Colour(log, 1, Qt::ForegroundRole), QColor(255, 0, 0));
    EXPECT_FALSE(log.LogModel()->index(2, 3).data(Qt::ForegroundRole).isValid());
    // Bands go by row parity, not by level: rows 0 and 2 are white and row 1 is (243, 245, 252),
    // even though row 2 is not an error.
    EXPECT_EQ(Colour(log, 0, Qt::BackgroundRole), QColor(255, 255, 255));
    EXPECT_EQ(Colour(log, 1, Qt::BackgroundRole), QColor(243, 245, 252));
    EXPECT_EQ(Colour(log, 2, Qt::BackgroundRole), QColor(255, 255, 255));
}

TEST(ConvLog, DarkPaletteGivesDarkBandsOfTheSameHueAndReadableText) {
    CConvLog log;
    log.Prepare();
    log.AddLogLine("info", LOG_INFO);
    log.AddLogLine("error", LOG_ERROR);
    // The colours are read only after the switch, so the model must answer from the palette it has
    // now, not from colours fixed when the lines were added.
    log.setPalette(ProgramDarkPalette()); // switched while lines are shown
    const QColor even = Colour(log, 0, Qt::BackgroundRole);
    const QColor odd = Colour(log, 1, Qt::BackgroundRole);
    // Both bands must be dark (lightness under 0.25) and differ from each other. The odd band
    // keeps the hue of the light odd band to within 0.02.
    EXPECT_LT(even.lightnessF(), 0.25);
    EXPECT_LT(odd.lightnessF(), 0.25);
    EXPECT_NE(even, odd);
    EXPECT_NEAR(odd.hslHueF(), QColor(243, 245, 252).hslHueF(), 0.02);
    for (int row = 0; row < 2; ++row) {
        const QColor text = Colour(log, row, Qt::ForegroundRole);
        // Each row's text needs a contrast ratio of at least 4.5 against both bands, because a
        // line can sit on either band.
        EXPECT_GE(controls::ContrastRatio(text, even), 4.5) << row;
        EXPECT_GE(controls::ContrastRatio(text, odd), 4.5) << row;
    }
    // Still blue and still red.
    EXPECT_NEAR(Colour(log, 0, Qt::ForegroundRole).hslHueF(), QColor(0, 0, 255).hslHueF(), 0.02);
    // Red is checked against hue 0.0 within 0.02.
    EXPECT_NEAR(Colour(log, 1, Qt::ForegroundRole).hslHueF(), 0.0, 0.02);
}
