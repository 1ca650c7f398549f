/*
 * Adds a relation between two tables already on the document. Both tables and both fields must
 * exist and the relation must be new; only then is it added and the document marked unsaved and
 * due for a requery.
 */
#include "querydoc/docrelations.h"

#include "querydoc/tolmardoc.h"
#include "querydoc/tolmartable.h"

namespace dorvane {

bool DocumentRelations::hasTable(const QString &tableName) const
{
    return m_doc.FindTable(tableName) != nullptr;
}

bool DocumentRelations::addRelation(const QString &dependantTable, const QString &dependantField,
                                    const QString &masterTable, const QString &masterField)
{
    TTolmarTable *dependant = m_doc.FindTable(dependantTable);
    TTolmarTable *master = m_doc.FindTable(masterTable);
    if (!dependant || !master)
        return false;
    // The fields as the tables on the area spell them.
    const TMyFieldDef *from = dependant->FindField(dependantField);
    const TMyFieldDef *to = master->FindField(masterField);
    // Field names come from the definitions found. A relation that already exists returns false
    // and changes nothing.
    if (!from || !to || dependant->FindRelation(master->TableName, to->FieldName, from->FieldName))
        return false;
    dependant->AddRelation(master->TableName, to->FieldName, from->FieldName);
    // Both flags are set only when a relation was actually added.
    m_doc.Saved = false;
    m_doc.NeedsRequery = true;
    return true;
}

} // namespace dorvane
