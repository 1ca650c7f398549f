// The column and print settings of query documents: defaults, refused
// values, copies, the display text of decoded and looked-up values on real
// SQLite and dBASE tables, and the description of a column's lookup pop-up.
#include "common/errors.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/session.h"
#include "engine/table.h"
#include "querydoc/colstyle.h"
#include "querydoc/decodetext.h"
#include "querydoc/generalprops.h"
#include "querydoc/lookupcontrol.h"
#include "querydoc/lookupprops.h"
#include "querydoc/lookupsource.h"
#include "querydoc/printgroup.h"
#include "support/connecteddatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace dorvane;

namespace {

// A SQLite file and a folder of dBASE tables, each with a table of colours
// keyed by number: 1 Red, 2 with no name, 3 Blue.
class LookupFixture
{
public:
    // Builds both databases in a fresh temporary folder and fills each with its colour table. The
    // session must exist before either connection is made, and both connections must exist before
    // the tables are filled.
    void init()
    {
        // Both the SQLite file and the dBASE tables live in this folder, so nothing below works
        // without it.
        QVERIFY(m_dir.isValid());
        m_session = std::make_unique<Session>();
        // The driver registry belongs to the session, and the built-in drivers are registered
        // before the first connection names one of them.
        registerBuiltinDrivers(m_session->drivers());
        m_sqlite = sqliteFile(QStringLiteral("colors.sqlite"));
        // The folder connection serves the dBASE tables, which is why its colour table is named
        // with the .DBF ending.
        m_folder = connected(QStringLiteral("STANDARD"), QStringLiteral("PATH=") + m_dir.path());
        fill(m_sqlite.get(), QStringLiteral("COLORS"));
        fill(m_folder.get(), QStringLiteral("COLORS.DBF"));
    }

    // A database on a SQLite file of the fixture's folder.
    std::unique_ptr<Database> sqliteFile(const QString &name)
    {
        // The same name may be asked for twice to get a second connection to one file. The
        // existence check keeps the file's data in that case, because opening a QFile WriteOnly
        // truncates it.
        const QString file = m_dir.filePath(name);
        if (!QFile::exists(file))
            QFile(file).open(QIODevice::WriteOnly); // an empty file is an empty database
        return connected(QStringLiteral("SQLITE"), QStringLiteral("DATABASE NAME=") + file);
    }

    // Any kind other than "SQLite" picks the dBASE folder, so the "dBASE" rows of the data tables
    // end up here.
    Database *database(const QString &kind) const
    {
        return kind == QLatin1String("SQLite") ? m_sqlite.get() : m_folder.get();
    }
    // Gives the colour table's name in the database that database() returns for the same kind.
    static QString tableName(const QString &kind)
    {
        return kind == QLatin1String("SQLite") ? QStringLiteral("COLORS")
                                               : QStringLiteral("COLORS.DBF");
    }

    // Creates a table named `name` in `db` with a float CODE and a 20-character NAME, then adds
    // rows 1 `first`, 2 null and 3 Blue. Passing another `first` lets a test see which table or
    // database answered, for example "Scarlet" or "Ruby" instead of "Red".
    static void fill(Database *db, const QString &name,
                     const QString &first = QStringLiteral("Red"))
    {
        Table t;
        t.setDatabase(db);
        t.setTableName(name);
        t.setFieldDefs({{QStringLiteral("CODE"), FieldType::Float},
                        {QStringLiteral("NAME"), FieldType::String, 20}});
        // A key, so that the other connection of the SQLite tests can
        // change a row.
        IndexDef key;
        key.fields = QStringLiteral("CODE");
        key.unique = true;
        key.primary = true;
        // Only SQLite tables get the primary key; a name ending in .DBF is created without index
        // definitions.
        if (!name.endsWith(QLatin1String(".DBF")))
            t.setIndexDefs({key});
        // The table must be created and then opened before records can be appended.
        t.createTable();
        t.open();
        t.appendRecord({1, first});
        t.appendRecord({2, QVariant()});
        t.appendRecord({3, QStringLiteral("Blue")});
    }

    // Switches the lookup on against `table`, with CODE as the key and NAME as the shown field.
    // DoDecode and the default value are left as they were, so each test sets those itself.
    static void lookupIn(TLookupProps &props, const QString &table)
    {
        props.DoLookup = true;
        props.LookupTable = table;
        props.LookKey = QStringLiteral("CODE");
        props.LookRep = QStringLiteral("NAME");
    }

private:
    // Every connection goes through the fixture's one session.
    std::unique_ptr<Database> connected(const QString &driver, const QString &param)
    {
        return support::connectedDatabase(m_session.get(), driver, param);
    }

    // Members are destroyed in reverse order, so both databases and then the session go before the
    // temporary folder that holds their files is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<Database> m_sqlite;
    std::unique_ptr<Database> m_folder;
};

// Applies a value to the setting of that name on fresh objects and reads it
// back, so that one table can list the refusals of all four classes.
struct SettingsUnderTest
{
    // Each of the four objects starts at its defaults, so get() before set() gives the default of
    // that setting.
    TColStyle style;
    TLookupProps lookup;
    TGeneralProps props;
    TPrintGroup group;

    // Routes the named setting to its setter. The value is converted to int once up front; the two
    // string settings use toString() instead. A name that is not listed fails the running test.
    void set(const QString &setting, const QVariant &value)
    {
        const int n = value.toInt();
        if (setting == QLatin1String("GraphType"))
            style.SetGraphType(n);
        else if (setting == QLatin1String("LabelStyle"))
            style.SetLabelStyle(n);
        else if (setting == QLatin1String("BarStyle"))
            style.SetBarStyle(n);
        else if (setting == QLatin1String("PointStyle"))
            style.SetPointStyle(n);
        else if (setting == QLatin1String("DecodeValues"))
            lookup.SetDecodeValues(value.toString());
        else if (setting == QLatin1String("DefaultVal"))
            lookup.SetDefaultVal(value.toString());
        else if (setting == QLatin1String("RowCnt"))
            props.SetRowCnt(n);
        else if (setting == QLatin1String("Orientation"))
            props.SetOrientation(n);
        else if (setting == QLatin1String("ColCount"))
            props.SetColCount(n);
        else if (setting == QLatin1String("Reset"))
            group.SetReset(n);
        else if (setting == QLatin1String("GroupAl"))
            group.SetGroupAl(n);
        else
            QTest::qFail("unknown setting", __FILE__, __LINE__);
    }

    // Reads back the named setting from the same object that set() writes to. An unknown name
    // gives an invalid QVariant.
    QVariant get(const QString &setting) const
    {
        if (setting == QLatin1String("GraphType"))
            return style.GraphType();
        if (setting == QLatin1String("LabelStyle"))
            return style.LabelStyle();
        if (setting == QLatin1String("BarStyle"))
            return style.BarStyle();
        if (setting == QLatin1String("PointStyle"))
            return style.PointStyle();
        if (setting == QLatin1String("DecodeValues"))
            return lookup.DecodeValues();
        if (setting == QLatin1String("DefaultVal"))
            return lookup.DefaultVal();
        if (setting == QLatin1String("RowCnt"))
            return props.RowCnt();
        if (setting == QLatin1String("Orientation"))
            return props.Orientation();
        if (setting == QLatin1String("ColCount"))
            return props.ColCount();
        if (setting == QLatin1String("Reset"))
            return group.Reset();
        if (setting == QLatin1String("GroupAl"))
            return group.GroupAl();
        return QVariant();
    }
};

} // namespace

// Checks the defaults and range checks of the four settings classes, how Assign copies them, how
// decodeText picks a display text from a decode list or a lookup table, and what the lookup pop-up
// description holds.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Adds one row per default, each pairing the value read from a freshly constructed object with
    // the value it must have.
    void defaults_data()
    {
        QTest::addColumn<QVariant>("actual");
        QTest::addColumn<QVariant>("expected");
        // The row name becomes the data tag, so a failing default is reported under its setting's
        // name.
        auto row = [](const char *name, const QVariant &actual, const QVariant &expected) {
            QTest::newRow(name) << actual << expected;
        };

        const TColStyle s;
        // A default-constructed style has no column. Both sides are wrapped as void pointers so
        // that QVariant compares them as addresses.
        row("style Column", QVariant::fromValue<void *>(s.Column), QVariant::fromValue<void *>(0));
        row("style title bottom line", s.TitleStyle.Frame.drawBottom(), true);
        row("style title top line", s.TitleStyle.Frame.drawTop(), false);
        row("style title background", s.TitleStyle.ArtPower.Color, 0xC0C0C0);
        row("style data background", s.DataStyle.ArtPower.Color, 0xFFFFFF);
        row("style data transparent", s.DataStyle.Transparent, false);
        // The unsigned literal has its top bit set and lies above int's range, so it is cast to
        // int before being put into the expected value.
        row("style total background", s.TotalStyle.ArtPower.Color, int(0x80000005u));
        row("style total transparent", s.TotalStyle.Transparent, true);
        row("style total bottom line", s.TotalStyle.Frame.drawBottom(), false);
        row("FieldType", s.FieldType, 0);
        row("PrintVisible", s.PrintVisible, true);
        row("UseForeign", s.UseForeign, false);
        row("UnlimitedMemo", s.UnlimitedMemo, false);
        row("AsCheckBox", s.AsCheckBox, false);
        row("FalseValue", s.FalseValue, QString());
        row("TrueValue", s.TrueValue, QString());
        row("Equidistant", s.Equidistant, false);
        row("XValueAsCnt", s.XValueAsCnt, false);
        row("FieldInGraph", s.FieldInGraph, false);
        row("ShowLabels", s.ShowLabels, false);
        row("SeriesColor", s.SeriesColor, 0);
        row("LabelStyle", s.LabelStyle(), 0);
        row("GraphType", s.GraphType(), 0);
        row("PointsVisible", s.PointsVisible, false);
        row("BarStyle", s.BarStyle(), 0);
        row("PointWidth", s.PointWidth, 0);
        row("ExplodeBiggest", s.ExplodeBiggest, 0);
        row("PointColor", s.PointColor, 0);
        row("PointStyle", s.PointStyle(), 0);

        const TLookupProps l;
        // The seven total flags are checked together as one list, and all must be off.
        row("lookup totals", QVariantList{l.Sum, l.Min, l.Max, l.Avg, l.Cnt, l.Null, l.Zero},
            QVariantList{false, false, false, false, false, false, false});
        row("DoDecode", l.DoDecode, false);
        row("DecodeValues", l.DecodeValues(), QString());
        row("DefaultVal", l.DefaultVal(), QString());
        row("HasDefault", l.HasDefault(), false);
        row("HeadLine", l.HeadLine, true);
        row("Field2", l.Field2, true);
        row("LookW", l.LookW, 400);
        row("LookKeyW", l.LookKeyW, 300);
        row("AllDBFields", l.AllDBFields, false);
        row("Limit", l.Limit, true);
        row("DoLookup", l.DoLookup, false);
        row("lookup fields", QStringList{l.LookupTable, l.LookKey, l.LookRep},
            QStringList{QString(), QString(), QString()});

        const TGeneralProps g;
        row("MoneyDate", g.MoneyDate, QString());
        row("CResize", g.CResize, true);
        row("RowCnt", g.RowCnt(), 1);
        row("Caption", g.Caption, QStringLiteral("Untitled"));
        row("PageNum", g.PageNum, true);
        row("FinalTotal", g.FinalTotal, false);
        row("TotalGraph", g.TotalGraph, false);
        row("DocHeader", g.DocHeader, true);
        row("PageFooter", g.PageFooter, true);
        row("InCompReport", g.InCompReport, true);
        row("Orientation", g.Orientation(), 0);
        // Left, right and top margins default to 12.7 and the bottom margin to 15.
        row("margins", QVariantList{g.LMargin, g.RMargin, g.TMargin, g.BMargin},
            QVariantList{12.7, 12.7, 12.7, 15.0});
        row("ColCount", g.ColCount(), 1);
        row("props ColGap", g.ColGap, 0.0);
        row("XAxisField", g.XAxisField, QString());

        const TPrintGroup p;
        row("ShowGraph", p.ShowGraph, false);
        row("GraphReset", p.GraphReset, false);
        row("GraphWidth", p.GraphWidth, 100.0);
        row("GraphHeight", p.GraphHeight, 25.0);
        row("Graph3d", p.Graph3d, false);
        row("ShowAxis", p.ShowAxis, true);
        row("ShowLegend", p.ShowLegend, true);
        row("ShowGrad", p.ShowGrad, false);
        row("GradColorFrom", p.GradColorFrom, 0xFFFFFF);
        row("GradColorTo", p.GradColorTo, 0x0000FF);
        row("Expression", p.Expression, QString());
        row("UseDefaultEx", p.UseDefaultEx, true);
        row("group Reset", p.Reset(), 0);
        row("Totals", p.Totals, true);
        row("Counter", p.Counter, false);
        row("GroupW", p.GroupW, 100.0);
        row("GroupAl", p.GroupAl(), 0);
        row("Indent", p.Indent, 0.0);
        row("ForceNewColumn", p.ForceNewColumn, false);
        row("ForceNewPage", p.ForceNewPage, false);
        row("group ColGap", p.ColGap, 0.0);
        // Only the total band's colour differs from the title and data colours also used by the
        // styles.
        row("band colours", QVariantList{p.TitleBand.Color, p.DataBand.Color, p.TotalBand.Color},
            QVariantList{0xC0C0C0, 0xFFFFFF, 16636872});
        // Splits the total band colour into its bytes, low byte first: 16636872 = 253 × 65536 +
        // 219 × 256 + 200, so red 200, green 219, blue 253.
        row("total band red, green, blue",
            QVariantList{p.TotalBand.Color & 0xFF, (p.TotalBand.Color >> 8) & 0xFF,
                         (p.TotalBand.Color >> 16) & 0xFF},
            QVariantList{200, 219, 253});
        row("AsNextField", p.AsNextField, true);
        row("counter backgrounds",
            QVariantList{p.CounterTitleStyle.ArtPower.Color, p.CounterDataStyle.ArtPower.Color},
            QVariantList{0xC0C0C0, 0xFFFFFF});
        // The alignments are cast to int so that both sides of the comparison hold plain numbers.
        row("counter alignments",
            QVariantList{int(p.CounterTitleStyle.ArtPower.Alignment),
                         int(p.CounterDataStyle.ArtPower.Alignment)},
            QVariantList{int(TextAlignment::Right), int(TextAlignment::Right)});
    }
    // Each row has already done its reading in defaults_data; this only compares the two
    // QVariants.
    void defaults()
    {
        QFETCH(QVariant, actual);
        QFETCH(QVariant, expected);
        QCOMPARE(actual, expected);
    }

    // Each refused value names its setting and leaves the object as it was;
    // the rows without a message are the edges that are taken.
    void setters_data()
    {
        // The message column is empty for an accepted value and holds the exact error text for a
        // refused one.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        // The message defaults to empty, so rows written without one are the accepted edge values.
        auto row = [](const char *name, const char *setting, const QVariant &value,
                      const char *message = "") {
            QTest::newRow(name) << QString::fromLatin1(setting) << value
                                << QString::fromLatin1(message);
        };
        // RowCnt takes 1 to 30, and both ends are shown as accepted.
        row("RowCnt 0", "RowCnt", 0, "RowCnt must be from 1 to 30, not 0");
        row("RowCnt 1", "RowCnt", 1);
        row("RowCnt 30", "RowCnt", 30);
        row("RowCnt 31", "RowCnt", 31, "RowCnt must be from 1 to 30, not 31");
        // ColCount takes 1 to 10.
        row("ColCount 0", "ColCount", 0, "ColCount must be from 1 to 10, not 0");
        row("ColCount 10", "ColCount", 10);
        row("ColCount 11", "ColCount", 11, "ColCount must be from 1 to 10, not 11");
        row("Orientation 1", "Orientation", 1);
        row("Orientation 2", "Orientation", 2, "Orientation must be from 0 to 1, not 2");
        // Reset is checked on both sides of its 0 to 1 range: 2 and -1 are both refused.
        row("Reset 1", "Reset", 1);
        row("Reset 2", "Reset", 2, "Reset must be from 0 to 1, not 2");
        row("Reset -1", "Reset", -1, "Reset must be from 0 to 1, not -1");
        row("GroupAl 2", "GroupAl", 2);
        row("GroupAl 3", "GroupAl", 3, "GroupAl must be from 0 to 2, not 3");
        // GraphType takes 0 to 5, and a negative value is refused like one above the range.
        row("GraphType 5", "GraphType", 5);
        row("GraphType 6", "GraphType", 6, "GraphType must be from 0 to 5, not 6");
        row("GraphType -1", "GraphType", -1, "GraphType must be from 0 to 5, not -1");
        row("LabelStyle 8", "LabelStyle", 8);
        row("LabelStyle 9", "LabelStyle", 9, "LabelStyle must be from 0 to 8, not 9");
        row("BarStyle 6", "BarStyle", 6);
        row("BarStyle 7", "BarStyle", 7, "BarStyle must be from 0 to 6, not 7");
        row("PointStyle 8", "PointStyle", 8);
        row("PointStyle 9", "PointStyle", 9, "PointStyle must be from 0 to 8, not 9");
        // DecodeValues and DefaultVal are refused only above 255 characters; 255 is still taken.
        row("DecodeValues 255", "DecodeValues", QString(255, u'x'));
        row("DecodeValues 256", "DecodeValues", QString(256, u'x'),
            "DecodeValues must not be longer than 255 characters, not 256");
        // The limit is in bytes of the program's code page, where č takes
        // one byte (two in UTF-8).
        row("DecodeValues 255 c-caron", "DecodeValues", QString(255, u'č'));
        // The refusal message gives the actual length, 300 here.
        row("DefaultVal 255", "DefaultVal", QString(255, u'y'));
        row("DefaultVal 300", "DefaultVal", QString(300, u'y'),
            "DefaultVal must not be longer than 255 characters, not 300");
    }
    // Fresh objects for each row ensure that one row's value cannot leak into the next.
    void setters()
    {
        QFETCH(QString, setting);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        SettingsUnderTest s;
        // Read before any set, so that a refused value can be checked to have left the default in
        // place.
        const QVariant before = s.get(setting);
        // An accepted value must read back exactly as given.
        if (message.isEmpty()) {
            s.set(setting, value);
            QCOMPARE(s.get(setting), value);
            return;
        }
        // A refused value must throw Error with the exact message. If no exception is thrown,
        // QFAIL ends the test.
        try {
            s.set(setting, value);
            QFAIL("the value was taken");
        } catch (const Error &e) {
            QCOMPARE(e.message(), message);
        }
        // A refusal must not change the setting, so it still reads as it did before the call.
        QCOMPARE(s.get(setting), before);
    }

    // HasDefault tracks whether DefaultVal is empty: "-" turns it on and an empty string turns it
    // off again.
    void hasDefaultFollowsDefaultVal()
    {
        TLookupProps l;
        l.SetDefaultVal(QStringLiteral("-"));
        QVERIFY(l.HasDefault());
        l.SetDefaultVal(QString());
        QVERIFY(!l.HasDefault());
    }

    // The style windows copy settings between columns and groups: every
    // setting goes over, the owner stays.
    void assignCopiesSettingsNotOwners()
    {
        // The cast only gives a distinct non-null address to compare owners with; the test never
        // uses it as a column.
        auto *column = reinterpret_cast<TTolmarColumn *>(this);
        TColStyle style;
        style.TitleStyle.ArtPower.Color = colors::clRed;
        style.TotalStyle.Transparent = false;
        style.FalseValue = QStringLiteral("N");
        style.PointColor = colors::clBlue;
        style.SetGraphType(5);
        style.SetPointStyle(7);
        // The copy is built with its own owner, which Assign must keep.
        TColStyle styleCopy(column);
        styleCopy.Assign(style);
        QCOMPARE(styleCopy.Column, column);
        QCOMPARE(styleCopy.TitleStyle.ArtPower.Color, colors::clRed);
        QVERIFY(styleCopy.TitleStyle.Frame.drawBottom());
        // Each value set on the source differs from its default, for example
        // TotalStyle.Transparent defaults to true, so matching values prove that Assign copied
        // them.
        QCOMPARE(styleCopy.TotalStyle.Transparent, false);
        QCOMPARE(styleCopy.FalseValue, QStringLiteral("N"));
        QCOMPARE(styleCopy.PointColor, colors::clBlue);
        QCOMPARE(styleCopy.GraphType(), 5);
        QCOMPARE(styleCopy.PointStyle(), 7);

        TLookupProps lookup;
        lookup.Zero = true;
        lookup.DoDecode = true;
        lookup.LookKeyW = 120;
        lookup.LookRep = QStringLiteral("NAME");
        lookup.SetDecodeValues(QStringLiteral("1;One,2;Two"));
        lookup.SetDefaultVal(QStringLiteral("?"));
        // Decoding is on in the source, so the copy's DoDecode is what makes decodeText use the
        // copied pairs below.
        TLookupProps lookupCopy(column);
        lookupCopy.Assign(lookup);
        QCOMPARE(lookupCopy.Column, column);
        QVERIFY(lookupCopy.Zero);
        QCOMPARE(lookupCopy.LookKeyW, 120);
        QCOMPARE(lookupCopy.LookRep, QStringLiteral("NAME"));
        QVERIFY(lookupCopy.HasDefault());
        // The copy decodes with the copied pairs.
        QCOMPARE(decodeText(lookupCopy, QStringLiteral("2"), nullptr), QStringLiteral("Two"));

        TGeneralProps props;
        props.Caption = QStringLiteral("Sales");
        props.SetColCount(3);
        props.BMargin = 20;
        // General properties have no owner here, so only the copied settings are checked.
        TGeneralProps propsCopy;
        propsCopy.Assign(props);
        QCOMPARE(propsCopy.Caption, QStringLiteral("Sales"));
        QCOMPARE(propsCopy.ColCount(), 3);
        QCOMPARE(propsCopy.BMargin, 20.0);

        // The same address trick as the column: a non-null document pointer for comparing owners.
        auto *doc = reinterpret_cast<TTolmarDoc *>(this);
        TPrintGroup group;
        group.Expression = QStringLiteral("REGION");
        group.SetGroupAl(2);
        group.SetReset(1);
        group.TotalBand.Color = colors::clYellow;
        group.TitleBand.GradPower.UseGradient = true;
        group.CounterDataStyle.ArtPower.Alignment = TextAlignment::Center;
        // The copy's Doc must stay the document it was built with, not become the source's null
        // owner.
        TPrintGroup groupCopy(doc);
        groupCopy.Assign(group);
        QCOMPARE(groupCopy.Doc, doc);
        QCOMPARE(groupCopy.Expression, QStringLiteral("REGION"));
        QCOMPARE(groupCopy.GroupAl(), 2);
        QCOMPARE(groupCopy.Reset(), 1);
        QCOMPARE(groupCopy.TotalBand.Color, colors::clYellow);
        QVERIFY(groupCopy.TitleBand.GradPower.UseGradient);
        QCOMPARE(groupCopy.CounterDataStyle.ArtPower.Alignment, TextAlignment::Center);
        // Only the data counter's alignment was changed, so the title counter stays Right. The two
        // counter styles are copied separately.
        QCOMPARE(groupCopy.CounterTitleStyle.ArtPower.Alignment, TextAlignment::Right);
    }

    // Each row decodes `text` with the comma-separated value;description pairs `pairs` and the
    // default `defaultVal`.
    void decode_data()
    {
        QTest::addColumn<QString>("pairs");
        QTest::addColumn<QString>("defaultVal");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString oneTwo = QStringLiteral("1;One,2;Two");
        QTest::newRow("found") << oneTwo << ""
                               << "2"
                               << "Two";
        QTest::newRow("first pair") << oneTwo << ""
                                    << "1"
                                    << "One";
        // A value that is not in the list shows the default when one is set.
        QTest::newRow("unknown, default") << oneTwo << "none"
                                          << "3"
                                          << "none";
        QTest::newRow("unknown, no default") << oneTwo << ""
                                             << "3"
                                             << "???";
        QTest::newRow("empty, default") << oneTwo << "none"
                                        << ""
                                        << "none";
        QTest::newRow("empty, no default") << oneTwo << ""
                                           << ""
                                           << "";
        // The value matches whole, not as the start of a longer one.
        QTest::newRow("prefix of an earlier value") << "10;Ten,1;One"
                                                    << ""
                                                    << "1"
                                                    << "One";
        // Here "10" matches the first pair whole, and in the row before, "1" skips it to reach
        // "1;One".
        QTest::newRow("longer value") << "10;Ten,1;One"
                                      << ""
                                      << "10"
                                      << "Ten";
        // "0" is the end of "10" but not the whole value, so it is unknown.
        QTest::newRow("part of a value") << "10;Ten"
                                         << ""
                                         << "0"
                                         << "???";
        // The text is matched against values only, so a whole pair as the text is unknown.
        QTest::newRow("value and description") << oneTwo << ""
                                               << "1;One"
                                               << "???";
        // A pair with no semicolon has no value at all. Neither its whole text "1One" nor its
        // start "1" matches it.
        QTest::newRow("pair without semicolon") << "1One,2;Two"
                                                << ""
                                                << "1One"
                                                << "???";
        QTest::newRow("pair without semicolon, prefix") << "1One,2;Two"
                                                        << ""
                                                        << "1"
                                                        << "???";
        // With two equal values, the first pair in the list wins.
        QTest::newRow("first of two equal values") << "1;One,1;Uno"
                                                   << ""
                                                   << "1"
                                                   << "One";
        // Only the first semicolon splits the pair; the rest, including further semicolons, is the
        // description.
        QTest::newRow("semicolon in description") << "1;One;Uno"
                                                  << ""
                                                  << "1"
                                                  << "One;Uno";
        // A matched pair with an empty description gives empty text, even though a default is set.
        QTest::newRow("empty description") << "1;,2;Two"
                                           << "n/a"
                                           << "1"
                                           << "";
        // Spaces after the semicolon are part of the description.
        QTest::newRow("spaces kept") << "1; One"
                                     << ""
                                     << "1"
                                     << " One";
        QTest::newRow("last pair") << "1;One,2;Two,3;Three"
                                   << ""
                                   << "3"
                                   << "Three";
        // An empty pair list makes every value unknown.
        QTest::newRow("no pairs") << ""
                                  << ""
                                  << "1"
                                  << "???";
    }
    // No database is passed: these rows only decode, since DoLookup stays off.
    void decode()
    {
        QFETCH(QString, pairs);
        QFETCH(QString, defaultVal);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        TLookupProps props;
        props.DoDecode = true;
        props.SetDecodeValues(pairs);
        props.SetDefaultVal(defaultVal);
        QCOMPARE(decodeText(props, text, nullptr), expected);
    }

    // Setting new pairs changes the very next result, so no earlier list is reused.
    void decodeFollowsChangedPairs()
    {
        TLookupProps props;
        props.DoDecode = true;
        props.SetDecodeValues(QStringLiteral("1;One"));
        QCOMPARE(decodeText(props, QStringLiteral("1"), nullptr), QStringLiteral("One"));
        props.SetDecodeValues(QStringLiteral("1;Uno"));
        QCOMPARE(decodeText(props, QStringLiteral("1"), nullptr), QStringLiteral("Uno"));
    }

    // With both decoding and lookup off, the text is returned as is. Neither the pairs nor the
    // default apply, even to empty text.
    void plainTextWithoutDecodingOrLookup()
    {
        TLookupProps props;
        props.SetDecodeValues(QStringLiteral("1;One"));
        props.SetDefaultVal(QStringLiteral("none"));
        QCOMPARE(decodeText(props, QStringLiteral("1"), nullptr), QStringLiteral("1"));
        QCOMPARE(decodeText(props, QString(), nullptr), QString());
    }

    // Every case runs against both databases, tagged by kind, for example "SQLite hit" and "dBASE
    // hit".
    void lookup_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        for (const char *kind : {"SQLite", "dBASE"}) {
            auto row = [kind](const char *name, const char *text, const char *expected) {
                QTest::addRow("%s %s", kind, name) << kind << text << expected;
            };
            row("hit", "1", "Red");
            row("another hit", "3", "Blue");
            row("miss", "9", "n/a");
            // A row whose NAME is null shows the default, just like a missing key.
            row("null name", "2", "n/a");
            row("empty text", "", "n/a");
            // A key that is not a number gives the default, not an error.
            row("not a number", "abc", "n/a");
        }
    }
    // Each row gets its own fixture and so its own fresh files.
    void lookup()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        LookupFixture f;
        f.init();
        TLookupProps props;
        LookupFixture::lookupIn(props, LookupFixture::tableName(kind));
        // The default "n/a" is what a miss shows.
        props.SetDefaultVal(QStringLiteral("n/a"));
        QCOMPARE(decodeText(props, text, f.database(kind)), expected);
        // Asked again, from the kept answer or the table, the same.
        QCOMPARE(decodeText(props, text, f.database(kind)), expected);
    }

    // With both on, a value in the decode list is answered from the list, and the lookup table is
    // never opened.
    void decodingComesBeforeLookup()
    {
        LookupFixture f;
        f.init();
        TLookupProps props;
        LookupFixture::lookupIn(props, QStringLiteral("COLORS"));
        props.DoDecode = true;
        props.SetDecodeValues(QStringLiteral("1;One"));
        QCOMPARE(decodeText(props, QStringLiteral("1"), f.database("SQLite")),
                 QStringLiteral("One"));
        QVERIFY(!props.lookupSource().isOpen());
    }

    // A missing table or a missing key field must raise DatabaseError even though a default is
    // set.
    void lookupErrorsAreThrown_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keyField");
        QTest::newRow("no such table") << "NOSUCH"
                                       << "CODE";
        QTest::newRow("no such key field") << "COLORS"
                                           << "NOSUCH";
    }
    void lookupErrorsAreThrown()
    {
        QFETCH(QString, table);
        QFETCH(QString, keyField);
        LookupFixture f;
        f.init();
        TLookupProps props;
        LookupFixture::lookupIn(props, table);
        // Replaces the key field that lookupIn set.
        props.LookKey = keyField;
        props.SetDefaultVal(QStringLiteral("n/a"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 decodeText(props, QStringLiteral("1"), f.database("SQLite")));
    }

    // While the lookup table stays open the answer of a key is kept: a
    // name changed through another connection shows only once the table
    // is opened again.
    void answersAreKeptWhileOpen()
    {
        LookupFixture f;
        f.init();
        Database *db = f.database("SQLite");
        TLookupProps props;
        LookupFixture::lookupIn(props, QStringLiteral("COLORS"));
        QCOMPARE(decodeText(props, QStringLiteral("1"), db), QStringLiteral("Red"));

        // A second connection to the same file; sqliteFile keeps the existing data because the
        // file already exists.
        auto other = f.sqliteFile(QStringLiteral("colors.sqlite"));
        Table writer;
        writer.setDatabase(other.get());
        writer.setTableName(QStringLiteral("COLORS"));
        writer.open();
        // locate and post on this connection depend on the primary key that fill gives non-.DBF
        // tables.
        QVERIFY(writer.locate(QStringLiteral("CODE"), 1));
        writer.edit();
        writer.fieldByName(u"NAME")->setValue(QStringLiteral("Crimson"));
        QVERIFY(writer.post());

        // The open table itself reads the new name once refreshed, so what
        // keeps "Red" is the kept answer, not the engine's rows.
        Table *table = props.lookupSource().table();
        // The lookup source still holds the table it opened for the first answer.
        QVERIFY(table);
        table->refresh();
        QCOMPARE(table->lookup(QStringLiteral("CODE"), 1, QStringLiteral("NAME")).toString(),
                 QStringLiteral("Crimson"));
        // The table now reads "Crimson", yet the answer for key 1 is still the kept "Red".
        QCOMPARE(decodeText(props, QStringLiteral("1"), db), QStringLiteral("Red"));
        // A key not asked before is read from the table.
        QCOMPARE(decodeText(props, QStringLiteral("3"), db), QStringLiteral("Blue"));

        // Closing the source drops the kept answers, so the next call opens the table again and
        // reads "Crimson".
        props.lookupSource().close();
        QCOMPARE(decodeText(props, QStringLiteral("1"), db), QStringLiteral("Crimson"));
    }

    // The table is opened again, with fresh answers, when its name or its
    // database changes, and when something closed it.
    void tableReopensOnNameOrDatabaseChange()
    {
        // Three tables whose first rows differ: COLORS Red and SHADES Scarlet in one file, and
        // COLORS Ruby in a second file.
        LookupFixture f;
        f.init();
        Database *db = f.database("SQLite");
        LookupFixture::fill(db, QStringLiteral("SHADES"), QStringLiteral("Scarlet"));
        auto second = f.sqliteFile(QStringLiteral("second.sqlite"));
        LookupFixture::fill(second.get(), QStringLiteral("COLORS"), QStringLiteral("Ruby"));

        TLookupProps props;
        LookupFixture::lookupIn(props, QStringLiteral("COLORS"));
        QCOMPARE(decodeText(props, QStringLiteral("1"), db), QStringLiteral("Red"));
        // Changing only the LookupTable field is enough; the next call notices the new name and
        // opens SHADES.
        props.LookupTable = QStringLiteral("SHADES");
        QCOMPARE(decodeText(props, QStringLiteral("1"), db), QStringLiteral("Scarlet"));
        props.LookupTable = QStringLiteral("COLORS");
        QCOMPARE(decodeText(props, QStringLiteral("1"), db), QStringLiteral("Red"));
        // The same table name on another database also opens the table again, this time on the
        // second file.
        QCOMPARE(decodeText(props, QStringLiteral("1"), second.get()), QStringLiteral("Ruby"));
        QCOMPARE(props.lookupSource().table()->database(), second.get());

        // Disconnecting the table's database closes the lookup table as well.
        second->disconnect();
        QVERIFY(!props.lookupSource().isOpen());
        second->connect();
        // After reconnecting, the next call opens the table again and answers as before.
        QCOMPARE(decodeText(props, QStringLiteral("1"), second.get()), QStringLiteral("Ruby"));
    }

    // Another shown field is not answered from the answers of the first.
    void answersBelongToTheirFields()
    {
        // With CODE as the key, the text "Red" finds no row; with no default set, the answer is
        // empty.
        LookupFixture f;
        f.init();
        TLookupProps props;
        LookupFixture::lookupIn(props, QStringLiteral("COLORS"));
        QCOMPARE(decodeText(props, QStringLiteral("Red"), f.database("SQLite")), QString());
        // Swapping the key and shown fields must not reuse the empty answer kept for "Red" above.
        props.LookKey = QStringLiteral("NAME");
        props.LookRep = QStringLiteral("CODE");
        QCOMPARE(decodeText(props, QStringLiteral("Red"), f.database("SQLite")),
                 QStringLiteral("1"));
    }

    // Up to 20 rows the height is 80 plus 15 per row, so 1 gives 95 and 20 gives 380. From 21 rows
    // on it is 400, although the step would give 395 for 21.
    void popupHeight_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("height");
        QTest::newRow("none") << 0 << 80;
        QTest::newRow("one") << 1 << 95;
        QTest::newRow("20") << 20 << 380;
        QTest::newRow("21") << 21 << 400;
        QTest::newRow("many") << 5000 << 400;
    }
    // Checks the height function alone, then the same height through a decode list with that many
    // pairs.
    void popupHeight()
    {
        QFETCH(int, rows);
        QFETCH(int, height);
        QCOMPARE(lookupPopupHeight(rows), height);
        // A decode list of that many pairs.
        if (rows > 100)
            return;
        TLookupProps props;
        props.DoDecode = true;
        QStringList pairs;
        for (int i = 0; i < rows; ++i)
            pairs << QStringLiteral("%1;N%1").arg(i);
        props.SetDecodeValues(pairs.join(u','));
        const LookupPopupDescription popup =
            describeLookupControl(props, QStringLiteral("C"), nullptr);
        // The list has one row per pair plus a header row, so 0 pairs still give one row.
        QCOMPARE(popup.rows.size(), rows + 1);
        QCOMPARE(popup.height, height);
    }

    // Widths below 1 are raised to 1.
    void popupWidths_data()
    {
        QTest::addColumn<bool>("table");
        QTest::addColumn<int>("lookW");
        QTest::addColumn<int>("lookKeyW");
        QTest::addColumn<int>("valueWidth");
        QTest::addColumn<int>("descriptionWidth");
        // Table: the key (LookW - LookKeyW - 25) / 5 and the shown field
        // LookKeyW / 5 - 25 characters.  List: LookW - LookKeyW - 25 pixels
        // for the value and LookKeyW for the description.
        QTest::newRow("table, defaults") << true << 400 << 300 << 15 << 35;
        // Table: the key gets (900 − 400 − 25) / 5 = 95 and the shown field gets 400 / 5 − 25 =
        // 55.
        QTest::newRow("table, wide") << true << 900 << 400 << 95 << 55;
        // Table: (300 − 300 − 25) / 5 = −5, which is raised to 1.
        QTest::newRow("table, key too narrow") << true << 300 << 300 << 1 << 35;
        QTest::newRow("table, shown too narrow") << true << 400 << 100 << 55 << 1;
        // List: the value gets 400 − 300 − 25 = 75 pixels and the description gets all 300.
        QTest::newRow("list, defaults") << false << 400 << 300 << 75 << 300;
        // List: 310 − 300 − 25 = −15, raised to 1.
        QTest::newRow("list, value too narrow") << false << 310 << 300 << 1 << 300;
        // List: with no description width, the value gets 400 − 0 − 25 = 375 and the description 0
        // is raised to 1.
        QTest::newRow("list, no description width") << false << 400 << 0 << 375 << 1;
    }
    // A table row looks up the SQLite COLORS table; a list row decodes one pair. The database is
    // passed in both cases.
    void popupWidths()
    {
        QFETCH(bool, table);
        QFETCH(int, lookW);
        QFETCH(int, lookKeyW);
        QFETCH(int, valueWidth);
        QFETCH(int, descriptionWidth);
        LookupFixture f;
        f.init();
        TLookupProps props;
        if (table) {
            LookupFixture::lookupIn(props, QStringLiteral("COLORS"));
        } else {
            props.DoDecode = true;
            props.SetDecodeValues(QStringLiteral("1;One"));
        }
        props.LookW = lookW;
        props.LookKeyW = lookKeyW;
        const LookupPopupDescription popup =
            describeLookupControl(props, QStringLiteral("C"), f.database("SQLite"));
        QCOMPARE(popup.valueWidth, valueWidth);
        QCOMPARE(popup.descriptionWidth, descriptionWidth);
    }

    // Describes a table pop-up on the dBASE colours, with Limit off and AllDBFields on so that
    // both are seen to pass through to the description.
    void tableLookupPopup()
    {
        LookupFixture f;
        f.init();
        TLookupProps props;
        LookupFixture::lookupIn(props, QStringLiteral("COLORS.DBF"));
        props.Limit = false;
        props.AllDBFields = true;
        // Names already in use. The description takes the first free numbered name, which is
        // LookupCOLOR2 because 0 and 1 are taken.
        const QStringList taken{QStringLiteral("LookupCOLOR0"), QStringLiteral("LookupCOLOR1"),
                                QStringLiteral("LookupCOLOR3")};
        const LookupPopupDescription popup =
            describeLookupControl(props, QStringLiteral("COLOR"), f.database("dBASE"),
                                  [&](const QString &name) { return taken.contains(name); });
        QCOMPARE(popup.kind, LookupPopupDescription::Kind::TableLookup);
        QCOMPARE(popup.name, QStringLiteral("LookupCOLOR2"));
        QVERIFY(popup.table);
        // The pop-up uses the same table the lookup source holds open; it is not a second one.
        QCOMPARE(popup.table, props.lookupSource().table());
        QVERIFY(popup.table->isReadOnly());
        QCOMPARE(popup.tableName, QStringLiteral("COLORS.DBF"));
        QCOMPARE(popup.keyField, QStringLiteral("CODE"));
        QCOMPARE(popup.shownField, QStringLiteral("NAME"));
        QVERIFY(popup.headLine);
        QVERIFY(popup.field2);
        QVERIFY(!popup.limit);
        QVERIFY(popup.allDBFields);
        // Three colour rows: 15 × 3 + 80 = 125.
        QCOMPARE(popup.height, 15 * 3 + 80);
        QCOMPARE(popup.color, TColor(0xFFD2D2));
        // A table pop-up carries its table, not text rows.
        QVERIFY(popup.rows.isEmpty());

        // Without a name test, no name counts as taken, so the first number, 0, is used.
        const LookupPopupDescription unnamed =
            describeLookupControl(props, QStringLiteral("COLOR"), f.database("dBASE"));
        QCOMPARE(unnamed.name, QStringLiteral("LookupCOLOR0"));
    }

    // A decode list, or no pop-up at all, frees the column's lookup table.
    void decodeListAndNone()
    {
        LookupFixture f;
        f.init();
        TLookupProps props;
        LookupFixture::lookupIn(props, QStringLiteral("COLORS"));
        describeLookupControl(props, QStringLiteral("C"), f.database("SQLite"));
        QVERIFY(props.lookupSource().isOpen());

        props.DoDecode = true;
        props.SetDecodeValues(QStringLiteral("1;One,2;Two"));
        // The name test says every name is taken, yet the decode list's name "LookupC" has no
        // number, so the test does not affect it.
        const LookupPopupDescription list = describeLookupControl(
            props, QStringLiteral("C"), f.database("SQLite"), [](const QString &) { return true; });
        QCOMPARE(list.kind, LookupPopupDescription::Kind::DecodeList);
        QCOMPARE(list.name, QStringLiteral("LookupC"));
        // The first row is the header, followed by the pairs as written.
        QCOMPARE(list.rows, (QStringList{QStringLiteral("Value;description"),
                                         QStringLiteral("1;One"), QStringLiteral("2;Two")}));
        // Two pairs: 2 × 15 + 80 = 110, from the same rule as popupHeight.
        QCOMPARE(list.height, 2 * 15 + 80);
        QCOMPARE(list.color, TColor(0xFFD2D2));
        QVERIFY(!list.table);
        // Switching the column to a decode list closes the table the lookup had open.
        QVERIFY(!props.lookupSource().isOpen());

        describeLookupControl(props, QStringLiteral("C"), f.database("SQLite"));
        props.DoDecode = false;
        props.DoLookup = false;
        // With neither decoding nor lookup, the kind is None, the name is empty and the table
        // stays closed.
        const LookupPopupDescription none =
            describeLookupControl(props, QStringLiteral("C"), f.database("SQLite"));
        QCOMPARE(none.kind, LookupPopupDescription::Kind::None);
        QVERIFY(none.name.isEmpty());
        QVERIFY(!props.lookupSource().isOpen());
    }

    // buildLookupControl describes the pop-up and hands it to a callback.
    void builderGetsTheDescription()
    {
        LookupFixture f;
        f.init();
        TLookupProps props;
        LookupFixture::lookupIn(props, QStringLiteral("COLORS"));
        // After a call with an empty callback, the lookup source is not open.
        buildLookupControl(props, QStringLiteral("C"), f.database("SQLite"), {}, {});
        QVERIFY(!props.lookupSource().isOpen());

        QList<LookupPopupDescription> built;
        // With a callback, exactly one description arrives, a table lookup named with the first
        // free number.
        buildLookupControl(props, QStringLiteral("C"), f.database("SQLite"), {},
                           [&](const LookupPopupDescription &popup) { built.append(popup); });
        QCOMPARE(built.size(), 1);
        QCOMPARE(built.front().kind, LookupPopupDescription::Kind::TableLookup);
        QCOMPARE(built.front().name, QStringLiteral("LookupC0"));
    }
};

// Unlike the appless main of the name tests, this creates a QCoreApplication before running the
// slots.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
