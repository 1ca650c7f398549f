#pragma once

// The desktop's questions answered by a script, as a user at the window
// would answer them: each answer is taken from a queue, and what the
// desktop said (errors, messages, progress, hints) is kept for the test to
// read.

#include "designer/designercontroller.h"
#include "designer/designerfixture.h"
#include "desktop/desktopcontroller.h"
#include "engine/field.h"
#include "querydoc/querywindows.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>

namespace dorvane::test {

class DesktopScript : public DesktopUi
{
public:
    std::deque<Answer> answers;
    QStringList questions;
    QStringList errors;
    QStringList informations;
    QStringList progressCaptions;
    qint64 lastProgress = -1;
    int openProgress = 0;
    QString hint;

    std::optional<TotalsSwitches> totalsAnswer;
    QString totalsCaption;
    std::optional<MemoSearchRequest> memoAnswer;
    QStringList memoLabels;
    // Called with the controller while the find dialog "runs"; false
    // cancels it.
    std::function<bool(const std::vector<DesktopFindRow> &rows, bool rebuild)> find;
    QString exportPath;
    ExportDialogSettings exportDialog;
    // The editors' work on a special field.
    std::function<bool(Field &field)> edit;

    Answer ask(const QString &text, bool withCancel) override
    {
        questions << text;
        if (answers.empty())
            return withCancel ? Answer::Cancel : Answer::No;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    void showError(const QString &message) override { errors << message; }
    void showInformation(const QString &text) override { informations << text; }
    void progressStart(const QString &caption, qint64) override
    {
        progressCaptions << caption;
        ++openProgress;
    }
    // Cancel pressed once this many steps were shown (never when negative).
    qint64 cancelAfter = -1;
    bool progressStep(qint64 position) override
    {
        lastProgress = position;
        ++steps;
        return cancelAfter < 0 || steps <= cancelAfter;
    }
    qint64 steps = 0;
    void progressEnd() override { --openProgress; }
    void setProgressBar(int) override {}
    void showTotalsHint(const QString &text) override { hint = text; }
    bool editMemoField(Field &field, const QString &) override { return edit && edit(field); }
    bool editPictureField(Field &field) override { return edit && edit(field); }

    // The desktop's dialogs, answered by the script: the test's launcher
    // gets them among its windows.
    ScriptedDialogs designer;
    void fill(QueryWindows &windows)
    {
        windows.totalsDialog = [this](TTolmarColumn &column, const QString &windowCaption) {
            totalsCaption = windowCaption;
            if (!totalsAnswer)
                return false;
            TLookupProps &l = column.Lookup;
            l.Sum = totalsAnswer->sum;
            l.Min = totalsAnswer->min;
            l.Max = totalsAnswer->max;
            l.Avg = totalsAnswer->avg;
            l.Cnt = totalsAnswer->cnt;
            l.Null = totalsAnswer->skipNulls;
            l.Zero = totalsAnswer->skipZeros;
            return true;
        };
        windows.memoSearchDialog = [this](const QStringList &fieldLabels,
                                          MemoSearchRequest &request) {
            memoLabels = fieldLabels;
            if (!memoAnswer)
                return false;
            request = *memoAnswer;
            return true;
        };
        windows.findDialog = [this](DesktopController &, const std::vector<DesktopFindRow> &rows,
                                    bool rebuildRows) { return find && find(rows, rebuildRows); };
        windows.exportFileDialog = [this](const ExportDialogSettings &def) {
            exportDialog = def;
            return exportPath;
        };
        windows.activeDocument = [this](TTolmarDocs &docs) {
            DesignerController chooser(docs, &designer);
            return chooser.ChangeActiveDocument();
        };
    }
    QueryWindows windows()
    {
        QueryWindows w;
        fill(w);
        return w;
    }
};

} // namespace dorvane::test
