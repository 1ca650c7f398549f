#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

namespace dorvane {

class Database;
class Table;

// The read-only table a column's values are looked up in.  It stays open
// between lookups and is opened again only when its database or its name
// changes (or something closed it, such as a disconnect).  While it is
// open, the answer for each key is kept, so that a grid painting the same
// values over and over reads the table once per key; opening it again drops
// the kept answers.
class LookupSource
{
public:
    LookupSource();
    ~LookupSource();
    LookupSource(const LookupSource &) = delete;
    LookupSource &operator=(const LookupSource &) = delete;

    // Opens tableName on database unless it is open there already.  Throws
    // the engine's DatabaseError when the table cannot be opened.
    void open(Database *database, const QString &tableName);
    void close();
    bool isOpen() const;
    // The open table, for a pop-up that shows it; null while closed.
    Table *table() const;

    // The text of resultField in the first record whose keyField holds key,
    // or nullopt when there is none, the value is null, or key does not
    // convert to keyField's type.  An unknown field throws DatabaseError.
    // Needs the table open.
    std::optional<QString> lookup(const QString &keyField, const QString &resultField,
                                  const QString &key);

private:
    std::unique_ptr<Table> m_table;
    QString m_keyField; // the fields the kept answers belong to
    QString m_resultField;
    QHash<QString, std::optional<QString>> m_answers;
};

} // namespace dorvane
