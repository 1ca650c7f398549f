#pragma once

#include "engine/drivers/standard/tableformat.h"

namespace dorvane {

// Which program's tables a directory database makes: dBASE (IV, or 7 when
// a field needs it) or FoxPro (2.x, or Visual FoxPro when a field needs
// it).  Both read every .dbf this layer knows.
enum class DbfFlavour { DBase, FoxPro };

class DbfFormat : public TableFormat
{
public:
    explicit DbfFormat(DbfFlavour flavour = DbfFlavour::DBase) : m_flavour(flavour) {}

    QString name() const override;
    QString extension() const override { return QStringLiteral("dbf"); }
    QStringList companionFiles(const QString &tablePath) const override;
    FieldDef storableFieldDef(const FieldDef &def) const override;
    // Ten characters keep a table at the level every dBASE and FoxPro
    // reader takes.
    int maxFieldNameLength() const override { return 10; }

    FieldDefs fieldDefs(const QString &tablePath, const DirectoryContext &context) override;
    IndexDefs indexDefs(const QString &tablePath, const DirectoryContext &context) override;

    std::unique_ptr<TableSource> open(const QString &tablePath, const TableOpenOptions &options,
                                      const DirectoryContext &context) override;
    void create(const QString &tablePath, const FieldDefs &fields, const IndexDefs &indexes,
                const DirectoryContext &context, const QString &storedName) override;

    void pack(const QString &tablePath, const DirectoryContext &context) override;
    void regenerateIndexes(const QString &tablePath, const DirectoryContext &context) override;

private:
    DbfFlavour m_flavour;
};

// Creates an empty table and its memo and .ndx files.  Throws DatabaseError
// naming a field or index the format cannot hold; nothing is left behind
// on failure.  storedName: see TableFormat::create.
void createDbfTable(const QString &tablePath, const FieldDefs &fields, const IndexDefs &indexes,
                    DbfFlavour flavour, const QString &storedName = QString());
// The definition nearest to def that createDbfTable takes: a name of
// letters, digits and underscores in capitals, character fields of 1 to
// 254 (longer text as a memo), numbers no wider than the format allows,
// times as timestamps, automatic numbers as the numbers they are.
FieldDef storableDbfFieldDef(const FieldDef &def);

} // namespace dorvane
