// Where the file dialog opens: the music folder at first, then the folder used
// last, also in the next run.
#include "tests/filecommands/ListWindow.h"

#include "filelist/gui/FileDialog.h"
#include "platform/Instance.h"
#include "platform/MessageBox.h"
#include "tests/support/OggFixture.h"

#include <QSettings>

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

} // namespace
} // namespace tavora::testing
