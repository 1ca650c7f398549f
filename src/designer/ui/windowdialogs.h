#pragma once

#include "designer/designerdialogs.h"

#include <QPointer>
#include <QWidget>

namespace dorvane {

class Database;
class TInputDLG;
struct QueryWindows;

// The designer's questions asked with the program's windows: the input
// dialog (one object, reused), confirmation boxes and the condition window.
class WindowDialogs : public DesignerDialogs
{
public:
    WindowDialogs(TInputDLG &dialog, QWidget *parent);

    // The database criteria are written for: their values become its
    // literals and their names are quoted its way.
    void setDatabase(Database *database) { m_database = database; }
    // The program's windows the property dialogs run in; none: no
    // property dialogs.
    void setWindows(const QueryWindows *windows) { m_windows = windows; }

    // Every dialog starts here: no items, no events, window caption and
    // title line set.
    void prepare(const QString &formCaption, const QString &title);

    bool confirm(const QString &message, BoxKind kind) override;
    void inform(const QString &message) override;
    std::optional<QString> askDocumentName() override;
    std::optional<ActiveDocumentAnswer>
    chooseActiveDocument(const std::vector<TTolmarDoc *> &documents, TTolmarDoc *active) override;
    std::optional<int> askChoice(const ChoiceRequest &request) override;
    std::optional<CaptionAnswer> askCaption(const QString &title, const QString &caption,
                                            const QString &description) override;
    bool runForm(PropForm &form) override;
    bool hasForms() const override;
    bool editColumnStyle(TColStyle &style, TTolmarDoc &doc) override;
    bool hasColumnStyle() const override;
    std::optional<QString> defineSqlCalculated(TTolmarDoc &doc, const QString &current) override;
    bool hasSqlDefinition() const override;
    std::optional<CriteriaAnswer> editCriteria(const CriteriaRequest &request) override;

private:
    TInputDLG &m_dialog;
    QPointer<QWidget> m_parent;
    Database *m_database = nullptr;
    const QueryWindows *m_windows = nullptr;
};

} // namespace dorvane
