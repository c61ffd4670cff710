#include "frmMain.h"
#include "WindowPlacement.h"

#include "CommonControls.h"
#include "JobNames.h"
#include "ProgramIcon.h"
#include "Prompts.h"
#include "frmDummy.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>

namespace {

template <typename T> T* named(T* object, const char* name) {
    object->setObjectName(QLatin1String(name));
    return object;
}

QAction* menuItem(QMenu* menu, const char* name, const QString& caption,
                  const QKeySequence& shortcut = QKeySequence()) {
    QAction* action = named(menu->addAction(caption), name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

} // namespace

frmMain::frmMain(Prompts& windowPrompts, QWidget* parent) : QMainWindow(parent) {
    // Initialize: the common controls come first, before the window loads.
    InitCommonControls();

    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(programIcon());
    EndProgram = [] { QCoreApplication::exit(0); };

    prompts = &windowPrompts;
    CommonDialog1 = std::make_unique<CommonDialog>(windowPrompts, this);
    CommonDialogSaveAs = std::make_unique<CommonDialog>(windowPrompts, this);
    // The one stored text each control carries from its design (the job
    // file's extension without its dot).
    CommonDialog1->Filter = QStringLiteral("*.pdf");
    CommonDialogSaveAs->Filter = JobFileExtension.mid(1);

    createControls();
    createMenus();
    Form_Load();

    wireListCommands();
    wireCopyCommand();
    wireFileCommands();
    wireHelpCommands();

    // The size bounds are the window manager's to keep: it is told the least
    // client area (the outer bounds less the frame), so neither a drag of the
    // frame nor a resize from the program goes below them.
    m_minimumClient =
        QSize(twipsToPixels(MainMinWidth - MainFrameWidth), twipsToPixels(MainMinHeight - MainFrameHeight));
    centralWidget()->setMinimumSize(m_minimumClient);

    // Open with the design's client area, centred on the screen.
    m_geometry = mainDesignGeometry();
    applyGeometry();
    const int menuHeight = menuBar()->sizeHint().height();
    resize(twipsToPixels(MainClientWidth), twipsToPixels(MainClientHeight) + menuHeight);
    centerOnScreen(this);
    ListSource->setFocus();
}

frmMain::~frmMain() = default;

void frmMain::createControls() {
    auto* client = named(new QWidget(this), "client");
    setCentralWidget(client);

    lblFileFolder = named(new QLabel(QStringLiteral("Source Files / Folders"), client), "lblFileFolder");
    ListSource = named(new QListWidget(client), "ListSource");
    cmdAdd_Source = named(new QPushButton(QStringLiteral("Add"), client), "cmdAdd_Source");
    cmdRemove_Source = named(new QPushButton(QStringLiteral("Remove"), client), "cmdRemove_Source");
    cmdRemoveAll_Source = named(new QPushButton(QStringLiteral("Remove All"), client), "cmdRemoveAll_Source");
    lblTargetFolders = named(new QLabel(QStringLiteral("Copy To Folders"), client), "lblTargetFolders");
    ListTarget = named(new QListWidget(client), "ListTarget");
    cmdAdd_Target = named(new QPushButton(QStringLiteral("Add"), client), "cmdAdd_Target");
    cmdRemove_Target = named(new QPushButton(QStringLiteral("Remove"), client), "cmdRemove_Target");
    cmdRemoveAll_Target = named(new QPushButton(QStringLiteral("Remove All"), client), "cmdRemoveAll_Target");
    chkOverwrite = named(new QCheckBox(QStringLiteral("Overwrite Existing "), client), "chkOverwrite");
    cmdCopy = named(new QPushButton(QStringLiteral("Copy"), client), "cmdCopy");

    cmdAdd_Source->setToolTip(QStringLiteral("Add"));
    cmdRemove_Source->setToolTip(QStringLiteral("Remove"));
    cmdRemoveAll_Source->setToolTip(QStringLiteral("Remove"));
    cmdAdd_Target->setToolTip(QStringLiteral("Add"));
    cmdRemove_Target->setToolTip(QStringLiteral("Remove"));
    cmdRemoveAll_Target->setToolTip(QStringLiteral("Remove"));

    for (QListWidget* list : {ListSource, ListTarget}) {
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setSortingEnabled(false);
        // A job of many thousand entries lays itself out in steps between
        // events rather than freezing the window for a second after Open.
        list->setLayoutMode(QListView::Batched);
        list->setBatchSize(2000);
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
    }
    for (QLabel* label : {lblFileFolder, lblTargetFolders})
        label->setFocusPolicy(Qt::NoFocus);
    for (QPushButton* button : {cmdAdd_Source, cmdRemove_Source, cmdRemoveAll_Source, cmdAdd_Target,
                                cmdRemove_Target, cmdRemoveAll_Target, cmdCopy}) {
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoDefault(false);
    }
    chkOverwrite->setFocusPolicy(Qt::StrongFocus);

    QFont copyFont(QStringLiteral("MS Sans Serif"));
    copyFont.setPointSizeF(9.75);
    copyFont.setBold(true);
    cmdCopy->setFont(copyFont);

    // Focus order: the lists and buttons top to bottom, then the check box and Copy.
    QWidget* order[] = {ListSource,    cmdAdd_Source,    cmdRemove_Source,    cmdRemoveAll_Source, ListTarget,
                        cmdAdd_Target, cmdRemove_Target, cmdRemoveAll_Target, chkOverwrite,        cmdCopy};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void frmMain::createMenus() {
    mnuFile = named(menuBar()->addMenu(QStringLiteral("&File")), "mnuFile");
    mnuNew = menuItem(mnuFile, "mnuNew", QStringLiteral("New"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuOpen = menuItem(mnuFile, "mnuOpen", QStringLiteral("Open..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuSave = menuItem(mnuFile, "mnuSave", QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuSaveAs = menuItem(mnuFile, "mnuSaveAs", QStringLiteral("Save As..."));
    mnuDash2 = named(mnuFile->addSeparator(), "mnuDash2");
    mnuExit = menuItem(mnuFile, "mnuExit", QStringLiteral("E&xit"));

    mnuHelp = named(menuBar()->addMenu(QStringLiteral("&Help")), "mnuHelp");
    mnuTutorials = menuItem(mnuHelp, "mnuTutorials", QStringLiteral("How To Tallowind"));
    mnuDash1 = named(mnuHelp->addSeparator(), "mnuDash1");
    mnuAbout = menuItem(mnuHelp, "mnuAbout", QStringLiteral("About..."));

    // The pop-ups belong to the window but never appear on its menu bar.
    mnuAdd = named(new QMenu(QStringLiteral("mnuAdd"), this), "mnuAdd");
    mnuAddSourceFile = menuItem(mnuAdd, "mnuAddSourceFile", QStringLiteral("File(s)"));
    mnuAddSourceFolder = menuItem(mnuAdd, "mnuAddSourceFolder", QStringLiteral("Folder(s)"));

    mnuRightSource = named(new QMenu(QStringLiteral("mnuRightSource"), this), "mnuRightSource");
    mnuAddSource = named(mnuRightSource->addMenu(QStringLiteral("Add")), "mnuAddSource");
    mnuAddSource->menuAction()->setObjectName(QStringLiteral("mnuAddSource"));
    mnuRightAddFileSource = menuItem(mnuAddSource, "mnuRightAddFileSource", QStringLiteral("File(s)"));
    mnuRightAddFolderSource = menuItem(mnuAddSource, "mnuRightAddFolderSource", QStringLiteral("Folder(s)"));
    mnuRemoveSource = menuItem(mnuRightSource, "mnuRemoveSource", QStringLiteral("Remove"));
    mnuRemoveAllSource = menuItem(mnuRightSource, "mnuRemoveAllSource", QStringLiteral("Remove All"));

    mnuRightFolder = named(new QMenu(QStringLiteral("mnuRightFolder"), this), "mnuRightFolder");
    mnuRightAdd = menuItem(mnuRightFolder, "mnuRightAdd", QStringLiteral("Add"));
    mnuRightRemove = menuItem(mnuRightFolder, "mnuRightRemove", QStringLiteral("Remove"));
    mnuRightRemoveAll = menuItem(mnuRightFolder, "mnuRightRemoveAll", QStringLiteral("Remove All"));
}

void frmMain::Form_Load() {
    blnModified = false;
    strCurrentFile = UntitledJob;
    // Set before the window is first shown, so no other caption is ever seen.
    setWindowTitle(JobTitle(UntitledJob));
}

double frmMain::outerWidthTwips() const {
    return pixelsToTwips(centralWidget()->width()) + MainFrameWidth;
}
double frmMain::outerHeightTwips() const {
    return pixelsToTwips(centralWidget()->height()) + MainFrameHeight;
}

void frmMain::Form_Resize() {
    if (isMinimized())
        return;
    // A maximised window is not bounded: it takes the size the screen gives it,
    // and the controls are laid out for that size.
    const bool maximised = isMaximized() || isFullScreen();
    const QSize least = maximised ? QSize(0, 0) : m_minimumClient;
    if (centralWidget()->minimumSize() != least)
        centralWidget()->setMinimumSize(least);
    // Otherwise the window manager keeps the bounds; the rules still lay the
    // controls out no smaller than them, and never resize or move the window.
    applyMainResizeRules(m_geometry, outerWidthTwips(), outerHeightTwips(), !maximised, wholePixelReadBack);
    applyGeometry();
}

void frmMain::applyGeometry() {
    const MainGeometry& g = m_geometry;
    placeControl(lblFileFolder, g.lblFileFolder);
    ListSource->setGeometry(g.ListSource.toPixels());
    placeControl(cmdAdd_Source, g.cmdAdd_Source);
    placeControl(cmdRemove_Source, g.cmdRemove_Source);
    placeControl(cmdRemoveAll_Source, g.cmdRemoveAll_Source);
    placeControl(lblTargetFolders, g.lblTargetFolders);
    ListTarget->setGeometry(g.ListTarget.toPixels());
    placeControl(cmdAdd_Target, g.cmdAdd_Target);
    placeControl(cmdRemove_Target, g.cmdRemove_Target);
    placeControl(cmdRemoveAll_Target, g.cmdRemoveAll_Target);
    // The check box's right edge stays where the rules put it, near the lists'.
    placeControl(chkOverwrite, g.chkOverwrite, CaptionGrowth::Leftward);
    placeControl(cmdCopy, g.cmdCopy);
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Restoring from minimised may keep the size; lay out again all the same.
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

void frmMain::closeEvent(QCloseEvent* event) {
    bool cancel = false;
    Form_Unload(cancel);
    if (cancel)
        event->ignore();
    else
        event->accept();
}

void frmMain::ArmDeferredEnd() {
    if (!m_dummy)
        m_dummy = std::make_unique<frmDummy>(this, [this] { EndProgram(); });
    m_dummy->Timer1->start();
}

int virtualKeyCode(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Delete:
        return vbKeyDelete;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Down:
        return 40;
    default:
        if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
            return qtKey; // same codes as the letters
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return qtKey;
        return 0;
    }
}

int shiftState(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    const bool source = watched == ListSource || watched == ListSource->viewport();
    const bool target = watched == ListTarget || watched == ListTarget->viewport();
    if (!source && !target)
        return QMainWindow::eventFilter(watched, event);

    if (event->type() == QEvent::KeyPress && (watched == ListSource || watched == ListTarget)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = virtualKeyCode(key->key());
        const int shift = shiftState(key->modifiers());
        if (source)
            ListSource_KeyDown(code, shift);
        else
            ListTarget_KeyDown(code, shift);
        return false; // the key goes on to the list
    }
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == ListSource->viewport() || watched == ListTarget->viewport())) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        int button = 0;
        switch (mouse->button()) {
        case Qt::LeftButton:
            button = vbLeftButton;
            break;
        case Qt::RightButton:
            button = vbRightButton;
            break;
        case Qt::MiddleButton:
            button = vbMiddleButton;
            break;
        default:
            break;
        }
        const QPoint at = mouse->position().toPoint();
        const int shift = shiftState(mouse->modifiers());
        if (source)
            ListSource_MouseDown(button, shift, at.x(), at.y());
        else
            ListTarget_MouseDown(button, shift, at.x(), at.y());
        // A right press must not move the selection: the pop-up acts on the
        // entry that was selected before it.
        return button == vbRightButton;
    }
    return QMainWindow::eventFilter(watched, event);
}
