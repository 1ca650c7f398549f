#pragma once

// A document whose columns have the field types a column style's rules
// turn on: NAME string, AMOUNT float, DATE1 date, NOTES memo, HIDDEN an
// integer not visible, PHOTO graphic.  Made by the document model alone:
// the rules read only the columns' types and visibility.

#include "engine/fieldtype.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/transferclass.h"
#include "querydoc/workspacestream.h"

#include <QBuffer>

namespace dorvane::test {

struct TypedDoc
{
    TTransferClass context;
    TTolmarDocs docs{&context};
    TTolmarDoc *doc = docs.NewDoc();

    TTolmarColumn *add(const QString &id, FieldType type, bool visible = true)
    {
        TTolmarColumn *c = doc->AddColumn();
        c->ColumnId = id;
        c->FieldName = id;
        c->DataType = fieldTypeCode(type);
        c->Visible = visible;
        return c;
    }
    TTolmarColumn *name = add(QStringLiteral("NAME"), FieldType::String);
    TTolmarColumn *amount = add(QStringLiteral("AMOUNT"), FieldType::Float);
    TTolmarColumn *date = add(QStringLiteral("DATE1"), FieldType::Date);
    TTolmarColumn *notes = add(QStringLiteral("NOTES"), FieldType::Memo);
    TTolmarColumn *hidden = add(QStringLiteral("HIDDEN"), FieldType::Integer, false);
    TTolmarColumn *photo = add(QStringLiteral("PHOTO"), FieldType::Graphic);
};

// A column style as the workspace stream stores it.
inline QByteArray styleBytes(const TColStyle &style)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WorkspaceStream::writeColStyle(style, buffer);
    return buffer.data();
}

} // namespace dorvane::test
