#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <vector>

namespace dorvane {

class DesktopController;
struct DesktopFindRow;
struct ExportDialogSettings;
struct MemoSearchRequest;
struct QueryWindows;

// The query desktop's dialogs as the program has them, over the window that
// is active; the program hands them to the desktop among its windows.

// "Memo field search": the memo field, one label a line of the list, and
// the text to look for.
bool askMemoSearch(const QStringList &fieldLabels, MemoSearchRequest &request);
// The find dialog over the controller's result: not case sensitive, SQL
// with the double quote, advanced find on, only fields whose values can be
// typed.  It stays with the controller, so that its rows and values are
// kept from one Find to the next; rebuildRows makes the rows anew.
bool runDesktopFind(DesktopController &controller, const std::vector<DesktopFindRow> &rows,
                    bool rebuildRows);
// The save dialog of Export: the path chosen, empty when cancelled.
QString askExportFile(const ExportDialogSettings &settings, QFileDialog::Options options = {});

// Printer setup: the page setup dialog, preset with the active document's
// orientation, which the document takes when the user chose another.
bool runPageSetup(DesktopController &controller);

// Fills the entries of these dialogs in windows.
void addDesktopDialogs(QueryWindows &windows);

} // namespace dorvane
