// Converting from the list: every usable row, or only the selected ones, in
// the modal progress window; the MP3s are checked by decoding them.
#include "tests/filecommands/ListWindow.h"

#include "controls/ProcessFlags.h"
#include "filelist/FileColumns.h"
#include "filelist/gui/FileDialog.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "settings/EncoderSettings.h"
#include "task/gui/ConvProg.h"
#include "task/gui/ConvProgTemplate.h"
#include "tests/support/Mp3Analysis.h"
#include "tests/support/OggFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace tavora::testing {
namespace {

// Four inputs: c.ogg is plain text and so unusable, while a, b and d differ in rate, channels and
// length so each MP3 can be matched to its own source.
class ConvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        controls::SetSortingFlag(0);
        ASSERT_TRUE(WriteOgg(in_ / "a.ogg", {.rate = 44100, .channels = 2, .seconds = 1.0}));
        ASSERT_TRUE(WriteOgg(in_ / "b.ogg", {.rate = 22050, .channels = 1, .seconds = 0.6}));
        ASSERT_TRUE(WriteText(in_ / "c.ogg", "not audio"));
        ASSERT_TRUE(WriteOgg(in_ / "d.ogg", {.rate = 32000, .channels = 2, .seconds = 0.8}));
        window_ = std::make_unique<ListWindow>();
        // Outputs land here under the input's stem with .mp3; the folder is given with a trailing
        // slash.
        g_settings().outputFolder = out_.Path() + "/";
        // No start delay, so the progress window starts converting at once.
        window_->Commands().SetConversionOptions({.startDelayMs = 0});
        dialog_->Choose({in_ / "a.ogg", in_ / "b.ogg", in_ / "c.ogg", in_ / "d.ogg"});
        window_->Loader().OnAddFiles();
        ASSERT_TRUE(window_->Loader().WaitUntilIdle(20000));
        ASSERT_EQ(window_->Rows(), 4);
    }
    void TearDown() override { window_.reset(); }

    // Presses F3 (or Shift+F3) in the list; the progress window, once it says
    // it finished, is closed with its Finish button. Returns the title it
    // showed then, or empty when no window ran.
    std::string Convert(bool selectedOnly) {
        std::string finalTitle;
        QTimer finisher;
        finisher.setInterval(20);
        // The key press runs the modal progress window and returns only when it closes; this timer
        // keeps firing inside that modal loop every 20 ms and acts once the title says the work is
        // done. When no window opens, the key press returns at once and the title stays empty.
        QObject::connect(&finisher, &QTimer::timeout, [&] {
            auto* window = qobject_cast<task::CConvProg*>(QApplication::activeModalWidget());
            if (!window || window->windowTitle() != "Finished Converting")
                return;
            finalTitle = window->windowTitle().toStdString();
            window->ItemAs<QAbstractButton>(task::IDC_CANCEL)->click();
        });
        finisher.start();
        QTest::keyClick(&window_->List(), Qt::Key_F3,
                        selectedOnly ? Qt::ShiftModifier : Qt::NoModifier);
        return finalTitle;
    }
    // Fails early when the MP3 cannot be decoded, then checks it against the source's format.
    static void ExpectDecodes(const std::string& path, long rate, int channels, double seconds) {
        const Mp3Report mp3 = InspectMp3(path);
        ASSERT_TRUE(mp3.ok) << path << ": " << mp3.error;
        EXPECT_EQ(mp3.rate, rate) << path;
        EXPECT_EQ(mp3.channels, channels) << path;
        // Length is frames over rate, within 0.05 s: 0.6 s at 22050 Hz means about 13230 frames.
        EXPECT_NEAR(static_cast<double>(mp3.frames) / static_cast<double>(mp3.rate), seconds, 0.05)
            << path;
    }

    TempFolder in_, out_;
    filelist::ScopedFileDialogResponder dialog_;
    platform::ScopedMessageResponder boxes_;
    std::unique_ptr<ListWindow> window_;
};

TEST_F(ConvertTest, ConvertAllConvertsEveryUsableRow) {
    ASSERT_EQ(Convert(false), "Finished Converting");
    ExpectDecodes(out_ / "a.mp3", 44100, 2, 1.0);
    ExpectDecodes(out_ / "b.mp3", 22050, 1, 0.6);
    ExpectDecodes(out_ / "d.mp3", 32000, 2, 0.8);
    // The unusable row is skipped without a box.
    EXPECT_FALSE(platform::FileExists(out_ / "c.mp3"));
    EXPECT_EQ(boxes_->Count(), 0u);
}

TEST_F(ConvertTest, ConvertSelectedConvertsOnlyTheSelection) {
    auto& list = window_->List();
    list.ApplyItemFlags(1, controls::ITEM_SELECTED); // b.ogg
    // The unusable c.ogg is selected too, yet only b.mp3 comes out.
    list.ApplyItemFlags(2, controls::ITEM_SELECTED); // c.ogg, unusable
    ASSERT_EQ(Convert(true), "Finished Converting");
    ExpectDecodes(out_ / "b.mp3", 22050, 1, 0.6);
    EXPECT_FALSE(platform::FileExists(out_ / "a.mp3"));
    EXPECT_FALSE(platform::FileExists(out_ / "d.mp3"));

    // Only unusable rows selected: no window at all.
    list.ApplyItemFlagsToAll(controls::ITEM_ANY, controls::ITEM_UNSELECTED);
    list.ApplyItemFlags(2, controls::ITEM_SELECTED);
    // An empty title means no progress window ran.
    EXPECT_EQ(Convert(true), "");
}

// A name that is not UTF-8, found by a folder walk, is shown with a
// replacement character but converted under its own bytes.
TEST_F(ConvertTest, NonUtf8NameFromAFolderKeepsItsBytesInTheMp3) {
    TempFolder library;
    // One 0.5 s, 44100 Hz stereo file, reached only by walking Album.
    ASSERT_TRUE(WriteTree(library.Path(), {"Album/Caf\xE9.ogg"}, {44100, 2, 0.5}));
    window_->Dlg().AddPaths({library / "Album"});
    ASSERT_TRUE(window_->Loader().WaitUntilIdle(20000));
    Settle();
    auto& list = window_->List();
    const std::vector<std::string> names = window_->Column(filelist::COL_NAME);
    const auto it = std::find(names.begin(), names.end(), "Caf\xE9.ogg");
    ASSERT_NE(it, names.end());
    const int row = static_cast<int>(it - names.begin());
    // The path cell holds the folder with a trailing slash, byte for byte.
    EXPECT_EQ(list.GetCellText(row, filelist::COL_PATH), library / "Album/");
    list.ApplyItemFlagsToAll(controls::ITEM_ANY, controls::ITEM_UNSELECTED);
    list.ApplyItemFlags(row, controls::ITEM_SELECTED);
    ASSERT_EQ(Convert(true), "Finished Converting");
    ExpectDecodes(out_ / "Caf\xE9.mp3", 44100, 2, 0.5);
    // No output exists under the displayed, replacement-character form of the name.
    EXPECT_FALSE(platform::FileExists(out_ / "Caf\xEF\xBF\xBD.mp3"));
    EXPECT_EQ(boxes_->Count(), 0u);
}

TEST_F(ConvertTest, RefusedWhileLoadingOrSorting) {
    std::vector<std::string> paths;
    const auto bytes = ReadBytes(in_ / "a.ogg");
    // Two hundred copies, each delayed 2 ms, keep the load running long enough to try both
    // commands while the busy flag is 1.
    for (int i = 0; i < 200; ++i) {
        paths.push_back(in_ / NumberedOgg("m", i));
        ASSERT_TRUE(WriteBytes(paths.back(), bytes));
    }
    window_->BeforeEachFile([] { QThread::msleep(2); });
    dialog_->Choose(paths);
    window_->Loader().OnAddFiles();
    QTRY_VERIFY_WITH_TIMEOUT(window_->Loader().ListBusyFlag().load() == 1, 5000);
    EXPECT_EQ(Convert(false), "");
    EXPECT_EQ(Convert(true), "");
    ASSERT_TRUE(window_->Loader().WaitUntilIdle(20000));

    // A set sorting flag refuses conversion in the same way.
    controls::SetSortingFlag(1);
    EXPECT_EQ(Convert(false), "");
    controls::SetSortingFlag(0);
    std::vector<platform::FolderEntry> outputs;
    ASSERT_EQ(platform::EnumerateFolder(out_.Path(), outputs), 0);
    // None of the refused attempts wrote an MP3.
    EXPECT_TRUE(outputs.empty());
}

} // namespace
} // namespace tavora::testing
