#pragma once

// The desktop's questions answered by a script, as a user at the window
// would answer them: each answer is taken from a queue, and what the
// desktop said (errors, messages, progress, hints) is kept for the test to
// read.

#include "designer/designerfixture.h"
#include "desktop/desktopcontroller.h"
#include "engine/field.h"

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
    bool editTotals(const QString &windowCaption, TotalsSwitches &switches) override
    {
        totalsCaption = windowCaption;
        if (!totalsAnswer)
            return false;
        switches = *totalsAnswer;
        return true;
    }
    std::optional<MemoSearchRequest> askMemoSearch(const QStringList &fieldLabels,
                                                   const MemoSearchRequest &) override
    {
        memoLabels = fieldLabels;
        return memoAnswer;
    }
    bool runFind(const std::vector<DesktopFindRow> &rows, bool rebuildRows) override
    {
        return find && find(rows, rebuildRows);
    }
    QString askExportFile(const ExportDialogSettings &def) override
    {
        exportDialog = def;
        return exportPath;
    }
    bool editMemoField(Field &field, const QString &) override { return edit && edit(field); }
    bool editPictureField(Field &field) override { return edit && edit(field); }
    void showTotalsHint(const QString &text) override { hint = text; }
    ScriptedDialogs designer;
    DesignerDialogs &designerDialogs() override { return designer; }
};

} // namespace dorvane::test
