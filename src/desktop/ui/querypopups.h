#pragma once

#include <QString>
#include <QStringList>

class QObject;

namespace dorvane {

class TTolmarDoc;
struct LookupPopupDescription;

// The lookup pop-up a column describes (describeLookupControl), made from
// the controls' lookup areas for the editor of field masterField in master
// (a grid or a record view) and owned by master: a list of the decoded
// pairs, or a grid over the lookup table that writes the key.  Null for a
// popup of kind None or a master that is no widget.
QObject *makeLookupPopup(const LookupPopupDescription &popup, QObject *master,
                         const QString &masterField);

// The parameter prompt of a document's run: PromptSqlParams in list mode
// with the document's caption, over the window that is active, in the
// literals of the document's database.  A parameter named like a decoded
// or looked-up column of the document offers that column's values.
bool promptDocumentParams(TTolmarDoc &doc, QString &sql, const QString &caption,
                          QStringList *remembered, QStringList *given);

} // namespace dorvane
