// Under a real X server: a close request that comes while a job file is read or
// written waits until the routine has returned, and is handled then.
#include "EventPump.h"
#include "JobFile.h"
#include "PromptsFixture.h"
#include "QtPrint.h"
#include "TestSupport.h"
#include "XDesk.h"
#include "frmDummy.h"
#include "frmMain.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct Routine {
    const char* name;
    std::function<void(frmMain&, const QString&)> run;
    friend void PrintTo(const Routine& r, std::ostream* os) { *os << r.name; }
};

class HeldInput : public PromptsFixture, public ::testing::WithParamInterface<Routine> {
protected:
    TempTree tree;
};

TEST_P(HeldInput, CloseRequestWaitsUntilTheJobFileRoutineReturned) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run this under an X server";
    XDesk x;
    ASSERT_TRUE(x.connected());

    frmMain w(prompts);
    int ended = 0;
    w.EndProgram = [&] { ++ended; };
    setEntries(w.ListSource, {"/s1", "/s2"});
    setEntries(w.ListTarget, {"/t"});
    const QString file = tree.file("job.tlwf", "Source|/s1\r\nSource|/s2\r\nTarget|/t\r\n");
    w.strCurrentFile = file;
    w.show();
    ASSERT_TRUE(waitUntil([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }));

    bool requestArrived = false;
    bool closedMeanwhile = false;
    QTimer::singleShot(0, &w, [&] {
        // Runs from the routine's first pass of events. The move is sent after the
        // close request, so once the window has moved the request has arrived too.
        const QPoint from = w.pos();
        x.requestClose(w.winId());
        x.moveWindow(w.winId(), from + QPoint(17, 11));
        x.sync();
        const QDeadlineTimer deadline(5000);
        while (w.pos() == from && w.isVisible() && !deadline.hasExpired())
            DoEvents();
        requestArrived = w.pos() != from || !w.isVisible();
        closedMeanwhile = !w.isVisible() || w.dummyWindow() != nullptr;
    });
    GetParam().run(w, file);

    EXPECT_TRUE(requestArrived);
    EXPECT_FALSE(closedMeanwhile);
    EXPECT_TRUE(w.isVisible());
    // Handled once the routine has returned: the window closes and arms the end.
    EXPECT_TRUE(waitUntil([&] { return !w.isVisible() && w.dummyWindow() != nullptr; }));
    EXPECT_EQ(entries(w.ListSource), QStringList({"/s1", "/s2"}));
}

INSTANTIATE_TEST_SUITE_P(
    Routines, HeldInput,
    ::testing::Values(Routine{"Read", [](frmMain& w, const QString& f) { LoadJobFile(w, f); }},
                      Routine{"Write", [](frmMain& w, const QString& f) { SaveJobFile(w, f); }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
