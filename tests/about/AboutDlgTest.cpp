/*
 * Tests the About dialog and the homepage helpers. The first test sets a one-colour window icon,
 * opens the dialog, and checks its title, name, icon, link and focus; it then clicks the link
 * through a launcher that always succeeds and closes the dialog with Escape. The second test
 * checks that the default homepage is the guide in the source tree, and shows how ResolveHomepage
 * chooses between an explicit address and a list of local candidate files.
 */
#include "controls/AboutDlg.h"

#include "controls/Homepage.h"
#include "controls/HyperLink.h"
#include "tests/dialogs/DialogTestEnvironment.h"
#include "tests/support/OggFixture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavora::controls;

TEST(AboutDlgTest, ShowsNameIconAndTheHomepageLink) {
    // The program's icon, as the program sets it for its windows.
    QPixmap square(64, 64);
    // A single flat colour lets the centre pixel prove that the dialog shows the application's
    // icon rather than an icon of its own.
    square.fill(QColor(0x12, 0x80, 0x40));
    const QIcon previous = QApplication::windowIcon();
    QApplication::setWindowIcon(QIcon(square));
    CAboutDlg about(nullptr, "https://tavora.example.org/guide/");
    about.InitDialog();
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.windowTitle(), "About Tavora");
    EXPECT_EQ(about.ItemAs<QLabel>(CAboutDlg::kNameId)->text(), "Tavora");
    const QLabel* icon = about.ItemAs<QLabel>(CAboutDlg::kIconId);
    ASSERT_NE(icon, nullptr);
    ASSERT_FALSE(icon->pixmap().isNull());
    const QImage shown = icon->pixmap().toImage();
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(0x12, 0x80, 0x40));
    // The previous icon is restored so that later tests in the same process are not affected.
    QApplication::setWindowIcon(previous);

    CHyperLink* link = about.Link();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), "tavora.example.org");
    EXPECT_EQ(link->toolTip(), "https://tavora.example.org/guide/");
    EXPECT_EQ(link->LinkAddress(), "https://tavora.example.org/guide/");
    // The link sits beside its label, fitted to its text.
    EXPECT_EQ(link->width(), link->sizeHint().width());
    // The greyed Close: no close box; OK has the focus, so Enter closes.
    EXPECT_FALSE(about.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(about.ItemAs<QPushButton>(1)->hasFocus());
    tavora::test::SaveScreenshot(&about, "about");

    // Every open reports success without starting anything, so the click marks the link visited
    // and raises no error box.
    LinkLaunchers recorded{[](const QUrl&) { return true; }, {}};
    ScopedLinkLaunchers scoped(recorded);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(link->IsVisited());

    // Escape hides the dialog; with no close box, this is the keyboard's way to close it.
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
}

TEST(HomepageTest, TheDefaultOpensTheGuideThatShipsWithTheProgram) {
    // Run from the build tree: the guide in the sources.
    const QUrl home(QString::fromStdString(HomepageAddress()));
    ASSERT_TRUE(home.isLocalFile()) << HomepageAddress();
    EXPECT_EQ(QDir::cleanPath(home.toLocalFile()), QDir::cleanPath(TAVORA_GUIDE_PAGE));
    EXPECT_EQ(HomepageLinkText(HomepageAddress()), "User Guide");
    EXPECT_EQ(HomepageLinkText("https://tavora.example.org/x"), "tavora.example.org");

    tavora::testing::TempFolder folder;
    const std::string installed = folder / "share/index.html";
    const std::string missing = folder / "bin/../missing.html";
    // A non-empty address is returned as given, even when there are candidate files.
    EXPECT_EQ(ResolveHomepage("https://x.example/", {installed}), "https://x.example/");
    // Neither candidate is on disk yet, and the installed path is what comes back, as a file URL.
    EXPECT_EQ(ResolveHomepage("", {missing, installed}),
              QUrl::fromLocalFile(QString::fromStdString(installed)).toString().toStdString());
    // The bin folder has to exist for the bin/.. in the first candidate to lead anywhere. Once
    // missing.html is written beside it, that candidate exists and comes back with the bin/..
    // removed.
    std::filesystem::create_directories(folder / "bin");
    ASSERT_TRUE(tavora::testing::WriteText(folder / "missing.html", "<html></html>"));
    // The first that exists wins, with its path made plain.
    EXPECT_EQ(ResolveHomepage("", {missing, installed}),
              QUrl::fromLocalFile(QString::fromStdString(folder / "missing.html"))
                  .toString()
                  .toStdString());
}
