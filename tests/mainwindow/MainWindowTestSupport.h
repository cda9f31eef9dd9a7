#pragma once

#include "filelist/gui/QUIVDlg.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tavora::testing {

// The folder that holds the settings file, the profile and the runtime files of
// this run. A child process started by a death test uses the same one.
std::string TestHome();
// Removes the stored profile values and Config.ini.
void ClearStoredState();

// Lets posted events run until pred holds or timeoutMs passes.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 3000);
void Settle();

// A main window initialised as the application would, shown, with every
// message box answered by a scripted responder and the close sequence's
// process exit recorded instead of taken.
class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Constructs and initialises the window; shows it unless told not to.
    filelist::CQUIVDlg& Open(bool show = true);
    // Ogg files made for the test, added through the real sink on a worker
    // thread while this thread handles the window's messages.
    void AddFiles(const std::vector<std::string>& paths);
    // n copies of one short Ogg file under numbered names; returns their paths.
    std::vector<std::string> MakeOggCopies(int n, const std::string& prefix = "track");

    std::unique_ptr<filelist::CQUIVDlg> window_;
    platform::ScopedMessageResponder boxes_;
    std::vector<int> exitCodes_;
    std::string folder_;
};

} // namespace tavora::testing
