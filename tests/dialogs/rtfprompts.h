#pragma once

// The rich text editor's questions answered by a script, for tests that
// drive its core without the window: each answer is taken in turn, and
// what was asked and shown is kept.

#include "dialogs/rtfeditorcore.h"

#include <QList>
#include <QStringList>

namespace dorvane::test {

class ScriptedRtfPrompts : public RtfEditorPrompts
{
public:
    // "Text format": 0 rich, 1 plain, -1 cancelled; asked with the choice
    // preselected.
    QList<int> formats;
    QList<int> preselected;
    // "Save without them?" and "Save changes?", "Overwrite".
    QList<bool> saveWithout;
    QList<Answer> saveChanges;
    QList<bool> overwrite;
    QStringList saveFileNames;
    // What was asked or shown, in order.
    QStringList asked;
    QStringList errors;
    QStringList information;

    int askTextFormat(int preselect) override
    {
        asked << QStringLiteral("Text format");
        preselected << preselect;
        return formats.isEmpty() ? -1 : formats.takeFirst();
    }
    bool askSaveWithout(const QString &parts) override
    {
        asked << QStringLiteral("Save without ") + parts;
        return !saveWithout.isEmpty() && saveWithout.takeFirst();
    }
    Answer askSaveChanges(const QString &fileName) override
    {
        asked << QStringLiteral("Save changes to ") + fileName;
        return saveChanges.isEmpty() ? Answer::Cancel : saveChanges.takeFirst();
    }
    bool askOverwrite(const QString &fileName) override
    {
        asked << QStringLiteral("Overwrite ") + fileName;
        return !overwrite.isEmpty() && overwrite.takeFirst();
    }
    QString askSaveFileName(const QString &) override
    {
        asked << QStringLiteral("Save As");
        return saveFileNames.isEmpty() ? QString() : saveFileNames.takeFirst();
    }
    void showError(const QString &message) override { errors << message; }
    void showInformation(const QString &message) override { information << message; }
};

} // namespace dorvane::test
