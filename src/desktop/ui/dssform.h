#pragma once

#include "cube/crosstab.h"
#include "cube/cube.h"

#include <QDialog>
#include <functional>
#include <memory>

class QChartView;
class QPushButton;
class QSplitter;
class QTableView;
class QToolButton;

namespace dorvane {

class DataSet;
class DesktopController;
class DesktopUi;
class PivotBar;
class RegistryStore;
class SplitterKeeper;
class TInputDLG;

// "Decision support system": the cube of a grouped result with its pivot
// bar, the cross-tab grid and a bar graph of the current summary.  The
// cube is read when the window is first activated, behind the desktop's
// progress window (Cancel closes the window); every later arrangement,
// binning and summary is computed from it without reading again.
class TTolmarDSSForm : public QDialog
{
    Q_OBJECT
public:
    // data must stay open while the window is; progress is the desktop's
    // window side (none: no progress shown).
    TTolmarDSSForm(DataSet &data, const CubeRoles &roles, DesktopUi *progress,
                   QWidget *parent = nullptr);
    ~TTolmarDSSForm() override;

    // Bars drawn at most: rows as categories, columns as sets.
    static constexpr int kGraphCategories = 60;
    static constexpr int kGraphSets = 12;

    const Cube &cube() const { return m_cube; }
    const CrossTab *crossTab() const { return m_crossTab.get(); }
    PivotBar *pivotBar() const { return m_pivot; }
    QChartView *graph() const { return m_graph; }
    QTableView *grid() const { return m_grid; }
    // Reads the cube now if it has not been read (what the first
    // activation does); false when cancelled.
    bool buildCube();
    // "Dimension properties" in the input dialog; true after OK.
    bool editDimensions();
    // The cross-tab as CSV, or TSV for a name ending in .tsv or .txt.
    void exportTo(const QString &fileName);
    // Asks for the file Export... writes (a save dialog unless replaced).
    std::function<QString()> exportPathPrompt;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void drawGraph();
    void placeCornerButton();

    DataSet &m_data;
    CubeRoles m_roles;
    DesktopUi *m_progress;
    Cube m_cube;
    bool m_buildTried = false;
    std::unique_ptr<CrossTab> m_crossTab;
    std::unique_ptr<RegistryStore> m_registry;
    std::unique_ptr<SplitterKeeper> m_splitters;
    std::unique_ptr<TInputDLG> m_idlg;
    QWidget *m_topPanel = nullptr;
    PivotBar *m_pivot = nullptr;
    QPushButton *m_properties = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_close = nullptr;
    QTableView *m_grid = nullptr;
    QSplitter *m_splitter = nullptr;
    QChartView *m_graph = nullptr;
    QToolButton *m_corner = nullptr;
};

// The desktop's Decision support: the roles of the active document's
// columns (a refusal is an Error, and no window opens), then the window
// over its open result, modal.
void runDecisionSupport(DesktopController &controller);

} // namespace dorvane
