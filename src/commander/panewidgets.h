#pragma once

class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QStatusBar;
class QWidget;

namespace dorvane {

class TDBLookupGrid;
class TRecordView;
class TMyNavigator;
class TMyRecordCount;

// The widgets of one pane of the commander.  The left and the right pane
// have the same set; their object names differ only in the first letter
// (L or R).
struct PaneWidgets
{
    int side = 0;             // 0 left, 1 right
    bool dataSetOpen = false; // a table or query is open in the grid

    QWidget *commandPanel = nullptr;
    QWidget *buttonPanel = nullptr;
    QPushButton *browseBtn = nullptr;
    QPushButton *fastCopyBtn = nullptr;
    QPushButton *copyBtn = nullptr;
    QPushButton *findBtn = nullptr;
    QPushButton *deleteAllBtn = nullptr;
    QPushButton *tolmarBtn = nullptr;
    QPushButton *indexInfoBtn = nullptr;
    QPushButton *relBtn = nullptr;

    QFrame *ctrlPanel = nullptr; // the record strip
    TMyRecordCount *recCount = nullptr;
    TMyNavigator *navigator = nullptr;

    QWidget *dbInfoPanel = nullptr;
    QLabel *aliasesCaptPanel = nullptr;
    QListWidget *alias = nullptr;
    QLabel *activeTable = nullptr;
    QLabel *tablesCaptPanel = nullptr;
    QListWidget *tables = nullptr;
    QPushButton *recViewBtn = nullptr;
    QLabel *dbPathLabel = nullptr;

    QWidget *gridPanel = nullptr; // LeftPanel / RightPanel
    TDBLookupGrid *grid = nullptr;
    TRecordView *recView = nullptr;

    QWidget *statusPanel = nullptr; // LStatusPanel / RStatusPanel
    QStatusBar *statusBar = nullptr;
    QLabel *statusPath = nullptr;  // status bar panel 0
    QLabel *statusTable = nullptr; // status bar panel 1
};

} // namespace dorvane
