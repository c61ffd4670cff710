#pragma once

#include "CommonDialog.h"
#include "JobState.h"
#include "MainLayout.h"

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class Prompts;
class frmDummy;

// The main window: the job's two lists, the overwrite option, the Copy button,
// the File and Help menus and the three pop-up menus.
class frmMain : public QMainWindow, public JobState {
    Q_OBJECT
public:
    explicit frmMain(Prompts& prompts, QWidget* parent = nullptr);
    ~frmMain() override;

    QWidget* jobWindow() override { return this; }

    // Controls (each also carries its name as objectName).
    QLabel* lblFileFolder = nullptr;
    QPushButton* cmdAdd_Source = nullptr;
    QPushButton* cmdRemove_Source = nullptr;
    QPushButton* cmdRemoveAll_Source = nullptr;
    QLabel* lblTargetFolders = nullptr;
    QPushButton* cmdAdd_Target = nullptr;
    QPushButton* cmdRemove_Target = nullptr;
    QPushButton* cmdRemoveAll_Target = nullptr;
    QPushButton* cmdCopy = nullptr;

    // Menu bar.
    QMenu* mnuFile = nullptr;
    QAction* mnuNew = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuSaveAs = nullptr;
    QAction* mnuDash2 = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuTutorials = nullptr;
    QAction* mnuDash1 = nullptr;
    QAction* mnuAbout = nullptr;

    // Pop-up menus, never on the menu bar.
    QMenu* mnuAdd = nullptr;
    QAction* mnuAddSourceFile = nullptr;
    QAction* mnuAddSourceFolder = nullptr;
    QMenu* mnuRightSource = nullptr;
    QMenu* mnuAddSource = nullptr;
    QAction* mnuRightAddFileSource = nullptr;
    QAction* mnuRightAddFolderSource = nullptr;
    QAction* mnuRemoveSource = nullptr;
    QAction* mnuRemoveAllSource = nullptr;
    QMenu* mnuRightFolder = nullptr;
    QAction* mnuRightAdd = nullptr;
    QAction* mnuRightRemove = nullptr;
    QAction* mnuRightRemoveAll = nullptr;

    // The geometry last laid out, in twips.
    const MainGeometry& geometryTwips() const { return m_geometry; }
    // The window's outer size in twips, as the resize rules see it.
    double outerWidthTwips() const;
    double outerHeightTwips() const;

    // Enables the hidden window's timer, which ends the program 300 ms later.
    void ArmDeferredEnd();
    frmDummy* dummyWindow() const { return m_dummy.get(); }
    // What ending the program does; tests replace it.
    std::function<void()> EndProgram;

    // --- List commands (frmMain_lists.cpp) ---
    void cmdAdd_Target_Click();
    void mnuAddSourceFolder_Click();
    void mnuAddSourceFile_Click();
    void cmdAdd_Source_Click();
    void RemoveFrom(QListWidget* list);
    void RemoveAllFrom(QListWidget* list);
    void ListSource_KeyDown(int keyCode, int shift);
    void ListTarget_KeyDown(int keyCode, int shift);
    void ListSource_MouseDown(int button, int shift, int x, int y);
    void ListTarget_MouseDown(int button, int shift, int x, int y);
    int16_t CountSubFolders(const QString& folderPath);

    // --- Copy command (frmMain_copy.cpp) ---
    void cmdCopy_Click();

    // --- File menu and closing (frmMain_file.cpp) ---
    void Form_Unload(bool& Cancel);

    // --- Help menu (frmMain_help.cpp) ---
    void mnuTutorials_Click();
    void mnuAbout_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createMenus();
    void Form_Load();
    void Form_Resize();
    void applyGeometry();

    // Each group of commands connects its own controls and items.
    void wireListCommands();
    void wireCopyCommand();
    void wireFileCommands();
    void wireHelpCommands();

    std::unique_ptr<frmDummy> m_dummy;
    MainGeometry m_geometry;
    // The least client area, which gives the window its outer size bounds.
    QSize m_minimumClient;
};

// The classic key and mouse button codes the list handlers take.
constexpr int vbKeyDelete = 46;
constexpr int vbLeftButton = 1;
constexpr int vbRightButton = 2;
constexpr int vbMiddleButton = 4;

// The windows' key code for a Qt key (vbKeyDelete for Delete), or 0 for keys the
// program has no use for.
int virtualKeyCode(int qtKey);
// The classic shift state: 1 Shift, 2 Ctrl, 4 Alt.
int shiftState(Qt::KeyboardModifiers modifiers);
