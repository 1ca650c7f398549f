#pragma once

#include "engine/fieldtype.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace dorvane {

class PropForm;
class TColStyle;
class TTolmarDoc;

// The questions the designer asks the user.  The designer window answers
// them with its input dialog, confirmation boxes and the condition window;
// a script of answers can stand in for the user.  Every method that returns
// an optional gives nothing when the user cancelled.
class DesignerDialogs
{
public:
    virtual ~DesignerDialogs() = default;

    // A Yes/No box with No as the default; information or warning look.
    enum class BoxKind { Warning, Information };
    virtual bool confirm(const QString &message, BoxKind kind) = 0;
    // A message that does not stop the action shown after it.
    virtual void inform(const QString &message) = 0;

    // "Document name": the caption of a new document (required).
    virtual std::optional<QString> askDocumentName() = 0;

    // "Active document": the workspace's documents, one row each, which the
    // user may drag into another order and pick one of.  Rows are the
    // documents themselves, so two documents with one caption stay apart.
    struct ActiveDocumentAnswer
    {
        std::vector<TTolmarDoc *> order; // every document of the list, once
        TTolmarDoc *chosen = nullptr;
    };
    virtual std::optional<ActiveDocumentAnswer>
    chooseActiveDocument(const std::vector<TTolmarDoc *> &documents, TTolmarDoc *active) = 0;

    // One radio group in its own dialog: sort mode, grouping mode.  Gives
    // the chosen index.
    struct ChoiceRequest
    {
        QString formCaption;
        QString title;
        QString itemName;
        QString itemCaption;
        QStringList choices;
        int index = 0;
    };
    virtual std::optional<int> askChoice(const ChoiceRequest &request) = 0;

    // "Column caption": a caption edit and a description memo.
    struct CaptionAnswer
    {
        QString caption;
        QString description;
    };
    virtual std::optional<CaptionAnswer> askCaption(const QString &title, const QString &caption,
                                                    const QString &description) = 0;

    // A property dialog (column options, document properties, the data
    // type of a calculated column): the form shown and applied on OK
    // (true); false when cancelled.  hasForms tells whether the program has
    // the window; without it those commands are off.
    virtual bool runForm(PropForm &form) = 0;
    virtual bool hasForms() const = 0;

    // "Column properties": a column's style in its document (whose X-axis
    // column it may change); true when closed with OK.  hasColumnStyle
    // tells whether the program has the window.
    virtual bool editColumnStyle(TColStyle &style, TTolmarDoc &doc) = 0;
    virtual bool hasColumnStyle() const = 0;

    // "Definition of calculated field": the SQL expression of an SQL
    // calculated column, starting from current; nothing when cancelled.
    // hasSqlDefinition tells whether the program has the window.
    virtual std::optional<QString> defineSqlCalculated(TTolmarDoc &doc, const QString &current) = 0;
    virtual bool hasSqlDefinition() const = 0;

    // A search criterion of one column in the condition window.
    struct CriteriaField
    {
        QString name; // as it goes into SQL, qualified and quoted
        FieldType type = FieldType::Unknown;
    };
    struct CriteriaRequest
    {
        QList<CriteriaField> fields; // of every table of the document
        QString databaseName;
        QString startQuote;
        QString endQuote;
        QString trueFalse;   // "YES/NO"
        QString fieldText;   // "EXPR:TYPENAME" of the column edited
        QString currentText; // the criterion as written, empty for a new one
    };
    struct CriteriaAnswer
    {
        QString displayText; // as written; empty deletes the criterion
        QString sqlText;
    };
    virtual std::optional<CriteriaAnswer> editCriteria(const CriteriaRequest &request) = 0;
};

} // namespace dorvane
