/*
 * Tests CHyperLink through a fake pair of launchers that records each request and answers from
 * fixed results, so no browser or other program ever starts. LinkFixture places the links in one
 * parent widget, and Enter and Leave send hover events straight to a link. The tests cover
 * clicking and keyboard activation, the fallback order from the desktop opener through xdg-open to
 * x-www-browser, and the error box and visited reset on a failure. They also cover the error
 * texts, text and address standing in for each other, how Attach fits the window to its text, and
 * the colours on light and dark palettes.
 */
#include "controls/HyperLink.h"

#include "controls/PaletteColours.h"

#include "platform/MessageBox.h"
#include "tests/dialogs/DialogTestEnvironment.h"
#include "tests/support/OggFixture.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace tavora::controls;
using tavora::platform::MsgIcon;
using tavora::platform::ScopedMessageResponder;

namespace {

// Records every launch and answers from fixed results.
struct Launches {
    // The answer of the desktop opener; one test changes it between two activations.
    bool desktopOpens = true;
    std::vector<QString> startable; // programs that start
    std::vector<QString> calls;     // "open <url>" or "<program> <argument>"

    LinkLaunchers Launchers() {
        // The first launcher stands for the desktop's URL opener and the second for starting a
        // named program with arguments; both record the call before answering.
        return {[this](const QUrl& url) {
                    calls.push_back("open " + url.toString());
                    return desktopOpens;
                },
                [this](const QString& program, const QStringList& arguments) {
                    calls.push_back(program + " " + arguments.join(' '));
                    // A program counts as started only when its name is in startable. The lambdas
                    // capture this, so the Launches object must outlive the ScopedLinkLaunchers
                    // holding them; each test declares it first for that reason.
                    return std::find(startable.begin(), startable.end(), program) !=
                           startable.end();
                }};
    }
};

struct LinkFixture : ::testing::Test {
    QWidget parent;
    CHyperLink* link = nullptr;

    CHyperLink* MakeLink(const QString& text, QRect rect, Qt::Alignment align) {
        // The parent owns the link and deletes it with the fixture, unless a test deletes it
        // first.
        link = new CHyperLink(text, &parent);
        link->setAlignment(align);
        link->setGeometry(rect);
        return link;
    }
    void Show() {
        parent.resize(400, 200);
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }
};

void Enter(QWidget* w) {
    // A synthetic enter at (1,1) in local coordinates, with the matching global point, stands for
    // the pointer arriving over the widget.
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(w, &event);
}

void Leave(QWidget* w) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

} // namespace

TEST_F(LinkFixture, AClickOpensTheAddressAndMarksTheLinkVisited) {
    MakeLink("example.org", QRect(10, 10, 200, 30), Qt::AlignLeft | Qt::AlignVCenter);
    // Here Attach comes before SetLinkAddress; the tooltip check shows that the address set
    // afterwards still reaches it.
    link->Attach();
    link->SetLinkAddress("https://example.org/tavora/");
    Show();
    EXPECT_EQ(link->toolTip(), "https://example.org/tavora/");
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);

    Launches launches;
    ScopedLinkLaunchers scoped(launches.Launchers());
    // The responder answers any message box instead of letting it block, and its count shows
    // whether a box was raised.
    ScopedMessageResponder boxes;
    const LinkColours light = CHyperLink::ColoursFor(link->palette());
    EXPECT_EQ(link->TextColour(), light.link);

    Enter(link);
    EXPECT_TRUE(link->IsOver());
    EXPECT_EQ(link->TextColour(), light.hover);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
    // One click gives exactly one open call, carrying the exact address.
    EXPECT_EQ(launches.calls, std::vector<QString>{"open https://example.org/tavora/"});
    EXPECT_TRUE(link->IsVisited());
    // Visited shows at once, the hover colour again at the next movement.
    EXPECT_EQ(link->TextColour(), light.visited);
    QTest::mouseMove(link, QPoint(5, 5));
    EXPECT_EQ(link->TextColour(), light.hover);
    Leave(link);
    // Leaving shows the visited colour rather than the plain link colour, because the click was
    // recorded.
    EXPECT_EQ(link->TextColour(), light.visited);
    EXPECT_EQ(boxes->Count(), 0u);

    // Space and Enter open it from the keyboard.
    link->setFocus();
    QTest::keyClick(link, Qt::Key_Space);
    QTest::keyClick(link, Qt::Key_Return);
    // Each key adds one call: the click's call plus Space and Return make three.
    EXPECT_EQ(launches.calls.size(), 3u);
}

TEST_F(LinkFixture, FallsBackToXdgOpenThenToTheBrowser) {
    struct Case {
        const char* name;
        bool desktopOpens;
        std::vector<QString> startable;
        std::vector<QString> calls;
        int result;
    } cases[] = {
        {"the desktop opens it", true, {}, {"open https://a.example/"}, kLaunchSucceeded},
        {"xdg-open",
         false,
         {"xdg-open", "x-www-browser"},
         {"open https://a.example/", "xdg-open https://a.example/"},
         kLaunchSucceeded},
        {"the browser",
         false,
         {"x-www-browser"},
         {"open https://a.example/", "xdg-open https://a.example/",
          "x-www-browser https://a.example/"},
         kLaunchSucceeded},
        {"nothing starts",
         false,
         {},
         {"open https://a.example/", "xdg-open https://a.example/",
          "x-www-browser https://a.example/"},
         kLaunchNoAssociation},
    };
    // Each case gets a fresh Launches and scope, so calls from one case never reach the next. In
    // the xdg-open case, x-www-browser is never asked, even though it would start.
    for (const auto& c : cases) {
        Launches launches{c.desktopOpens, c.startable, {}};
        ScopedLinkLaunchers scoped(launches.Launchers());
        EXPECT_EQ(CHyperLink::OpenLink("https://a.example/"), c.result) << c.name;
        EXPECT_EQ(launches.calls, c.calls) << c.name;
    }

    // A page on this machine that is not there is not handed to anyone.
    Launches launches;
    ScopedLinkLaunchers scoped(launches.Launchers());
    tavora::testing::TempFolder folder;
    // The temporary folder exists; only the file inside it does not.
    EXPECT_EQ(CHyperLink::OpenLink("file://" + folder.Path() + "/missing.html"),
              kLaunchFileNotFound);
    EXPECT_TRUE(launches.calls.empty());
}

TEST_F(LinkFixture, AFailedClickBeepsReportsAndClearsVisited) {
    MakeLink("example.org", QRect(10, 10, 200, 30), Qt::AlignLeft | Qt::AlignVCenter);
    link->Attach();
    Show();
    Launches launches{false, {}, {}};
    ScopedLinkLaunchers scoped(launches.Launchers());
    ScopedMessageResponder boxes;
    // The first activation succeeds and sets visited, so the failing second activation shows that
    // a failure clears it.
    launches.desktopOpens = true;
    link->Activate();
    ASSERT_TRUE(link->IsVisited());
    launches.desktopOpens = false;
    link->Activate();
    EXPECT_FALSE(link->IsVisited());
    EXPECT_EQ(link->TextColour(), CHyperLink::ColoursFor(link->palette()).link);
    // Exactly one box appears, because the successful activation raised none.
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text, "Unable to open hyperlink:\n\nThere is no application "
                                      "associated\nwith the given filename extension.");
    EXPECT_EQ(boxes->Boxes()[0].icon, MsgIcon::Exclamation);
}

TEST(HyperLinkTest, ErrorTexts) {
    EXPECT_EQ(CHyperLink::OpenErrorText(2), "The specified file was not found.");
    EXPECT_EQ(CHyperLink::OpenErrorText(26), "A sharing violation occurred. ");
    // Codes with no text of their own, negative ones included, give a text that names the number.
    EXPECT_EQ(CHyperLink::OpenErrorText(4), "Unknown Error (4) occurred.");
    EXPECT_EQ(CHyperLink::OpenErrorText(-7), "Unknown Error (-7) occurred.");
    ScopedMessageResponder boxes;
    // ReportOpenError puts the prefix and a blank line before the code's text; code 0 gives the
    // out-of-memory text.
    CHyperLink::ReportOpenError(0);
    EXPECT_EQ(boxes->Texts(), std::vector<std::string>{
                                  "Unable to open hyperlink:\n\nThe operating system is out\nof "
                                  "memory or resources."});
}

TEST_F(LinkFixture, TextAndAddressStandInForEachOther) {
    auto* noText = MakeLink("", QRect(0, 0, 100, 20), Qt::AlignLeft);
    noText->SetLinkAddress("https://b.example/");
    noText->Attach();
    EXPECT_EQ(noText->text(), "https://b.example/");

    auto* noAddress = MakeLink("c.example", QRect(0, 40, 100, 20), Qt::AlignLeft);
    noAddress->Attach();
    EXPECT_EQ(noAddress->LinkAddress(), "c.example");
    Launches launches;
    ScopedLinkLaunchers scoped(launches.Launchers());
    noAddress->Activate();
    EXPECT_EQ(launches.calls, std::vector<QString>{"open http://c.example"});
}

TEST_F(LinkFixture, TheWindowFitsItsTextKeepingTheEdgesItsAlignmentNames) {
    struct Case {
        Qt::Alignment align;
        const char* name;
    } cases[] = {
        {Qt::AlignLeft | Qt::AlignVCenter, "left, centred vertically"},
        {Qt::AlignHCenter | Qt::AlignTop, "centred, top"},
        {Qt::AlignRight | Qt::AlignVCenter, "right"},
    };
    // The start rectangle is much larger than the text, so each alignment has to pull the window
    // in from the sides it does not name.
    const QRect start(20, 20, 300, 61);
    for (const auto& c : cases) {
        MakeLink("example.org", start, c.align);
        link->Attach();
        QFont underlined = link->font();
        underlined.setUnderline(true);
        // The expected size is measured with an underlined copy of the link's font, plus the
        // contents margins.
        const QSize text = QFontMetrics(underlined).size(Qt::TextSingleLine, "example.org");
        const QMargins m = link->contentsMargins();
        const QRect r = link->geometry();
        EXPECT_EQ(r.width(), text.width() + m.left() + m.right()) << c.name;
        EXPECT_NEAR(r.height(), text.height() + m.top() + m.bottom(), 1) << c.name;
        if (c.align & Qt::AlignVCenter)
            EXPECT_NEAR(r.center().y(), start.center().y(), 1) << c.name;
        else
            EXPECT_EQ(r.top(), start.top()) << c.name;
        if (c.align & Qt::AlignLeft)
            EXPECT_EQ(r.left(), start.left()) << c.name;
        else if (c.align & Qt::AlignRight)
            EXPECT_EQ(r.right(), start.right()) << c.name;
        else
            EXPECT_NEAR(r.center().x(), start.center().x(), 1) << c.name;
        // The link is deleted in each round, so the next case starts with a single link in the
        // parent.
        delete link;
    }
}

TEST(HyperLinkTest, ColoursAreTheClassicOnesOnLightAndReadableOnDark) {
    QPalette light(QColor(0xef, 0xef, 0xef));
    const LinkColours l = CHyperLink::ColoursFor(light);
    EXPECT_EQ(l.link, QColor(0, 0, 238));
    EXPECT_EQ(l.visited, QColor(85, 26, 139));
    EXPECT_EQ(l.hover, QColor(255, 0, 0));

    // Several dark window colours; each of the three link states must reach 4.5:1 contrast against
    // every one of them.
    for (const QColor window : {QColor(0x35, 0x35, 0x35), QColor(0x1e, 0x1e, 0x1e),
                                QColor(0x2b, 0x2b, 0x3a), QColor(0x50, 0x50, 0x50)}) {
        QPalette dark(window);
        const LinkColours d = CHyperLink::ColoursFor(dark);
        for (const QColor& c : {d.link, d.visited, d.hover})
            EXPECT_GE(ContrastRatio(c, window), 4.5)
                << window.name().toStdString() << " " << c.name().toStdString();
        // Still told apart, and still of their hues.
        EXPECT_NE(d.link, d.visited);
        EXPECT_NE(d.link, d.hover);
        // Staying within 30 degrees of the light colours' hues keeps blue links blue and the red
        // hover red.
        EXPECT_LT(std::abs(d.link.hslHue() - l.link.hslHue()), 30);
        EXPECT_LT(std::abs(d.hover.hslHue() - l.hover.hslHue()), 30);
    }
}
