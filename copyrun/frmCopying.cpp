#include "frmCopying.h"
#include "WindowPlacement.h"

#include "CopyWorkers.h"
#include "DestinationNames.h"
#include "EventPump.h"
#include "FileSystemObject.h"
#include "JobState.h"
#include "OpenFileLimit.h"
#include "PathParts.h"
#include "Twips.h"

#include <QCheckBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace {

const QString Completed = QStringLiteral("Completed");

// Makes the folder and its missing parents, highest first; keeps the first
// failure of a folder creation to explain the copy that follows. Touches the
// file system only, so it may run on a copy worker.
bool createFolderRecursive(FileSystemObject& fs, const QString& path, std::optional<TlwError>& firstFailure) {
    try {
        if (fs.FileExists(path))
            return false;
        if (fs.FolderExists(path))
            return true;
        const QString parent = fs.GetParentFolderName(path);
        if (parent.isEmpty() || parent == path)
            return false;
        if (!createFolderRecursive(fs, parent, firstFailure))
            return false;
        fs.CreateFolder(path);
        return true;
    } catch (const TlwError& error) {
        if (!firstFailure)
            firstFailure = error;
        return false;
    }
}

QString failureLine(const QString& source, const QString& target, const QString& reason) {
    return QStringLiteral("Failed: ") + source + QStringLiteral(" -> ") + target + QStringLiteral(": ") +
           reason;
}

// What did not go through for one target: one entry for the target, or one
// per item of a folder that failed, in the order met.
struct Miss {
    QString line;
    bool notFound;
};

// The whole step of source S for target T. It touches the file system and
// misses only, so it may run on a copy worker. True when events run after it
// (a folder source).
//
// The option decides, through the existence test before the call, whether a
// copy is made at all. Without it, a file (or a link to one) at a file's
// destination, or a folder (or a link to one) at a folder's, means the copy is
// there already; anything else there is left alone, and the copy fails naming
// it. With it, a file copy replaces what has its name, and a folder copy
// merges into a folder already there.
bool copyToTarget(FileSystemObject& fs, const QString& S, const QString& T, bool overwrite,
                  std::vector<Miss>& misses) {
    const PathStyle style = hostPathStyle();
    const auto fail = [&](const QString& reason) { misses.push_back({failureLine(S, T, reason), false}); };
    std::optional<TlwError> folderError;
    // A name the file system object refuses (a NUL in it) fails this target as a whole.
    std::optional<TlwError> targetRefused;
    try {
        if (!fs.FolderExists(T))
            createFolderRecursive(fs, T, folderError);
    } catch (const TlwError& error) {
        targetRefused = error;
    }

    auto attempt = [&](auto&& copy) {
        try {
            if (targetRefused)
                throw *targetRefused;
            // An empty target names no folder; it must not turn into the root.
            if (T.isEmpty())
                throw TlwError::of(ErrNo::PathNotFound);
            copy();
        } catch (const FolderCopyError& error) {
            for (const TlwError& item : error.Items)
                fail(item.Description);
        } catch (const DestinationFolderError& error) {
            // The target folder is what stopped the copy: why it could not be made, where that is known.
            fail(folderError ? folderError->Description : error.Description);
        } catch (const TlwError& error) {
            fail(error.Description);
        } catch (const std::exception& error) {
            fail(QString::fromLocal8Bit(error.what()));
        }
    };

    bool isFile = false, isFolder = false;
    try {
        isFile = fs.FileExists(S);
        if (isFile)
            attempt([&] {
                const QString F = CopyDestinationFile(S, T, style);
                if (overwrite || !fs.FileExists(F))
                    fs.CopyFile(S, F, overwrite);
            });
        isFolder = fs.FolderExists(S);
    } catch (const TlwError& error) { // the source's own name is refused
        fail(error.Description);
        return false;
    }
    if (isFolder) {
        attempt([&] {
            const QString D = CopyDestinationFolder(T, style);
            const QString name = CopyFolderSourceName(S, style);
            // "." and ".." always reach the copy routine, which refuses them:
            // what exists under such a name is not a copy of the source.
            const bool noNameOfItsOwn = name == QStringLiteral(".") || name == QStringLiteral("..");
            if (overwrite || noNameOfItsOwn || !fs.FolderExists(D + name))
                fs.CopyFolder(S, D, true);
        });
    }
    if (!isFile && !isFolder)
        misses.push_back({failureLine(S, T, TlwError::of(ErrNo::FileNotFound).Description), true});
    return isFolder;
}

} // namespace

frmCopying::frmCopying(JobState& job, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_job(job) {
    setObjectName(QStringLiteral("frmCopying"));
    setWindowTitle(QStringLiteral("Copying..."));
    setFixedSize(twipsToPixels(8655), twipsToPixels(6345));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(TwipsRect{120, 120, 8420, 375}.toPixels());
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    ListCopied = new QListWidget(this);
    ListCopied->setObjectName(QStringLiteral("ListCopied"));
    ListCopied->setGeometry(TwipsRect{120, 600, 8415, 4935}.toPixels());
    // White, with its lines in the normal text colour even while disabled: a
    // greyed line is hard to read, and a failure must be readable.
    QPalette colours = ListCopied->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, Qt::white);
        colours.setColor(group, QPalette::Text, colours.color(QPalette::Active, QPalette::Text));
    }
    ListCopied->setPalette(colours);
    ListCopied->setSelectionMode(QAbstractItemView::NoSelection);
    // During the run it shows the lines and takes no input: nothing selects or
    // scrolls it.
    ListCopied->setEnabled(false);

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    placeControl(cmdCancel, TwipsRect{6530, 5700, 2000, 495}, CaptionGrowth::Leftward);
    cmdCancel->setToolTip(QStringLiteral("Cancel"));
    connect(cmdCancel, &QPushButton::clicked, this, &frmCopying::cmdCancel_Click);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &frmCopying::Timer1_Timer);

    // Centred on the screen, not on the owner.
    centerOnScreen(this, owner);

    Form_Load();
}

frmCopying::~frmCopying() = default;

void frmCopying::Form_Load() {
    blnCancel = false;
}

void frmCopying::ListCopied_OpenForReading() {
    // The run has ended: the user may now scroll through every line, both ways.
    ListCopied->setEnabled(true);
}

void frmCopying::Timer1_Timer() {
    Timer1->stop();
    RunCopy();
}

void frmCopying::cmdCancel_Click() {
    // The caption is the one mark of an ended run: RunCopy sets it to
    // "Completed" last, so the same button cancels before and closes after.
    if (windowTitle() != Completed) {
        blnCancel = true;
        cmdCancel->setEnabled(false);
    } else {
        Unload();
    }
}

void frmCopying::reject() {
    if (cmdCancel->isEnabled())
        cmdCancel->click();
}

void frmCopying::Unload() {
    done(QDialog::Accepted);
}

FileSystemObject& frmCopying::fileSystem() {
    if (m_job.fileSystem)
        return *m_job.fileSystem;
    if (!m_runFileSystem)
        m_runFileSystem = std::make_unique<FileSystemObject>();
    return *m_runFileSystem;
}

bool frmCopying::CreateFolderRecursive(const QString& path) {
    std::optional<TlwError> firstFailure;
    return createFolderRecursive(fileSystem(), path, firstFailure);
}

void frmCopying::RunCopy() {
    // Deep trees at once: the run may use every descriptor the system grants.
    RaisedOpenFileLimit descriptors;
    FileSystemObject& fs = fileSystem();
    QListWidget* const ListSource = m_job.ListSource;
    QListWidget* const ListTarget = m_job.ListTarget;
    // A source goes to its targets at once; the lists and the window stay on this thread.
    std::optional<CopyWorkers> workers;
    if (!m_job.copyTargetsInTurn)
        workers.emplace();

    ProgressBar1->setMaximum(ListSource->count());
    ProgressBar1->setValue(0);
    const bool overwrite = m_job.chkOverwrite->checkState() != Qt::Unchecked;

    const int n = ListSource->count();
    for (int i = 0; i < n; ++i) {
        const QString S = ListSource->item(i)->text();
        const int m = ListTarget->count();
        QStringList targets;
        for (int j = 0; j < m; ++j)
            targets << ListTarget->item(j)->text();

        std::vector<std::vector<Miss>> missesAt(static_cast<size_t>(m));
        const auto toTarget = [&](int j) {
            return copyToTarget(fs, S, targets.at(j), overwrite, missesAt[static_cast<size_t>(j)]);
        };
        CopyToTargets(workers ? &*workers : nullptr, S, targets, toTarget, [] { DoEvents(); });

        std::vector<Miss> misses;
        for (std::vector<Miss>& at : missesAt)
            misses.insert(misses.end(), at.begin(), at.end());
        const bool nowhere =
            m > 0 && static_cast<int>(misses.size()) == m &&
            std::all_of(misses.begin(), misses.end(), [](const Miss& x) { return x.notFound; });
        if (misses.empty())
            ListCopied->addItem(QStringLiteral("Copied: ") + S);
        else if (nowhere)
            ListCopied->addItem(QStringLiteral("Not found: ") + S);
        else
            for (const Miss& miss : misses)
                ListCopied->addItem(miss.line);

        DoEvents();
        if (!(i + 1 > ProgressBar1->maximum()))
            ProgressBar1->setValue(i + 1);
        if (blnCancel)
            break;
    }

    ListCopied->addItem(Completed);
    setWindowTitle(Completed);
    ListCopied_OpenForReading();
    workers.reset();
    m_runFileSystem.reset();
    if (blnCancel)
        Unload();
}
