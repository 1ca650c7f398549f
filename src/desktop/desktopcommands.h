#pragma once

// What the files of the desktop's commands share: the core of
// DesktopController is desktopcontroller.cpp, each command has a file of
// its own (runcommand.cpp, findcommand.cpp, ...).

#include "engine/field.h"
#include "engine/record.h"

#include <QString>
#include <QStringList>

namespace dorvane {

class TTolmarColumn;

namespace desktop {

inline TTolmarColumn *columnOf(const Field *field)
{
    return field ? reinterpret_cast<TTolmarColumn *>(field->tag()) : nullptr;
}

// The rows of a result are read a page at a time for the loops that must
// see every row; the grid keeps its own pages.
constexpr qint64 kScanPage = 1024;

// A row's identity as the memo search keeps it.
inline QString rowKey(const RowId &id)
{
    if (id.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &v : id.toList())
            parts << QString::fromLatin1(v.typeName()) + u':' + v.toString();
        return parts.join(QChar(0x1f));
    }
    return QString::fromLatin1(id.typeName()) + u':' + id.toString();
}

inline bool isMemoField(const Field *field)
{
    return field && isMemoType(field->dataType());
}

} // namespace desktop

using desktop::columnOf;
using desktop::isMemoField;
using desktop::kScanPage;
using desktop::rowKey;

} // namespace dorvane
