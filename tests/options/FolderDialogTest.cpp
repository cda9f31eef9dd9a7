/*
 * Tests CFolderDialog without a real dialog: each test installs, through ScopedFolderPickerDriver,
 * a driver that receives the prepared QFileDialog in place of running it. Answering records how
 * the dialog was set up into a Seen and hands back a fixed FolderPickerOutcome. The tests check
 * four things: the title, mode and start folder; that an initial folder too long for kPathField is
 * dropped rather than cut; and how each outcome becomes a result code and selected paths.
 */
#include "controls/FolderDialog.h"

#include "tests/support/OggFixture.h"

#include <QDir>
#include <QFileDialog>

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavora::controls;
using tavora::testing::TempFolder;

namespace {

// QDir::canonicalPath resolves symlinks and gives an empty string for a path that does not exist,
// so it can be compared with what the driver reads from the dialog.
QString Canonical(const std::string& path) {
    return QDir(QString::fromStdString(path)).canonicalPath();
}

// What the picker's dialog looked like when it was run.
struct Seen {
    int runs = 0;
    QString title;
    QString directory;
    // These defaults differ from what a folder picker should set, so a driver that never ran fails
    // the mode and ShowDirsOnly checks.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool dirsOnly = false;
};

// Seen is captured by reference and must outlive every run of the driver; the outcome is captured
// by value.
FolderPickerDriver Answering(Seen& seen, FolderPickerOutcome outcome) {
    return [&seen, outcome](QFileDialog& dialog) {
        ++seen.runs;
        seen.title = dialog.windowTitle();
        seen.directory = dialog.directory().canonicalPath();
        seen.mode = dialog.fileMode();
        seen.dirsOnly = dialog.testOption(QFileDialog::ShowDirsOnly);
        return outcome;
    };
}

} // namespace

TEST(FolderDialogTest, OpensADirectoryDialogOnTheInitialFolder) {
    TempFolder folder;
    Seen seen;
    // A default-built outcome is expected to come back as kResultCancel.
    ScopedFolderPickerDriver driver(Answering(seen, {}));
    // The initial folder ends in "/", yet the dialog is expected to open on the folder itself.
    CFolderDialog picker("Specify the Output Folder", folder.Path() + "/", nullptr, 0x51);
    EXPECT_EQ(picker.DoModal(), CFolderDialog::kResultCancel);
    EXPECT_EQ(seen.runs, 1);
    EXPECT_EQ(seen.title, "Specify the Output Folder");
    EXPECT_EQ(seen.mode, QFileDialog::Directory);
    EXPECT_TRUE(seen.dirsOnly);
    EXPECT_EQ(seen.directory, Canonical(folder.Path()));

    // A stored folder that has gone since opens on what is left of it.
    CFolderDialog gone("t", folder.Path() + "/removed/deeper/", nullptr, 0);
    // The same driver is still installed, so this run overwrites seen.
    gone.DoModal();
    EXPECT_EQ(seen.directory, Canonical(folder.Path()));
}

TEST(FolderDialogTest, AnInitialFolderLongerThanTheFieldIsRefusedNotCut) {
    TempFolder folder;
    // A real folder as prefix: a cut path would open there.
    const std::string fits(CFolderDialog::kPathField - 1 - folder.Path().size(), 'a');
    const std::string tooLong = fits + "b";
    EXPECT_EQ(CFolderDialog("t", folder.Path() + fits, nullptr, 0).InitialFolder(),
              folder.Path() + fits);
    // Refused means an empty initial folder, not the first kPathField - 1 characters.
    EXPECT_EQ(CFolderDialog("t", folder.Path() + tooLong, nullptr, 0).InitialFolder(), "");
    EXPECT_EQ(CFolderDialog("t", std::nullopt, nullptr, 0).InitialFolder(), "");

    Seen refused, absent;
    {
        ScopedFolderPickerDriver driver(Answering(refused, {}));
        CFolderDialog("t", folder.Path() + "/" + std::string(5000, 'x'), nullptr, 0).DoModal();
    }
    {
        ScopedFolderPickerDriver driver(Answering(absent, {}));
        CFolderDialog("t", std::nullopt, nullptr, 0).DoModal();
    }
    // Both open on the dialog's own default, not on the prefix of the long path.
    EXPECT_EQ(refused.directory, absent.directory);
    EXPECT_NE(refused.directory, Canonical(folder.Path()));
}

TEST(FolderDialogTest, EachOutcomeMapsToItsResult) {
    // result is 1 for a usable local choice, 2 for a cancel, and -1 when a choice gives no usable
    // path.
    struct Case {
        const char* name;
        FolderPickerOutcome outcome;
        int result;
        std::string path; // the selected path afterwards
        std::vector<std::string> paths = {};
    } cases[] = {
        {"a folder", {true, {QUrl::fromLocalFile("/srv/music/")}}, 1, "/srv/music", {"/srv/music"}},
        {"several folders, a remote one left out",
         {true,
          {QUrl::fromLocalFile("/srv/a"), QUrl("sftp://host/music"),
           QUrl::fromLocalFile("/srv/b/")}},
         1,
         "/srv/a",
         {"/srv/a", "/srv/b"}},
        {"a remote first choice decides",
         {true, {QUrl("sftp://host/music"), QUrl::fromLocalFile("/srv/a")}},
         -1,
         "/before",
         {"/before"}},
        {"the root keeps its slash", {true, {QUrl::fromLocalFile("/")}}, 1, "/", {"/"}},
        {"a remote folder has no path",
         {true, {QUrl("sftp://host/music")}},
         -1,
         "/before",
         {"/before"}},
        {"chosen but nothing given", {true, {}}, -1, "/before", {"/before"}},
        {"cancelled", {false, {QUrl::fromLocalFile("/srv")}}, 2, "/before", {"/before"}},
        {"a path longer than the field",
         {true, {QUrl::fromLocalFile(QString(5000, 'p').prepend('/'))}},
         -1,
         "/before",
         {"/before"}},
    };
    for (const auto& c : cases) {
        CFolderDialog picker("t", std::nullopt, nullptr, 0);
        // A first successful choice of "/before" lets each failing case show that the earlier
        // selection is kept.
        ASSERT_EQ(picker.TakeOutcome({true, {QUrl::fromLocalFile("/before")}}), 1);
        EXPECT_EQ(picker.TakeOutcome(c.outcome), c.result) << c.name;
        EXPECT_EQ(picker.SelectedPath(), c.path) << c.name;
        EXPECT_EQ(picker.SelectedPaths(), c.paths) << c.name;
    }
}
