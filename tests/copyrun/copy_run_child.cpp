// Runs one copy through the copy window and prints its lines, one per line, so
// that a test can run a copy as another user.
//
//   copy_run_child [--as USER] at-once|in-turn overwrite|keep SOURCE... -- TARGET...
//
// With --as, root started it and it copies as that user: it gives up root
// before anything else, as the user's own copy would run.
#include "JobDouble.h"
#include "ScriptedPrompts.h"
#include "frmCopying.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--as") == 0) {
        const passwd* user = ::getpwnam(argv[2]);
        if (!user || ::setgroups(0, nullptr) != 0 || ::setgid(user->pw_gid) != 0 ||
            ::setuid(user->pw_uid) != 0) {
            std::perror("copy_run_child: cannot become that user");
            return 3;
        }
        argv += 2;
        argc -= 2;
    }
    if (argc < 4)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedPrompts prompts;
    JobDouble job(prompts);
    job.copyTargetsInTurn = std::strcmp(argv[1], "in-turn") == 0;
    job.chkOverwrite->setChecked(std::strcmp(argv[2], "overwrite") == 0);
    QListWidget* list = job.ListSource;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            list = job.ListTarget;
        else
            list->addItem(QString::fromLocal8Bit(argv[i]));
    }
    frmCopying form(job, &job);
    form.Timer1_Timer();
    for (int i = 0; i < form.ListCopied->count(); ++i)
        std::printf("%s\n", form.ListCopied->item(i)->text().toLocal8Bit().constData());
    return 0;
}
