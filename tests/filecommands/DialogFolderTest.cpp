// Where the file dialog opens: the music folder at first, then the folder used
// last, also in the next run.
#include "tests/filecommands/ListWindow.h"

#include "controls/FolderDialog.h"
#include "filelist/gui/DialogFolder.h"
#include "filelist/gui/FileDialog.h"
#include "platform/Instance.h"
#include "platform/MessageBox.h"
#include "tests/support/OggFixture.h"

#include <QFileDialog>
#include <QSettings>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tavora::testing {
namespace {

namespace fs = std::filesystem;

class DialogFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::getenv("HOME");
        fs::remove_all(home_ + "/Music");
        QSettings profile("Brenvik Corporation", "Tavora");
        profile.remove(QString::fromStdString(platform::InstanceName()));
        profile.sync();
    }
    // Runs Add once with the script given and returns the folder it opened in.
    std::string AddOnce(ListWindow& window, std::optional<std::vector<std::string>> choice) {
        if (choice)
            dialog_->Choose(std::move(*choice));
        else
            dialog_->Cancel();
        window.Loader().OnAddFiles();
        EXPECT_TRUE(window.Loader().WaitUntilIdle(20000));
        const auto requests = dialog_->Requests();
        return requests.empty() ? std::string() : requests.back().folder;
    }
    // What the next process would read: the profile file on disk.
    std::string StoredFolder() const {
        QSettings fresh("Brenvik Corporation", "Tavora");
        return fresh.value(QString::fromStdString(platform::InstanceName() + "/Folders/LastFolder"))
            .toByteArray()
            .toStdString();
    }

    std::string home_;
    TempFolder folder_;
    filelist::ScopedFileDialogResponder dialog_;
    platform::ScopedMessageResponder boxes_;
};

TEST_F(DialogFolderTest, OpensInTheMusicFolderThenWhereFilesWereChosenLastAlsoInTheNextRun) {
    const std::string music = home_ + "/Music";
    const std::string album = folder_ / "Caf\xE9 Album"; // not UTF-8: kept as bytes
    ASSERT_TRUE(fs::create_directories(album));
    ASSERT_TRUE(WriteOgg(album + "/a.ogg", {}));
    {
        ListWindow window;
        // No music folder: home.
        EXPECT_EQ(AddOnce(window, std::nullopt), home_);
        ASSERT_TRUE(fs::create_directories(music));
        EXPECT_EQ(AddOnce(window, std::nullopt), music);
        // A cancelled dialog remembers nothing.
        EXPECT_EQ(StoredFolder(), "");
        EXPECT_EQ(AddOnce(window, std::vector<std::string>{album + "/a.ogg"}), music);
        EXPECT_EQ(window.Rows(), 1);
        EXPECT_EQ(AddOnce(window, std::nullopt), album);
    }
    // The next run reads the folder from the profile on disk.
    EXPECT_EQ(StoredFolder(), album);
    {
        ListWindow next;
        EXPECT_EQ(AddOnce(next, std::nullopt), album);
    }
    // A remembered folder that is gone gives the music folder again.
    fs::remove_all(album);
    {
        ListWindow later;
        EXPECT_EQ(AddOnce(later, std::nullopt), music);
    }
}

// Add Folder's picker shares the remembered folder; it remembers the folder
// above the one chosen, where the next album usually is.
TEST_F(DialogFolderTest, TheAddFolderPickerOpensThereTooAndRemembersTheFolderAbove) {
    const std::string library = folder_ / "Library";
    ASSERT_TRUE(fs::create_directories(library + "/Album One"));
    ASSERT_TRUE(WriteOgg(library + "/Album One/a.ogg", {}));
    ASSERT_TRUE(WriteOgg(folder_ / "b.ogg", {}));
    std::vector<QString> opened;
    controls::ScopedFolderPickerDriver driver([&](QFileDialog& dialog) {
        opened.push_back(dialog.directory().absolutePath());
        return controls::FolderPickerOutcome{
            true, {QUrl::fromLocalFile(QString::fromStdString(library + "/Album One"))}};
    });
    ListWindow window;
    AddOnce(window, std::vector<std::string>{folder_ / "b.ogg"});
    window.Loader().OnAddFolder();
    ASSERT_TRUE(window.Loader().WaitUntilIdle(20000));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toStdString(), folder_.Path());
    EXPECT_EQ(window.Rows(), 2);
    EXPECT_EQ(StoredFolder(), library);
    EXPECT_EQ(AddOnce(window, std::nullopt), library);
}

TEST(DialogFolderPathTest, TheParentFolderIsTakenFromTheBytes) {
    const std::pair<const char*, const char*> cases[] = {
        {"/music/Caf\xE9/a.ogg", "/music/Caf\xE9"},
        {"/music/Album/", "/music"},
        {"/music//Album", "/music"},
        {"/a.ogg", "/"},
        {"/", "/"},
        {"a.ogg", ""},
    };
    for (const auto& [path, parent] : cases)
        EXPECT_EQ(filelist::ParentFolder(path), parent) << path;
}

} // namespace
} // namespace tavora::testing
