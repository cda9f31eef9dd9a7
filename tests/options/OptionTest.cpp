/*
 * Tests the COption settings dialog through its items, which are looked up by id. The fixture
 * points the output folder at a temp folder, opens the dialog on a shared EncoderSettings, and
 * reads that object back after OK, Cancel or Reset. The folder picker is replaced by a Choosing
 * driver, and message boxes are captured and answered through ScopedMessageResponder. The checks
 * cover: list texts matching their tables; how stored values, including out-of-range ones, are
 * shown; that OK stores and Cancel does not; the folder checks on OK; Browse; Reset;
 * RunOptionsDialog; and the Conversion group.
 */
#include "settings/gui/Option.h"

#include "controls/FolderDialog.h"
#include "platform/MessageBox.h"
#include "settings/SettingsFile.h"
#include "settings/gui/OptionItems.h"
#include "tests/dialogs/DialogTestEnvironment.h"
#include "tests/support/OggFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace tavora;
using namespace tavora::controls;
using tavora::platform::MsgIcon;
using tavora::platform::MsgResult;
using tavora::platform::ScopedMessageResponder;
using tavora::testing::TempFolder;

namespace {

// The dialog is given this settings object, and tests read it after pressing OK, so the dialog
// writes its choices straight into it.
struct OptionFixture : ::testing::Test {
    EncoderSettings settings;
    TempFolder outputs;

    void SetUp() override {
        // Each test starts with no settings file; the Reset test writes its own.
        std::filesystem::create_directories(DataFolderPath());
        std::filesystem::remove(SettingsFilePath());
        // Stored folders carry one trailing "/", as OK writes them.
        settings.outputFolder = outputs.Path() + "/";
    }

    // InitDialog fills the items before show, and Settle then runs so that position and size
    // checks see the laid-out dialog.
    std::unique_ptr<COption> Open() {
        auto dialog = std::make_unique<COption>(nullptr, settings);
        dialog->InitDialog();
        dialog->show();
        tavora::test::Settle();
        return dialog;
    }

    // Callers dereference the result without a null check.
    static QComboBox* List(const COption& d, int id) { return d.ItemAs<QComboBox>(id); }
    static QString Folder(const COption& d) {
        return d.ItemAs<QLineEdit>(COption::kOutputFolderId)->text();
    }
    // The click's effects, such as closing or boxes, are settled before the next check. Id 1 is
    // used throughout as OK.
    static void Press(const COption& d, int id) {
        d.ItemAs<QPushButton>(id)->click();
        tavora::test::Settle();
    }
    static QStringList Items(const QComboBox* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    }
};

// A folder picker that answers with a local folder and remembers where it opened.
FolderPickerDriver Choosing(const std::string& path, QString* openedOn = nullptr) {
    // The path is copied into the driver, and openedOn may be null. The outcome is an accepted
    // choice of one local folder.
    return [path, openedOn](QFileDialog& dialog) {
        if (openedOn)
            *openedOn = dialog.directory().canonicalPath();
        return FolderPickerOutcome{true, {QUrl::fromLocalFile(QString::fromStdString(path))}};
    };
}

} // namespace

TEST_F(OptionFixture, EveryListIndexIsItsTableIndex) {
    auto d = Open();
    const QComboBox* frequency = List(*d, COption::kFrequencyListId);
    const QComboBox* channels = List(*d, COption::kChannelListId);
    const QComboBox* bitrate = List(*d, COption::kBitrateListId);
    // Each item index must match the index into its table, since the index is what gets stored.
    ASSERT_EQ(frequency->count(), int(kFrequencyTable.size()));
    ASSERT_EQ(bitrate->count(), int(kBitrateTable.size()));
    ASSERT_EQ(channels->count(), 3);

    // The number in each text is the table's value at the item's index.
    EXPECT_EQ(frequency->itemText(0), " Automatic (Fastest & Optimal Way, Recommended)");
    EXPECT_EQ(frequency->itemText(1), "   8000 Hertz");
    // Index 0 is the Automatic text with no number. For example, "   8000 Hertz" splits to "8000",
    // which is 8000, or kFrequencyTable[1].
    for (int i = 1; i < frequency->count(); ++i)
        EXPECT_EQ(frequency->itemText(i).split(' ', Qt::SkipEmptyParts).front().toUInt(),
                  kFrequencyTable[i]);
    EXPECT_EQ(bitrate->itemText(0), "   8 kbits per second");
    EXPECT_EQ(bitrate->itemText(16), " 320 kbits per second");
    // The bitrate is right-aligned in the first four characters: "   8" gives 8 and " 320" gives
    // 320.
    for (int i = 0; i < bitrate->count(); ++i)
        EXPECT_EQ(bitrate->itemText(i).left(4).trimmed().toInt(), kBitrateTable[i]);
    EXPECT_EQ(Items(channels),
              QStringList({" Automatic (Fastest & Optimal Way, Recommended)", " Mono", " Stereo"}));

    // Labels from top to bottom, the channel list in the middle.
    const int ids[] = {COption::kFrequencyLabelId, COption::kChannelLabelId,
                       COption::kBitrateLabelId};
    const char* labels[] = {"Sampling Frequency:", "Channel Mode:", "Bits per Second:"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d->ItemAs<QLabel>(ids[i])->text(), labels[i]);
    EXPECT_LT(frequency->y(), channels->y());
    EXPECT_LT(channels->y(), bitrate->y());

    // Choosing an index stores that index.
    for (int i = 0; i < bitrate->count(); ++i) {
        auto dialog = Open();
        List(*dialog, COption::kBitrateListId)->setCurrentIndex(i);
        List(*dialog, COption::kFrequencyListId)->setCurrentIndex(i % 9);
        List(*dialog, COption::kChannelListId)->setCurrentIndex(i % 3);
        // OK copies all three list indexes into settings.
        Press(*dialog, 1);
        EXPECT_EQ(settings.bitrateIndex, i);
        EXPECT_EQ(settings.frequencyIndex, i % 9);
        EXPECT_EQ(settings.channelMode, i % 3);
    }
}

TEST_F(OptionFixture, ShowsTheStoredValuesAndOnlyValidOnes) {
    settings.frequencyIndex = 3;
    settings.channelMode = 2;
    settings.bitrateIndex = 0;
    settings.outputFolder = "/srv/music/";
    auto d = Open();
    EXPECT_EQ(Folder(*d), "/srv/music/");
    EXPECT_EQ(List(*d, COption::kFrequencyListId)->currentText(), " 12000 Hertz");
    EXPECT_EQ(List(*d, COption::kChannelListId)->currentText(), " Stereo");
    EXPECT_EQ(List(*d, COption::kBitrateListId)->currentText(), "   8 kbits per second");
    // Being read-only, the folder field changes only through Browse or Reset.
    EXPECT_TRUE(d->ItemAs<QLineEdit>(COption::kOutputFolderId)->isReadOnly());
    // Whatever the font, every list shows its longest item, inside its frame and
    // inside the dialog.
    const QWidget* frame = d->findChild<QGroupBox*>();
    for (int id : {COption::kFrequencyListId, COption::kChannelListId, COption::kBitrateListId}) {
        const QComboBox* list = List(*d, id);
        // A width of at least sizeHint keeps the longest item from being clipped.
        EXPECT_GE(list->width(), list->sizeHint().width()) << id;
        EXPECT_TRUE(frame->geometry().contains(list->geometry())) << id;
    }
    EXPECT_TRUE(d->rect().contains(d->Item(COption::kBrowseId)->geometry()));

    // Values outside the lists (set by hand) show as the defaults, and OK stores
    // those, never -1.
    settings.frequencyIndex = 9;
    settings.channelMode = -1;
    settings.bitrateIndex = 17;
    auto bad = Open();
    EXPECT_EQ(List(*bad, COption::kFrequencyListId)->currentIndex(), 0);
    EXPECT_EQ(List(*bad, COption::kChannelListId)->currentIndex(), 0);
    EXPECT_EQ(List(*bad, COption::kBitrateListId)->currentIndex(), 11);
    Press(*bad, 1);
    EXPECT_EQ(settings.frequencyIndex, 0);
    EXPECT_EQ(settings.channelMode, 0);
    EXPECT_EQ(settings.bitrateIndex, 11);
}

TEST_F(OptionFixture, OkStoresTheChoicesAndCancelStoresNothing) {
    const EncoderSettings before = settings;
    {
        auto d = Open();
        // Browse changes only the edit, and Escape then discards it together with the list
        // changes.
        ScopedFolderPickerDriver driver(Choosing("/srv/music"));
        Press(*d, COption::kBrowseId);
        List(*d, COption::kBitrateListId)->setCurrentIndex(16);
        List(*d, COption::kChannelListId)->setCurrentIndex(1);
        QTest::keyClick(d.get(), Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible());
        // Result 2 is a cancel.
        EXPECT_EQ(d->result(), 2);
    }
    EXPECT_EQ(settings.outputFolder, before.outputFolder);
    EXPECT_EQ(settings.bitrateIndex, before.bitrateIndex);
    EXPECT_EQ(settings.channelMode, before.channelMode);

    // A folder gets one trailing "/"; one that has it, such as the root, stays.
    const std::pair<std::string, std::string> folders[] = {
        {"/srv/music", "/srv/music/"}, {"/", "/"}, {"/srv/a b", "/srv/a b/"}};
    for (const auto& [chosen, stored] : folders) {
        // outputFormat is set to 1 so the check below shows OK writing AUDIO_MP3 whatever was
        // stored.
        settings.outputFormat = 1;
        auto d = Open();
        // The driver lives only for this iteration, and is installed after Open but before Browse.
        ScopedFolderPickerDriver driver(Choosing(chosen));
        Press(*d, COption::kBrowseId);
        List(*d, COption::kBitrateListId)->setCurrentIndex(16);
        List(*d, COption::kFrequencyListId)->setCurrentIndex(8);
        List(*d, COption::kChannelListId)->setCurrentIndex(1);
        Press(*d, 1);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), 1);
        EXPECT_EQ(settings.outputFolder, stored);
        EXPECT_EQ(settings.outputFormat, AUDIO_MP3);
        EXPECT_EQ(settings.bitrateIndex, 16);
        EXPECT_EQ(settings.frequencyIndex, 8);
        EXPECT_EQ(settings.channelMode, 1);
    }
}

TEST_F(OptionFixture, OkRefusesAnEmptyFolderOrOneWithALineBreak) {
    struct Case {
        std::string folder;
        std::string message;
    } cases[] = {
        {"", "Invalidate Output Folder!"},
        {"/srv/new\nline", "The output folder name contains a line break"},
        {"/srv/carriage\rreturn", "The output folder name contains a line break"},
    };
    // Each case gets a new responder, so the box count starts at zero.
    for (const auto& c : cases) {
        settings.outputFolder = c.folder;
        settings.bitrateIndex = 11;
        ScopedMessageResponder boxes;
        auto d = Open();
        // The bitrate list is moved to 0 so that settings still holding 11 shows OK stored
        // nothing.
        List(*d, COption::kBitrateListId)->setCurrentIndex(0);
        Press(*d, 1);
        ASSERT_EQ(boxes->Count(), 1u);
        // rfind(message, 0) == 0 means the box text starts with the expected message.
        EXPECT_EQ(boxes->Boxes()[0].text.rfind(c.message, 0), 0u) << boxes->Boxes()[0].text;
        EXPECT_EQ(boxes->Boxes()[0].icon, MsgIcon::Error);
        // A refused OK leaves the dialog open.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(settings.bitrateIndex, 11);
        EXPECT_EQ(settings.outputFolder, c.folder);
    }
}

TEST_F(OptionFixture, BrowseStartsInTheStoredFolderAndKeepsTheEditOnCancel) {
    TempFolder other;
    auto d = Open();
    QString openedOn;
    {
        // The block ends the driver's scope before the next one is installed.
        ScopedFolderPickerDriver driver(Choosing(other.Path(), &openedOn));
        Press(*d, COption::kBrowseId);
    }
    // The picker opens on the stored folder, compared canonically because the temp path may go
    // through a symlink.
    EXPECT_EQ(openedOn, QDir(QString::fromStdString(outputs.Path())).canonicalPath());
    EXPECT_EQ(Folder(*d).toStdString(), other.Path());
    // Browse writes only the edit; settings change only on OK.
    EXPECT_EQ(settings.outputFolder, outputs.Path() + "/"); // Browse stores nothing

    // Again: the picker opens on the stored folder, not on the edit's.
    {
        // A default outcome acts as a cancel and must leave the edit alone.
        ScopedFolderPickerDriver driver([&](QFileDialog& dialog) {
            openedOn = dialog.directory().canonicalPath();
            return FolderPickerOutcome{};
        });
        Press(*d, COption::kBrowseId);
    }
    EXPECT_EQ(openedOn, QDir(QString::fromStdString(outputs.Path())).canonicalPath());
    EXPECT_EQ(Folder(*d).toStdString(), other.Path());

    // A remote choice has no path and changes nothing either.
    {
        ScopedFolderPickerDriver driver([](QFileDialog&) {
            return FolderPickerOutcome{true, {QUrl("sftp://host/music")}};
        });
        Press(*d, COption::kBrowseId);
    }
    EXPECT_EQ(Folder(*d).toStdString(), other.Path());
}

TEST_F(OptionFixture, ResetDeletesConfigIniAndRestoresEveryDefault) {
    // The file's values mirror the settings below, and its existence shows whether Reset deleted
    // it.
    ASSERT_TRUE(tavora::testing::WriteText(
        SettingsFilePath(), "[OUTPUT]\nDesDir=/srv/old/\n[MP3]\nLameBits=3\nLameChannel=2\n"
                            "Freq=5\n"));
    settings.bitrateIndex = 3;
    settings.channelMode = 2;
    settings.frequencyIndex = 5;
    settings.outputFolder = "/srv/old/";
    auto d = Open();
    int refreshed = 0;
    d->SetSummaryRefresh([&] { ++refreshed; });

    ScopedMessageResponder boxes;
    // Answering No must leave the file, the settings and the summary untouched.
    boxes->Answer(MsgResult::No);
    Press(*d, COption::kResetId);
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text, "Reset ALL Options, Are You Sure?");
    EXPECT_EQ(boxes->Boxes()[0].buttons, tavora::platform::MsgButtons::YesNo);
    EXPECT_EQ(boxes->Boxes()[0].icon, MsgIcon::Exclamation);
    EXPECT_TRUE(std::filesystem::exists(SettingsFilePath()));
    EXPECT_EQ(settings.bitrateIndex, 3);
    EXPECT_EQ(refreshed, 0);

    // Yes deletes the file, writes the defaults into settings and the items, and calls the summary
    // refresh once, all without closing the dialog.
    boxes->Answer(MsgResult::Yes);
    Press(*d, COption::kResetId);
    EXPECT_FALSE(std::filesystem::exists(SettingsFilePath()));
    EXPECT_EQ(settings.bitrateIndex, kDefaultBitrateIndex);
    EXPECT_EQ(settings.channelMode, kDefaultChannelMode);
    EXPECT_EQ(settings.frequencyIndex, kDefaultFrequencyIndex);
    EXPECT_EQ(settings.outputFolder, DefaultOutputFolder());
    EXPECT_EQ(Folder(*d).toStdString(), DefaultOutputFolder());
    EXPECT_EQ(List(*d, COption::kFrequencyListId)->currentText(),
              " Automatic (Fastest & Optimal Way, Recommended)");
    EXPECT_EQ(List(*d, COption::kChannelListId)->currentText(),
              " Automatic (Fastest & Optimal Way, Recommended)");
    EXPECT_EQ(List(*d, COption::kBitrateListId)->currentText(), " 128 kbits per second");
    // 17 items means the list was cleared before being refilled.
    EXPECT_EQ(List(*d, COption::kBitrateListId)->count(), 17); // refilled, not appended
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(refreshed, 1);
    // One box per Reset press and no other box.
    EXPECT_EQ(boxes->Count(), 2u);
}

TEST_F(OptionFixture, TheOptionsCommandRewritesTheSummaryWhateverTheResult) {
    int refreshed = 0;
    const auto refresh = [&] { ++refreshed; };
    // Reset, then Cancel: the defaults stay, and the summary is written twice.
    settings.bitrateIndex = 0;
    ScopedMessageResponder boxes;
    boxes->Answer(MsgResult::Yes);
    // RunOptionsDialog runs modally, so the clicks are queued with a zero-delay timer that fires
    // inside its event loop and finds the dialog as the active modal widget.
    QTimer::singleShot(0, [] {
        auto* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* options = dynamic_cast<COption*>(dialog);
        ASSERT_NE(options, nullptr);
        options->ItemAs<QPushButton>(COption::kResetId)->click();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // Cancel returns 2. The summary is refreshed once by Reset and once when the dialog ends, and
    // the reset defaults stay even though the dialog was cancelled.
    EXPECT_EQ(RunOptionsDialog(nullptr, refresh, settings), 2);
    EXPECT_EQ(refreshed, 2);
    EXPECT_EQ(settings.bitrateIndex, kDefaultBitrateIndex);

    QTimer::singleShot(0,
                       [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
    EXPECT_EQ(RunOptionsDialog(nullptr, refresh, settings), 1);
    EXPECT_EQ(refreshed, 3);
}

TEST_F(OptionFixture, TheConversionGroupShowsStoresAndResetsItsChoices) {
    auto d = Open();
    struct Row {
        int labelId, listId;
        const char* label;
        std::vector<std::string> items;
        // A pointer to the EncoderSettings field lets one loop compare each list with its own
        // stored value.
        int16_t EncoderSettings::*field;
    } rows[] = {
        {COption::kSoundLabelId, COption::kSoundListId, "Sound:", SoundItemTexts(),
         &EncoderSettings::sound},
        {COption::kLanesLabelId, COption::kLanesListId, "Files at once:", LaneItemTexts(),
         &EncoderSettings::lanes},
        {COption::kOnErrorLabelId, COption::kOnErrorListId,
         "When a file fails:", OnErrorItemTexts(), &EncoderSettings::onError},
        {COption::kExistingLabelId, COption::kExistingListId,
         "When the MP3 exists:", ExistingItemTexts(), &EncoderSettings::existing},
    };
    EXPECT_EQ(SoundItemTexts(), (std::vector<std::string>{" Voice band, 100 Hz to 7 kHz (Standard)",
                                                          " Full range (Music)"}));
    // 17 lane items: Automatic at index 0 and " 16" at index 16.
    ASSERT_EQ(LaneItemTexts().size(), 17u);
    EXPECT_EQ(LaneItemTexts()[0], " Automatic (one per processor)");
    EXPECT_EQ(LaneItemTexts()[16], " 16");
    EXPECT_EQ(OnErrorItemTexts(),
              (std::vector<std::string>{" Stop converting", " Go on with the next file"}));
    EXPECT_EQ(ExistingItemTexts(),
              (std::vector<std::string>{" Add a number to the new name",
                                        " Skip the file if its MP3 is complete"}));

    // Below the encoder's group, in one frame, top to bottom, each list named by its label
    // and showing the stored (default) value.
    QGroupBox* conversion = nullptr;
    // The group is found by its title; if several match, the last one is used.
    for (auto* group : d->findChildren<QGroupBox*>())
        if (group->title() == "Conversion")
            conversion = group;
    ASSERT_NE(conversion, nullptr);
    // Starting from the bitrate list requires the first conversion list to sit below the encoder
    // lists.
    int lastY = d->ItemAs<QComboBox>(COption::kBitrateListId)->y();
    for (const auto& row : rows) {
        const QComboBox* list = List(*d, row.listId);
        EXPECT_EQ(d->ItemAs<QLabel>(row.labelId)->text(), row.label);
        // The accessible name matches the label.
        EXPECT_EQ(list->accessibleName(), row.label);
        EXPECT_EQ(Items(list).size(), int(row.items.size()));
        EXPECT_EQ(list->currentIndex(), settings.*row.field);
        EXPECT_GT(list->y(), lastY);
        EXPECT_GE(list->width(), list->sizeHint().width()) << row.label;
        EXPECT_TRUE(conversion->geometry().contains(list->geometry())) << row.label;
        lastY = list->y();
    }
    auto* verify = d->ItemAs<QCheckBox>(COption::kVerifyCheckId);
    auto* keep = d->ItemAs<QCheckBox>(COption::kKeepFoldersCheckId);
    ASSERT_TRUE(verify && keep);
    EXPECT_EQ(verify->text(), "Check every MP3 by decoding it");
    EXPECT_EQ(keep->text(), "Keep the folders of added folders");
    EXPECT_TRUE(verify->isChecked());
    EXPECT_FALSE(keep->isChecked());
    EXPECT_TRUE(conversion->geometry().contains(keep->geometry()));
    EXPECT_GT(d->Item(1)->y(), conversion->geometry().bottom()); // OK below the group
    EXPECT_TRUE(d->rect().contains(d->Item(COption::kResetId)->geometry()));

    // OK stores each list's index and each box.
    for (const auto& row : rows)
        List(*d, row.listId)->setCurrentIndex(int(row.items.size()) - 1);
    verify->setChecked(false);
    keep->setChecked(true);
    Press(*d, 1);
    for (const auto& row : rows)
        EXPECT_EQ(settings.*row.field, int(row.items.size()) - 1) << row.label;
    // The check boxes are stored as 0 and 1.
    EXPECT_EQ(settings.verify, 0);
    EXPECT_EQ(settings.keepFolders, 1);

    // Reset returns them to their defaults at once.
    auto again = Open();
    // Reopening shows the values stored by the previous OK.
    EXPECT_EQ(List(*again, COption::kLanesListId)->currentText(), " 16");
    EXPECT_FALSE(again->ItemAs<QCheckBox>(COption::kVerifyCheckId)->isChecked());
    ScopedMessageResponder boxes;
    boxes->Answer(MsgResult::Yes);
    // Yes resets every conversion list to index 0 and both boxes to their defaults, and writes
    // settings at once, without OK.
    Press(*again, COption::kResetId);
    for (const auto& row : rows)
        EXPECT_EQ(List(*again, row.listId)->currentIndex(), 0) << row.label;
    EXPECT_TRUE(again->ItemAs<QCheckBox>(COption::kVerifyCheckId)->isChecked());
    EXPECT_FALSE(again->ItemAs<QCheckBox>(COption::kKeepFoldersCheckId)->isChecked());
    EXPECT_EQ(settings.lanes, kLanesAutomatic);
    EXPECT_EQ(settings.verify, 1);
}
