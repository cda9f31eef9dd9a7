/*
 * Tests for CResizeDlg, the dialog that moves and sizes its controls by per-edge anchor modes when
 * its client area changes. Most tests build a two-label dialog with MakeDialog, register anchors,
 * show it with Show, resize it through ResizeWindow and compare each control's pixel rectangle
 * with numbers worked out from the 400 x 300 starting client. Others cover the size grip,
 * minimised and maximised states, size limits, the background erase region, saving placement on
 * destruction and a modal run that restores a stored placement. Anchors are always added after
 * InitDialog and before the dialog is shown.
 */
#include "controls/ResizeDlg.h"

#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "tests/dialogs/DialogTestEnvironment.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tavora::controls;
using tavora::platform::ScopedMessageResponder;
using tavora::test::ResizeWindow;

namespace {

constexpr int kControlId = 1100;
constexpr int kOtherId = 1101;

// Both labels start at the same 10 x 10 spot; MakeDialog places them in pixels before InitDialog.
// The sizing border and the minimise and maximise boxes are what the grip and window-state tests
// rely on.
DialogTemplate PlainTemplate() {
    DialogTemplate t(9001, "Anchors", 100, 100,
                     kDialogSystemMenu | kDialogSizingBorder | kDialogMaximizeBox |
                         kDialogMinimizeBox);
    t.Add(ControlKind::Label, kControlId, "control", 0, 0, 10, 10, kStyleBorder);
    t.Add(ControlKind::Label, kOtherId, "other", 0, 0, 10, 10, kStyleBorder);
    return t;
}

// A dialog with two controls placed in pixels inside a 400 x 300 client area.
std::unique_ptr<CResizeDlg> MakeDialog(QRect control, QRect other = QRect(0, 0, 10, 10)) {
    auto dlg = std::make_unique<CResizeDlg>(PlainTemplate());
    // The client size and the control rectangles are set before InitDialog, so every expected
    // rectangle below is an offset or share of this 400 x 300 client.
    dlg->resize(400, 300);
    dlg->Item(kControlId)->setGeometry(control);
    dlg->Item(kOtherId)->setGeometry(other);
    dlg->InitDialog();
    return dlg;
}

void Show(CResizeDlg& dlg) {
    dlg.move(100, 100);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    tavora::test::Settle();
}

struct Step {
    QSize client;
    QRect expected;
};

// One control's four edge modes, its starting rectangle and a run of resizes. The four shares stay
// at -1.0 unless a case sets them, and AddAnchor receives them unchanged.
struct AnchorCase {
    const char* name;
    int left, right, top, bottom;
    QRect start;
    std::vector<Step> steps;
    double xShare = -1.0, xGrow = -1.0, yShare = -1.0, yGrow = -1.0;
};

// The cases show how each edge pair behaves: stretch keeps the left or top edge and moves the far
// edge with the growth, move shifts both edges, keep leaves both, centre holds the centre at a
// fixed share, scale holds both edges at fixed shares and share moves each edge by a share of the
// growth.
TEST(ResizeDlgTest, AnchorModesFollowTheClientArea) {
    const AnchorCase cases[] = {
        {"stretch both ways grows with the dialog",
         RS_STRETCH,
         RS_STRETCH,
         RS_STRETCH,
         RS_STRETCH,
         QRect(10, 10, 100, 50),
         {{{500, 350}, QRect(10, 10, 200, 100)}, {{450, 320}, QRect(10, 10, 150, 70)}}},
        {"stretch across and follow the bottom",
         RS_STRETCH,
         RS_STRETCH,
         RS_MOVE,
         RS_MOVE,
         QRect(0, 270, 400, 30),
         {{{500, 350}, QRect(0, 320, 500, 30)}}},
        {"keep stays",
         RS_KEEP,
         RS_KEEP,
         RS_KEEP,
         RS_KEEP,
         QRect(50, 60, 30, 20),
         {{{600, 500}, QRect(50, 60, 30, 20)}}},
        {"move follows the bottom-right corner",
         RS_MOVE,
         RS_MOVE,
         RS_MOVE,
         RS_MOVE,
         QRect(300, 200, 50, 40),
         {{{450, 330}, QRect(350, 230, 50, 40)}, {{420, 300}, QRect(320, 200, 50, 40)}}},
        {"centre keeps a centred control centred",
         RS_CENTER,
         RS_CENTER,
         RS_KEEP,
         RS_KEEP,
         QRect(150, 20, 100, 20),
         {{{600, 300}, QRect(250, 20, 100, 20)}, {{400, 300}, QRect(150, 20, 100, 20)}}},
        {"centre at a third stays at a third",
         RS_CENTER,
         RS_CENTER,
         RS_KEEP,
         RS_KEEP,
         QRect(113, 20, 40, 20),                  // centre 133 of 400 -> share 0.3325
         {{{700, 300}, QRect(212, 20, 40, 20)}}}, // trunc(700 * 0.3325 - 20) = 212
        {"centre on y",
         RS_KEEP,
         RS_KEEP,
         RS_CENTER,
         RS_CENTER,
         QRect(10, 140, 30, 20),
         {{{400, 500}, QRect(10, 240, 30, 20)}}},
        {"scale spans the same share and comes back exactly",
         RS_SCALE,
         RS_SCALE,
         RS_KEEP,
         RS_KEEP,
         QRect(100, 10, 100, 20),
         {{{600, 300}, QRect(150, 10, 150, 20)},
          {{500, 300}, QRect(125, 10, 125, 20)},
          {{400, 300}, QRect(100, 10, 100, 20)}}},
        {"scale on y",
         RS_KEEP,
         RS_KEEP,
         RS_SCALE,
         RS_SCALE,
         QRect(10, 30, 20, 60),
         {{{400, 450}, QRect(10, 45, 20, 90)}}},
        {"share gives each edge its share of the growth",
         RS_SHARE,
         RS_SHARE,
         RS_KEEP,
         RS_KEEP,
         QRect(100, 10, 100, 20),
         // growth 200: left + 0.25 * 200, right + (0.25 + 0.5) * 200
         {{{600, 300}, QRect(150, 10, 200, 20)}, {{400, 300}, QRect(100, 10, 100, 20)}},
         0.25,
         0.5},
        {"share on y",
         RS_KEEP,
         RS_KEEP,
         RS_SHARE,
         RS_SHARE,
         QRect(10, 100, 20, 50),
         // growth 100: top + 0.1 * 100, bottom + (0.1 + 0.2) * 100
         {{{400, 400}, QRect(10, 110, 20, 70)}},
         -1.0,
         -1.0,
         0.1,
         0.2},
        {"keep beside a scaled edge leaves the control alone",
         RS_SCALE,
         RS_KEEP,
         RS_KEEP,
         RS_KEEP,
         QRect(100, 10, 100, 20),
         {{{800, 300}, QRect(100, 10, 100, 20)}}},
        {"modes 6 to 15 act like keep",
         9,
         15,
         6,
         12,
         QRect(40, 40, 20, 20),
         {{{600, 500}, QRect(40, 40, 20, 20)}}},
    };
    // Each case gets a fresh dialog, and SCOPED_TRACE labels any failure with the case name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dlg = MakeDialog(c.start);
        dlg->AddAnchor(kControlId, c.left, c.right, c.top, c.bottom, 0, c.xShare, c.xGrow, c.yShare,
                       c.yGrow);
        Show(*dlg);
        QWidget* control = dlg->Item(kControlId);
        // Showing the dialog must not move the control before any resize.
        ASSERT_EQ(control->geometry(), c.start);
        for (const auto& step : c.steps) {
            ResizeWindow(dlg.get(), step.client);
            // This fails the case at once if the window did not reach the requested size, so a
            // refused resize is never reported as a wrong layout.
            ASSERT_EQ(dlg->size(), step.client);
            EXPECT_EQ(control->geometry(), step.expected)
                << "client " << step.client.width() << "x" << step.client.height();
        }
    }
}

TEST(ResizeDlgTest, SharesPassedForCentreAndScaleAreReplacedByTheControlsCentre) {
    auto dlg = MakeDialog(QRect(100, 30, 100, 40)); // centre (150, 50) of 400 x 300
    dlg->AddAnchor(kControlId, RS_CENTER, RS_CENTER, RS_SCALE, RS_SCALE, 0, 1.0, -1.0, 1.0, -1.0);
    ASSERT_EQ(dlg->Anchors().size(), 1u);
    EXPECT_DOUBLE_EQ(dlg->Anchors()[0].xShare, 0.375);
    EXPECT_DOUBLE_EQ(dlg->Anchors()[0].yShare, 50.0 / 300.0);
}

TEST(ResizeDlgTest, RegisteringAnIdTwiceKeepsOnlyTheSecond) {
    auto dlg = MakeDialog(QRect(10, 10, 100, 50));
    dlg->AddAnchor(kControlId, RS_STRETCH, RS_STRETCH, RS_STRETCH, RS_STRETCH);
    dlg->AddAnchor(kOtherId, RS_KEEP, RS_KEEP, RS_KEEP, RS_KEEP);
    // The first control now has move across and keep down. After 100 px of growth its left goes
    // from 10 to 110, while its top and size stay.
    dlg->AddAnchor(kControlId, RS_MOVE, RS_MOVE, RS_KEEP, RS_KEEP);
    ASSERT_EQ(dlg->Anchors().size(), 2u);
    EXPECT_EQ(dlg->Anchors()[0].id, kControlId); // replaced in place, order kept
    Show(*dlg);
    ResizeWindow(dlg.get(), {500, 350});
    EXPECT_EQ(dlg->Item(kControlId)->geometry(), QRect(110, 10, 100, 50));
}

// LastLayoutMoves counts the controls a pass actually repositioned.
TEST(ResizeDlgTest, ALayoutPassMovesOnlyControlsWhoseRectangleChanges) {
    auto dlg = MakeDialog(QRect(10, 10, 100, 50), QRect(0, 270, 400, 30));
    dlg->AddAnchor(kControlId, RS_KEEP, RS_KEEP, RS_STRETCH, RS_STRETCH);
    dlg->AddAnchor(kOtherId, RS_STRETCH, RS_STRETCH, RS_MOVE, RS_MOVE);
    Show(*dlg);
    // The first control keeps its edges across and stretches only down, so a pure widening leaves
    // it alone. Only the other control stretches, from 400 to 500 wide.
    ResizeWindow(dlg.get(), {500, 300}); // wider only: the first control has nothing to do
    EXPECT_EQ(dlg->LastLayoutMoves(), 1);
    EXPECT_EQ(dlg->Item(kOtherId)->geometry(), QRect(0, 270, 500, 30));
    // Going 60 px taller changes both controls: the first grows to 110 high and the other moves
    // down to 330.
    ResizeWindow(dlg.get(), {500, 360});
    EXPECT_EQ(dlg->LastLayoutMoves(), 2);
}

TEST(ResizeDlgTest, DraggingTheSizeGripResizesAndTheControlsFollow) {
    auto dlg = MakeDialog(QRect(10, 10, 100, 50), QRect(0, 270, 400, 30));
    dlg->AddAnchor(kControlId, RS_STRETCH, RS_STRETCH, RS_STRETCH, RS_STRETCH);
    dlg->AddAnchor(kOtherId, RS_STRETCH, RS_STRETCH, RS_MOVE, RS_MOVE);
    Show(*dlg);
    CSizeGripExt* grip = dlg->SizeGrip();
    ASSERT_NE(grip, nullptr);
    ASSERT_TRUE(grip->isVisible());
    // QRect::bottomRight is x + width - 1, so a grip flush with the 400 x 300 corner ends at (399,
    // 299).
    EXPECT_EQ(grip->geometry().bottomRight(), QPoint(399, 299));

    // The mouse events go to the grip, which moves with every step: aim in dialog
    // coordinates, whose origin stays put.
    const QPoint inside(grip->width() - 2, grip->height() - 2); // in the lower-right triangle
    // The drag start is fixed in dialog coordinates and mapped back onto the grip for each move.
    // The grip shifts as the dialog grows, so a point fixed in grip coordinates would drift.
    const QPoint start = grip->mapTo(dlg.get(), inside);
    const auto onGrip = [&](QPoint offset) { return grip->mapFrom(dlg.get(), start + offset); };
    QTest::mousePress(grip, Qt::LeftButton, {}, inside);
    QTest::mouseMove(grip, onGrip({50, 30}));
    tavora::test::Settle();
    QTest::mouseMove(grip, onGrip({100, 50}));
    tavora::test::Settle();
    QTest::mouseRelease(grip, Qt::LeftButton, {}, onGrip({100, 50}));
    tavora::test::Settle();

    // A drag of (100, 50) from 400 x 300 gives 500 x 350. The stretched control reaches 200 x 100,
    // and the bottom control moves from y 270 to 320 and widens to 500.
    EXPECT_EQ(dlg->size(), QSize(500, 350));
    EXPECT_EQ(dlg->Item(kControlId)->geometry(), QRect(10, 10, 200, 100));
    EXPECT_EQ(dlg->Item(kOtherId)->geometry(), QRect(0, 320, 500, 30));
    EXPECT_EQ(grip->geometry().bottomRight(), QPoint(499, 349));
}

TEST(ResizeDlgTest, GripHidesWhileMaximisedAndReturnsToTheNewCorner) {
    auto dlg = MakeDialog(QRect(10, 10, 100, 50));
    dlg->AddAnchor(kControlId, RS_STRETCH, RS_STRETCH, RS_STRETCH, RS_STRETCH);
    Show(*dlg);
    CSizeGripExt* grip = dlg->SizeGrip();
    EXPECT_TRUE(grip->isVisible());

    dlg->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->isMaximized() && dlg->width() > 400; }, 2000));
    tavora::test::Settle();
    EXPECT_FALSE(grip->isVisible());
    // The control stretches by exactly as much as the maximised window widened.
    EXPECT_EQ(dlg->Item(kControlId)->width(), 100 + dlg->width() - 400);

    dlg->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->size() == QSize(400, 300); }, 2000));
    tavora::test::Settle();
    EXPECT_TRUE(grip->isVisible());
    // After restoring, the grip sits at the 400 x 300 corner again and the control is back to its
    // registered rectangle.
    EXPECT_EQ(grip->geometry().bottomRight(), QPoint(399, 299));
    EXPECT_EQ(dlg->Item(kControlId)->geometry(), QRect(10, 10, 100, 50));
}

TEST(ResizeDlgTest, HiddenGripComesBackWithTheNextSizeChange) {
    auto dlg = MakeDialog(QRect(10, 10, 100, 50));
    Show(*dlg);
    // Hiding is not permanent: the next size change shows the grip again.
    dlg->HideSizeGrip();
    EXPECT_FALSE(dlg->SizeGrip()->isVisible());
    ResizeWindow(dlg.get(), {420, 310});
    EXPECT_TRUE(dlg->SizeGrip()->isVisible());
}

TEST(ResizeDlgTest, NothingMovesWhileMinimised) {
    auto dlg = MakeDialog(QRect(10, 10, 100, 50), QRect(300, 250, 50, 20));
    dlg->AddAnchor(kControlId, RS_STRETCH, RS_STRETCH, RS_STRETCH, RS_STRETCH);
    dlg->AddAnchor(kOtherId, RS_CENTER, RS_CENTER, RS_MOVE, RS_MOVE);
    Show(*dlg);
    const QRect control = dlg->Item(kControlId)->geometry();
    const QRect other = dlg->Item(kOtherId)->geometry();

    dlg->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->isMinimized(); }, 2000));
    // A layout at 160 x 40 would shrink the stretched control's 100 px width by 240 px. The test
    // expects such a pass to be skipped while minimised, not clamped.
    ResizeWindow(dlg.get(), {160, 40}); // what a minimised window may report
    EXPECT_EQ(dlg->Item(kControlId)->geometry(), control);
    EXPECT_EQ(dlg->Item(kOtherId)->geometry(), other);

    dlg->showNormal();
    // Back at 400 x 300, both controls must match their rectangles from before minimising.
    ResizeWindow(dlg.get(), {400, 300});
    EXPECT_EQ(dlg->Item(kControlId)->geometry(), control);
    EXPECT_EQ(dlg->Item(kOtherId)->geometry(), other);
}

TEST(ResizeDlgTest, MinimumTrackingSizeAndFixedDimensions) {
    auto dlg = MakeDialog(QRect(10, 10, 100, 50));
    dlg->SetMinTrackSize(300, 200);
    Show(*dlg);
    // SetMinTrackSize clamps a smaller resize to 300 x 200.
    dlg->resize(100, 100);
    tavora::test::Settle();
    EXPECT_EQ(dlg->size(), QSize(300, 200));

    // The first argument fixes the width, so the width stays at 300 while the height follows to
    // 400.
    dlg->SetResizable(false, true);
    dlg->resize(600, 400);
    tavora::test::Settle();
    EXPECT_EQ(dlg->size(), QSize(300, 400));
}

TEST(ResizeDlgTest, NoEraseControlsAreLeftOutOfTheBackgroundErase) {
    auto dlg = MakeDialog(QRect(100, 10, 100, 20), QRect(10, 100, 50, 20));
    // RS_NOERASE is the sixth argument, after the four edge modes.
    dlg->AddAnchor(kControlId, RS_SCALE, RS_SCALE, RS_KEEP, RS_KEEP, RS_NOERASE);
    dlg->AddAnchor(kOtherId, RS_KEEP, RS_KEEP, RS_KEEP, RS_KEEP, RS_NOERASE);
    dlg->Item(kOtherId)->hide();
    Show(*dlg);
    ResizeWindow(dlg.get(), {600, 300});

    const QRegion erase = dlg->EraseRegion();
    // Scale at 600 wide maps the 100..200 span of a 400 client to 150..300, and that area is left
    // out of the erase.
    EXPECT_FALSE(erase.intersects(QRect(150, 10, 150, 20))); // where the scaled control is now
    // The area the control covered at 400 wide is now uncovered, so it is erased.
    EXPECT_TRUE(erase.contains(QPoint(120, 15)));            // where it was registered
    // A hidden control is erased even when it has RS_NOERASE.
    EXPECT_TRUE(erase.contains(QPoint(20, 110)));            // hidden control: erased
    // A no-erase control fills its own background instead.
    EXPECT_TRUE(dlg->Item(kControlId)->autoFillBackground());
}

TEST(ResizeDlgTest, SavesItsPlacementWhenDestroyed) {
    tavora::test::ClearProfile();
    // ScopedMessageResponder answers and records any message boxes, so the test can check that
    // none appeared.
    ScopedMessageResponder boxes;
    {
        auto dlg = MakeDialog(QRect(10, 10, 100, 50));
        dlg->SetPlacementKey("{TEST-RESIZE-SAVE}");
        Show(*dlg);
        // The dialog is destroyed at the end of this block, and the stored placement must show the
        // 420 x 310 size it had then.
        ResizeWindow(dlg.get(), {420, 310});
    }
    std::vector<uint8_t> stored;
    ASSERT_TRUE(tavora::platform::ProfileGetBinary(kPositionSection, "{TEST-RESIZE-SAVE}", stored));
    const auto placement = WindowPlacement::Parse(stored);
    ASSERT_TRUE(placement.has_value());
    EXPECT_EQ(placement->right - placement->left, 420);
    EXPECT_EQ(placement->bottom - placement->top, 310);
    // A successful save shows no message box.
    EXPECT_EQ(boxes->Count(), 0u);

    // Without a key nothing is written.
    tavora::test::ClearProfile();
    { auto dlg = MakeDialog(QRect(10, 10, 100, 50)); }
    // With no placement key, destroying the dialog writes nothing under the section.
    EXPECT_FALSE(
        tavora::platform::ProfileGetBinary(kPositionSection, "{TEST-RESIZE-SAVE}", stored));
}

TEST(ResizeDlgTest, ReportsAFailedSaveAndStillGoes) {
    ScopedMessageResponder boxes;
    {
        tavora::test::UnwritableProfile unwritable;
        auto dlg = MakeDialog(QRect(10, 10, 100, 50));
        dlg->SetPlacementKey("{TEST-RESIZE-FAIL}");
        Show(*dlg);
        // A failed save reports one box with an OK button. Calling DestroyWindow again, and then
        // destroying the object at the end of the block, adds no second box.
        dlg->DestroyWindow();
        dlg->DestroyWindow(); // once only
    }
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text, "Fail to Save!");
    EXPECT_EQ(boxes->Boxes()[0].buttons, tavora::platform::MsgButtons::Ok);
}

// A dialog laid out like a small progress window, for a look at a resized layout.
DialogTemplate ProgressLikeTemplate() {
    // A progress-window layout: a group box with a bar and four labels, a four-row list made by
    // AddCustom's factory, and three buttons in a row.
    DialogTemplate t(9002, "Resized dialog", 260, 170,
                     kDialogSystemMenu | kDialogSizingBorder | kDialogMaximizeBox |
                         kDialogMinimizeBox);
    t.Add(ControlKind::GroupBox, 1071, "Current Progress", 7, 4, 246, 44);
    t.Add(ControlKind::ProgressBar, 1073, "", 14, 16, 232, 10);
    t.Add(ControlKind::Label, 1076, "Done:", 14, 32, 24, 8);
    t.Add(ControlKind::Label, 1080, "42.00%", 40, 32, 30, 8);
    t.Add(ControlKind::Label, 1078, "Speed:", 130, 32, 26, 8);
    t.Add(ControlKind::Label, 1082, " 12.50x", 158, 32, 30, 8);
    t.AddCustom(1003, 7, 54, 246, 90, [](QWidget* parent) {
        auto* list = new QTreeWidget(parent);
        list->setRootIsDecorated(false);
        list->setHeaderLabels({"#", "Time", "Description"});
        for (int i = 1; i <= 4; ++i)
            list->addTopLevelItem(
                new QTreeWidgetItem({QString::number(i), "12:00:0" + QString::number(i),
                                     "Start a new converting task."}));
        return list;
    });
    t.Add(ControlKind::PushButton, 1096, "Clear", 46, 150, 50, 14);
    t.Add(ControlKind::PushButton, 1075, "Pause", 105, 150, 50, 14);
    t.Add(ControlKind::PushButton, 2, "Cancel", 164, 150, 50, 14);
    return t;
}

TEST(ResizeDlgTest, ResizedLayoutScreenshot) {
    CResizeDlg dlg(ProgressLikeTemplate());
    dlg.InitDialog();
    // The group box and the bar widen with the dialog and keep their height.
    for (int id : {1071, 1073})
        dlg.AddAnchor(id, RS_STRETCH, RS_STRETCH, RS_KEEP, RS_KEEP);
    // With centre, each button keeps its centre's share of the width (1.0 is replaced by that
    // share) and moves down with the bottom edge.
    for (int id : {1096, 1075, 2})
        dlg.AddAnchor(id, RS_CENTER, RS_CENTER, RS_MOVE, RS_MOVE, 0, 1.0);
    for (int id : {1076, 1078, 1082})
        dlg.AddAnchor(id, RS_CENTER, RS_CENTER, RS_KEEP, RS_KEEP, 0, 1.0);
    // The percentage label is the only no-erase control here.
    dlg.AddAnchor(1080, RS_CENTER, RS_CENTER, RS_KEEP, RS_KEEP, RS_NOERASE, 1.0);
    dlg.AddAnchor(1003, RS_STRETCH, RS_STRETCH, RS_STRETCH, RS_STRETCH);
    Show(dlg);
    const QSize first = dlg.size();
    const QRect group0 = dlg.Item(1071)->geometry();
    const QRect list0 = dlg.Item(1003)->geometry();
    const QRect pause0 = dlg.Item(1075)->geometry();
    tavora::test::SaveScreenshot(&dlg, "resize_dialog_initial");
    // The dialog grows by 200 across and 120 down: the group box gains only width, the list gains
    // both, and Pause keeps its size and drops by 120.
    ResizeWindow(&dlg, first + QSize(200, 120));

    EXPECT_EQ(dlg.Item(1071)->geometry(), group0.adjusted(0, 0, 200, 0));
    EXPECT_EQ(dlg.Item(1003)->geometry(), list0.adjusted(0, 0, 200, 120));
    const QRect pause = dlg.Item(1075)->geometry();
    EXPECT_EQ(pause.size(), pause0.size());
    EXPECT_EQ(pause.top(), pause0.top() + 120);
    // The middle button stays in the middle.
    EXPECT_NEAR(pause.center().x() * 1.0 / dlg.width(), pause0.center().x() * 1.0 / first.width(),
                0.01);
    // SaveScreenshot returns a non-empty result when it has written the resized image.
    EXPECT_FALSE(tavora::test::SaveScreenshot(&dlg, "resize_dialog_resized").isEmpty());
}

} // namespace

// A dialog that restores its stored placement during its initialisation, as every
// resizable window of the program does.
class PlacedDialog : public CResizeDlg {
public:
    PlacedDialog() : CResizeDlg(PlainTemplate()) {}
    bool restored = false;

protected:
    // The base initialisation runs first, then the stored placement is loaded onto the dialog
    // under the modal test's key. The result is kept in `restored` for the test to check.
    bool OnInitDialog() override {
        CResizeDlg::OnInitDialog();
        restored = PlacementStore().LoadPlacement(this, "{TEST-RESIZE-MODAL}", kPositionSection);
        return true;
    }
};

TEST(ResizeDlgTest, ADialogThatRestoresItsPlacementRunsModally) {
    tavora::test::ClearProfile();
    WindowPlacement p;
    // The stored rectangle (60, 50) to (460, 350) is 400 x 300, the size the dialog must have
    // after DoModal.
    p.length = WindowPlacement::kSize;
    p.showCmd = SW_SHOWNORMAL;
    p.left = 60;
    p.top = 50;
    p.right = 460;
    p.bottom = 350;
    ASSERT_TRUE(tavora::platform::ProfileWriteBinary(kPositionSection, "{TEST-RESIZE-MODAL}",
                                                     p.Serialize()));

    PlacedDialog dlg;
    QWidget* modal = nullptr;
    QWindow* modalWindow = nullptr;
    // The timer belongs to the dialog and fires inside DoModal's loop. It records which widget and
    // window were modal, then ends the dialog with code 7.
    QTimer::singleShot(50, &dlg, [&] {
        modal = QApplication::activeModalWidget();
        modalWindow = QGuiApplication::modalWindow();
        dlg.EndDialog(7);
    });
    // DoModal returns the code passed to EndDialog.
    EXPECT_EQ(dlg.DoModal(), 7);
    EXPECT_TRUE(dlg.restored);
    EXPECT_EQ(modal, &dlg);
    EXPECT_EQ(modalWindow, dlg.windowHandle());
    EXPECT_EQ(dlg.geometry().size(), QSize(400, 300));
    EXPECT_FALSE(dlg.isVisible());
    // Modality ends with DoModal, so the dialog is hidden and no longer modal afterwards.
    EXPECT_FALSE(dlg.isModal()); // a later modeless show stays modeless
}
