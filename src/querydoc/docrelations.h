#pragma once

#include "dbaccess/relations.h"

namespace dorvane {

class TTolmarDoc;

// A document's tables as the place where referential-integrity rules are
// applied: table names compared as the document compares them, a join
// added to the dependant table once, and the document marked changed.
class DocumentRelations : public RelationTarget
{
public:
    explicit DocumentRelations(TTolmarDoc &doc) : m_doc(doc) {}

    bool hasTable(const QString &tableName) const override;
    bool addRelation(const QString &dependantTable, const QString &dependantField,
                     const QString &masterTable, const QString &masterField) override;

private:
    TTolmarDoc &m_doc;
};

} // namespace dorvane
