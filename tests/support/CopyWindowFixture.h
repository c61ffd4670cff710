#pragma once

#include "FailingFileSystem.h"
#include "PromptsFixture.h"
#include "TestSupport.h"
#include "frmCopying.h"

#include <QListWidget>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// The lines of the copy window's list.
inline QStringList linesOf(const frmCopying* form) {
    QStringList lines;
    for (int i = 0; i < form->ListCopied->count(); ++i)
        lines << form->ListCopied->item(i)->text();
    return lines;
}

// Runs of the copy window on a job (of the given kind) on a file system
// double, each source going to its targets at once or, with the parameter
// set, one after the other.
template <typename Job>
class CopyWindowFixture : public PromptsFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        w.fileSystem = &fs;
        w.copyTargetsInTurn = GetParam();
    }

    // Starts the copy: the Copy command, or a click on a Copy button.
    virtual void copy() = 0;

    // Copies; `inside` runs in the copy window once it is open and must
    // leave it closed. True when a copy window opened.
    bool copyWith(const std::function<void(frmCopying*)>& inside) {
        bool opened = false, fired = false;
        QTimer::singleShot(0, &w, [&] {
            fired = true;
            frmCopying* form = openCopyWindow();
            if (!form)
                return;
            opened = true;
            inside(form);
            if (form->isVisible()) {
                ADD_FAILURE() << "the copy window was left open";
                form->done(0);
            }
        });
        copy();
        EXPECT_TRUE(waitUntil([&] { return fired && !openCopyWindow(); })); // unloaded with its run
        return opened;
    }

    frmCopying* openCopyWindow() { return static_cast<QWidget&>(w).findChild<frmCopying*>(); }

    // Waits inside the window until the run has ended.
    static bool waitForEnd(frmCopying* form) {
        return waitUntil([&] { return form->windowTitle() == "Completed"; });
    }

    QStringList sources(int count, const QString& kind = "file") {
        QStringList out;
        for (int i = 1; i <= count; ++i)
            out << (kind == "file" ? t.file(QStringLiteral("src/s%1.txt").arg(i), QByteArray::number(i))
                                   : t.file(QStringLiteral("src/S%1/in.txt").arg(i), QByteArray::number(i))
                                         .section('/', 0, -2));
        return out;
    }
    // Folders that exist, so that a source may go to them at once.
    QStringList targets(int count) {
        QStringList out;
        for (int i = 1; i <= count; ++i)
            out << t.folder(QStringLiteral("t%1").arg(i));
        return out;
    }

    Job w{prompts};
    FailingFileSystem fs;
    TempTree t;
};
