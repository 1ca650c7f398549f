/*
 * Tests the record view control, which shows one record of a data set as rows of caption and
 * value, one row per visible field. Helpers in the unnamed namespace build a six-field in-memory
 * table and a form holding the view beside a line edit. They also encode bytes the way layout
 * records are written, count dark pixels to check drawing, and answer modal message boxes from a
 * timer. The tests start with the pure pieces: caption shortcuts, accepted characters, layout
 * encoding and applying a stored order. They then drive a shown widget with keys and the mouse.
 * Each widget test gives its registry store its own file in one temporary directory, so stored
 * layouts are shared only where a test reuses a file name.
 */
#include "common/registrystore.h"
#include "controls/gridspinbutton.h"
#include "controls/lookuparea.h"
#include "controls/recordview.h"
#include "controls/recordviewlayout.h"
#include "controls/recordviewrows.h"
#include "controlsfixture.h"
#include "engine/datalink.h"

#include <QBuffer>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace dorvane;
using namespace dorvane::test;

namespace {

// Rows of the fixture's table in data set order.
enum Row { kId, kName, kNumber, kAmount, kNote, kCity, kRows };

// Writes a 32-bit value as four bytes, least significant first, which is how the layout record
// holds its integers; layoutBytes compares RecordViewLayout::encode against these bytes, so
// int32(-1) must give four 0xFF bytes.
QByteArray int32(qint32 v)
{
    QByteArray b(4, '\0');
    // Byte i takes bits 8i to 8i+7 of the value cast to unsigned, so negative values keep their
    // two's complement bits instead of depending on signed shifts.
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(v) >> (8 * i)) & 0xFF);
    return b;
}

QByteArray shortStr(const QByteArray &text)
{
    // The name is preceded by a single length byte, so "CITY" becomes the byte 4 followed by the
    // four letters; damagedLayout builds a record in the same shape whose length byte claims more
    // than follows.
    return char(text.size()) + text;
}

// ID (required), NAME, NUMBER, AMOUNT (float), NOTE (memo), CITY.
std::unique_ptr<MemoryTable> peopleTable(int records, bool withNumber = true)
{
    auto table = std::make_unique<MemoryTable>();
    // ID is the only required field; the order of these definitions fixes the Row enum indices, so
    // inserting a field here shifts every kXxx constant the tests use.
    FieldDefs defs{{QStringLiteral("ID"), FieldType::Integer, 0, true},
                   {QStringLiteral("NAME"), FieldType::String, 30}};
    // Leaving NUMBER out gives five fields; storedLayoutWithDroppedField uses this to read a
    // layout saved while NUMBER existed, and the Row indices then no longer match.
    if (withNumber)
        defs.append({QStringLiteral("NUMBER"), FieldType::Integer});
    defs.append({QStringLiteral("AMOUNT"), FieldType::Float});
    defs.append({QStringLiteral("NOTE"), FieldType::Memo});
    defs.append({QStringLiteral("CITY"), FieldType::String, 20});
    table->setFieldDefs(defs);
    table->createTable();
    table->open();
    // Record i holds ID i, "Name i", NUMBER 10i, AMOUNT 1.5i, a wrapping note and "City i"; for
    // record 3 that is NUMBER 30 and AMOUNT 4.5. The values must follow the definitions' order,
    // which is why NUMBER is added at the same point under the same flag.
    for (int i = 1; i <= records; ++i) {
        QVariantList values{i, QStringLiteral("Name %1").arg(i)};
        if (withNumber)
            values.append(i * 10);
        values << i * 1.5 << QStringLiteral("A note about record %1, long enough to wrap.").arg(i)
               << QStringLiteral("City %1").arg(i);
        table->appendRecord(values);
    }
    // The table is left on record 1, so tests start from ID 1, "Name 1", NUMBER 10 and AMOUNT 1.5.
    table->first();
    return table;
}

// A form with a record view over the table and an edit to leave it for.
struct ViewForm
{
    // Only NAME and NUMBER get display labels; the other captions show their field names, which is
    // why later tests see "CITY" and "N&OTE" as captions.
    explicit ViewForm(const QString &registryFile, int records = 5)
        : registry(registryFile), table(peopleTable(records))
    {
        table->fieldByName(u"NAME")->setDisplayLabel(QStringLiteral("Name"));
        table->fieldByName(u"NUMBER")->setDisplayLabel(QStringLiteral("Number"));
        // The source gets the table now but the view gets the source only in connect() or show(),
        // so inactiveView can look at a view with no data.
        source.setDataSet(table.get());
        // The form's and the view's object names form the layout key in the registry
        // (storedLayoutRestores checks both parts), so two ViewForms over the same file read and
        // write the same stored layout.
        form.setObjectName(QStringLiteral("TestForm"));
        auto *layout = new QVBoxLayout(&form);
        view = new TRecordView(&form);
        view->setObjectName(QStringLiteral("RecView"));
        // Every ViewForm has its own RegistryStore over the file given; only views built over the
        // same file see each other's saved layouts, as layoutSavedAfterChanges relies on.
        view->setRegistryStore(&registry);
        // The line edit is a second focus target, used to take the focus away from the view.
        other = new QLineEdit(&form);
        other->setObjectName(QStringLiteral("Other"));
        layout->addWidget(view);
        layout->addWidget(other);
        // A fixed form size keeps cell positions stable for the pixel checks; stateImageRow later
        // shrinks it to force scrolling.
        form.resize(420, 380);
    }

    // Attaching the source is what makes the view build its field rows; tests that must set view
    // properties first do so before calling this or show().
    void connect() { view->setDataSource(&source); }

    // Returns false rather than failing, so callers wrap it in QVERIFY; it is true only when the
    // window became active and the view itself holds the focus, which the key tests need because
    // keys are sent to the view.
    bool show()
    {
        // Connects only if no source is bound yet, so a test may connect earlier without show()
        // binding it twice.
        if (!view->dataSource())
            connect();
        form.show();
        form.activateWindow();
        // Without an active window setFocus would not give the view focus and the check below
        // would fail.
        if (!QTest::qWaitForWindowActive(&form))
            return false;
        view->setFocus();
        return view->hasFocus();
    }

    // Returns null while no single-line editor is open, which tests use to see that an editor
    // closed.
    QLineEdit *editor() const { return view->recEditor(); }
    Field *field(const char16_t *name) const { return table->fieldByName(name); }
    // Types into a row's value: the first character opens the editor,
    // replacing the value, the rest goes to the editor.
    void typeInto(int row, const QString &text)
    {
        // Selecting the row makes its value cell current; the first character goes to the view,
        // which opens the editor with that character replacing the old value, and the rest is
        // typed into the editor, so "Zed" leaves "Zed" rather than "Name 1Zed".
        view->selectRow(row);
        QTest::keyClick(view, text.at(0).toLatin1());
        QVERIFY(editor());
        QTest::keyClicks(editor(), text.mid(1));
    }
    // The rows' field names in display order.
    QStringList order() const
    {
        // Reads the view's own row list rather than the vertical header, because after a drag the
        // header keeps its sections in logical order (rowsMovedByDragging checks this).
        QStringList names;
        for (const RecordViewRow &row : view->rows().rows())
            names << row.fieldName;
        return names;
    }
    // A cell in the view's own coordinates: column -1 is the state column.
    QRect cellRect(int column, int row) const
    {
        // The state column is the vertical header, which lies outside the viewport, so its
        // rectangle is built from the header's geometry plus the section's position, giving view
        // coordinates directly.
        if (column < 0) {
            const QHeaderView *h = view->verticalHeader();
            return QRect(h->geometry().left(),
                         h->geometry().top() + h->sectionViewportPosition(row), h->width(),
                         h->sectionSize(row));
        }
        // visualRect is in viewport coordinates; shifting it by the viewport's top-left gives view
        // coordinates, matching images taken with view->grab().
        const QRect r = view->visualRect(view->model()->index(row, column));
        return r.translated(view->viewport()->geometry().topLeft());
    }

    // Members are destroyed in reverse order, so form, which owns view and other through Qt
    // parenting, goes before source, table and registry; the view is gone before the source and
    // store it points to.
    RegistryStore registry;
    std::unique_ptr<MemoryTable> table;
    DataSource source;
    QWidget form;
    // Owned by form; the raw pointer stays valid for the ViewForm's lifetime.
    TRecordView *view = nullptr;
    QLineEdit *other = nullptr;
};

// Pixels inside a rectangle (shrunk by two on each side) darker than mid
// grey: ink of text or of a picture.
int darkPixels(const QImage &image, const QRect &rect)
{
    // Returns a count, not a yes/no, so a test can compare ink between two drawings, as with bold
    // and plain captions.
    int n = 0;
    // QRect's right and bottom are inclusive, hence the <= below; QRect(0, 0, 10, 10) gives an
    // inner area of x and y 2 to 7, at most 36 pixels.
    const QRect inner = rect.adjusted(2, 2, -2, -2);
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        for (int x = inner.left(); x <= inner.right(); ++x) {
            // qGray below 100 counts as ink, so a light background or selection colour adds
            // nothing.
            if (qGray(image.pixel(x, y)) < 100)
                ++n;
        }
    }
    return n;
}

// Answers the message boxes that come up while it lives.
class MessageBoxAnswer
{
public:
    // Every 10 ms the timer looks for the active modal widget; a key click that opens a box runs
    // the box's event loop, and this timer still fires inside it.
    explicit MessageBoxAnswer(QMessageBox::StandardButton answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Ticks with no box open do nothing, so the object can be made before the key that
            // opens the box and stay alive after the box is gone.
            if (!box)
                return;
            // Keeps the box's text for the test to check, then clicks the chosen button, which
            // closes the box and lets the key click return.
            text = box->text();
            box->button(answer)->click();
        });
        m_timer.start(10);
    }

    // The text of the last box answered; empty if none came up.
    QString text;

private:
    // Being a member, the timer stops when the object is destroyed, which is why tests keep each
    // answerer in its own block.
    QTimer m_timer;
};

// Builds a layout from its three parts, used both as stored state and as an expected value.
RecordViewLayout layoutOf(int captionWidth, int lines, QList<RecordViewLayoutEntry> entries)
{
    RecordViewLayout layout;
    layout.captionWidth = captionWidth;
    layout.linesPerRow = lines;
    layout.entries = std::move(entries);
    return layout;
}

} // namespace

using Entries = QList<RecordViewLayoutEntry>;
// Lets RecordViewLayout be a QTest data column, as applyLayout_data needs.
Q_DECLARE_METATYPE(dorvane::RecordViewLayout)

class TestRecordView : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the private slots in declaration order, initTestCase first, and runs each test
    // once per row added by its _data slot.
    void initTestCase();
    void captions_data();
    void captions();
    void acceptedCharacters_data();
    void acceptedCharacters();
    void layoutBytes();
    void damagedLayout_data();
    void damagedLayout();
    void damagedRegistryKeyIsDeleted();
    void applyLayout_data();
    void applyLayout();
    void inactiveView();
    void requiredCaptionColourAndBold();
    void ownerDrawing();
    void picturesAndNotes();
    void stateImageRow_data();
    void stateImageRow();
    void userHeightKeptOnRebuild();
    void propertyChecks();
    void spinButton();
    void storedLayoutRestores();
    void storedLayoutWithDroppedField();
    void layoutSavedAfterChanges();
    void rowsMovedByDragging();
    void tabWalksTheFields();
    void recordKeys_data();
    void recordKeys();
    void enterWritesAndCtrlEndPosts();
    void escapeRestoresThenCancels();
    void refusedValueStaysSelected_data();
    void refusedValueStaysSelected();
    void refusedCharactersAreDropped();
    void editorArrowsAndPaste_data();
    void editorArrowsAndPaste();
    void captionAndRowSizeKeys();
    void altLetterGoesToItsField();
    void insertAndDeleteKeys();
    void leavingTheView();
    void ellipsisButton();
    void noteEditedAsText();
    void lookupListOnAValue();
    void screenshots();

private:
    // Each test names its own ".conf" file in the temporary directory; the directory lives as long
    // as the test object, so the files go when the run ends.
    QString registryFile(const QString &name) const { return m_dir.filePath(name + ".conf"); }
    QTemporaryDir m_dir;
};

void TestRecordView::initTestCase()
{
    // If the temporary directory cannot be created, no registry file can be written, so the whole
    // run stops here.
    QVERIFY(m_dir.isValid());
}

// Captions -------------------------------------------------------------------

void TestRecordView::captions_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<bool>("shortcuts");
    QTest::addColumn<QStringList>("captions");

    // Each caption gets the first letter from A to Z that no earlier caption has taken, compared
    // without case, marked with an ampersand: Name takes N, so Number passes N and takes u.
    QTest::newRow("Name and Number get N and U")
        << QStringList{"Name", "Number"} << true << QStringList{"&Name", "N&umber"};
    // With shortcuts off the labels are kept as they are, their own ampersand included.
    QTest::newRow("without shortcuts the labels as they are")
        << QStringList{"Na&me", "Number"} << false << QStringList{"Na&me", "Number"};
    // The label's single ampersand is dropped and the doubled one kept as a literal; P is then
    // marked, and "&Price" loses its own mark, finds P taken and takes r.
    QTest::newRow("a label's own marks go, a double one stays")
        << QStringList{"Pro&fit && loss", "&Price"} << true
        << QStringList{"&Profit && loss", "P&rice"};
    QTest::newRow("letters only, in capitals")
        << QStringList{"1st", "nn", "N2"} << true << QStringList{"1&st", "&nn", "N2"};
    QTest::newRow("no letter left")
        << QStringList{"ab", "ab", "ba"} << true << QStringList{"&ab", "a&b", "ba"};
    QTest::newRow("letters outside A to Z are passed over")
        << QStringList{"Über", "über"} << true << QStringList{"Ü&ber", "üb&er"};
}

void TestRecordView::captions()
{
    QFETCH(QStringList, labels);
    QFETCH(bool, shortcuts);
    QFETCH(QStringList, captions);
    MemoryTable table;
    FieldDefs defs;
    // One 10-character string field per label, F0, F1 and so on, so row i's caption comes from
    // labels[i].
    for (int i = 0; i < labels.size(); ++i)
        defs.append({QStringLiteral("F%1").arg(i), FieldType::String, 10});
    table.setFieldDefs(defs);
    table.createTable();
    table.open();
    for (int i = 0; i < labels.size(); ++i)
        table.field(i)->setDisplayLabel(labels[i]);
    RecordViewRows rows;
    // The second argument's first member is the shortcuts switch from the data row; rows are built
    // in data set order so caption i matches label i.
    rows.build(recordViewFields(table, {}), {shortcuts, 1, 3, 14}, RecordViewRows::Order::DataSet);
    QStringList built;
    for (const RecordViewRow &row : rows.rows())
        built << row.def.caption;
    QCOMPARE(built, captions);
    // Alt+letter finds the first caption that has the letter marked.
    for (int i = 0; i < captions.size(); ++i) {
        // Rows whose caption has no marked letter, such as "N2" and "ba", return a null letter and
        // are skipped.
        const QChar letter = shortcutLetter(captions[i]);
        if (!letter.isNull())
            QCOMPARE(rows.rowOfShortcut(letter.toLower()), i);
    }
    // F0 is a string of 10, so the field type suffix turns "&Name" into "&Name: String (10)".
    QCOMPARE(captionWithFieldType(built.first(), *table.field(0)), built.first() + ": String (10)");
}

void TestRecordView::acceptedCharacters_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("accepted");
    QTest::addColumn<QString>("refused");
    // Integer types take digits and signs; float also takes '.', 'e' and 'E'; currency takes '.'
    // and 'E' but BCD refuses 'e' and 'E'. No type here takes ',' and string and date refuse none
    // of the listed characters.
    QTest::newRow("integer") << int(FieldType::Integer) << "0189+-"
                             << ".,eEa ";
    QTest::newRow("small integer") << int(FieldType::SmallInt) << "7-"
                                   << "e.";
    QTest::newRow("float") << int(FieldType::Float) << "09+-.eE"
                           << ",xa ";
    QTest::newRow("currency") << int(FieldType::Currency) << "5.E"
                              << "$,";
    QTest::newRow("BCD") << int(FieldType::BCD) << "5.-"
                         << "eE,";
    QTest::newRow("string") << int(FieldType::String) << "aZ .,eé$"
                            << "";
    QTest::newRow("date") << int(FieldType::Date) << "1/a "
                          << "";
}

void TestRecordView::acceptedCharacters()
{
    QFETCH(int, type);
    QFETCH(QString, accepted);
    QFETCH(QString, refused);
    MemoryTable table;
    table.setFieldDefs({{QStringLiteral("F"), FieldType(type), type == 1 ? 10 : 0, false,
                         type == int(FieldType::BCD) ? 10 : 0}});
    table.createTable();
    table.open();
    // Each character is checked alone, and QVERIFY2 prints the one that failed.
    for (QChar c : accepted)
        QVERIFY2(fieldAcceptsChar(*table.field(0), c), qPrintable(QString(c)));
    for (QChar c : refused)
        QVERIFY2(!fieldAcceptsChar(*table.field(0), c), qPrintable(QString(c)));
}

// The layout record ----------------------------------------------------------

void TestRecordView::layoutBytes()
{
    // Encoded as caption width, lines per row, the index of the last entry (entry count minus
    // one), then each entry's length-prefixed name and height; two entries give a last index of 1.
    const RecordViewLayout layout =
        layoutOf(90, 2, {{QStringLiteral("CITY"), 30}, {QStringLiteral("ID"), 21}});
    const QByteArray bytes =
        int32(90) + int32(2) + int32(1) + shortStr("CITY") + int32(30) + shortStr("ID") + int32(21);
    QCOMPARE(layout.encode(), bytes);
    // Decoding the exact bytes must give back the same layout, so encode and decode stay inverses.
    QCOMPARE(RecordViewLayout::decode(bytes), layout);
    // No rows: the last index is -1.
    QCOMPARE(layoutOf(64, 1, {}).encode(), int32(64) + int32(1) + int32(-1));
    // An empty entry list survives the round trip too.
    QCOMPARE(RecordViewLayout::decode(int32(64) + int32(1) + int32(-1)), layoutOf(64, 1, {}));
}

void TestRecordView::damagedLayout_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A valid record of one entry; the row below cuts its last byte, leaving a height of three
    // bytes.
    const QByteArray good = int32(90) + int32(2) + int32(0) + shortStr("ID") + int32(21);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut in the last height") << good.left(good.size() - 1);
    // A last index of 100000 claims far more entries than the bytes that follow can hold.
    QTest::newRow("more entries than bytes")
        << int32(90) + int32(1) + int32(100000) + shortStr("A");
    // -1 stands for no entries; anything lower is refused.
    QTest::newRow("last index below -1") << int32(90) + int32(1) + int32(-2);
    // The length byte says 40 but only two name bytes follow.
    QTest::newRow("name longer than the rest") << int32(90) + int32(1) + int32(0) + char(40) + "AB";
    // These last three are complete in bytes but hold values out of range: zero lines per row, a
    // negative caption width, a row height of zero.
    QTest::newRow("no lines per row") << int32(90) + int32(0) + int32(-1);
    QTest::newRow("negative caption width") << int32(-5) + int32(1) + int32(-1);
    QTest::newRow("a row of no height")
        << int32(90) + int32(1) + int32(0) + shortStr("ID") + int32(0);
}

void TestRecordView::damagedLayout()
{
    QFETCH(QByteArray, bytes);
    // Every damaged input must throw StreamError rather than return a partial layout.
    QVERIFY_THROWS_EXCEPTION(StreamError, RecordViewLayout::decode(bytes));
}

void TestRecordView::damagedRegistryKeyIsDeleted()
{
    RegistryStore registry(registryFile(QStringLiteral("damaged")));
    const QString key = QStringLiteral("Software\\Harnwick\\dims\\test\\view");
    // Nothing is stored yet, so load gives an empty optional without error.
    QVERIFY(!loadRecordViewLayout(registry, key));
    const RecordViewLayout layout = layoutOf(80, 1, {{QStringLiteral("ID"), 20}});
    // Saving writes the encoded bytes as "State" and their count as "Size", which the next line
    // checks.
    saveRecordViewLayout(registry, key, layout);
    QCOMPARE(registry.readInteger(key, QStringLiteral("Size")), int(layout.encode().size()));
    QCOMPARE(loadRecordViewLayout(registry, key), std::optional(layout));
    // A size that does not match its state.
    registry.writeInteger(key, QStringLiteral("Size"), 3);
    QVERIFY(!loadRecordViewLayout(registry, key));
    QVERIFY(!registry.keyExists(key));
    // A state that cannot be read.
    registry.writeInteger(key, QStringLiteral("Size"), 5);
    registry.writeBinary(key, QStringLiteral("State"), QByteArray("\x01\x02\x03\x04\x05", 5));
    QVERIFY(!loadRecordViewLayout(registry, key));
    QVERIFY(!registry.keyExists(key));
}

void TestRecordView::applyLayout_data()
{
    QTest::addColumn<RecordViewLayout>("stored");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QList<int>>("heights");
    // Rows before: A B C D, each 20 high.
    QTest::newRow("all four, another order")
        << layoutOf(64, 1, {{"D", 31}, {"b", 32}, {"A", 33}, {"C", 34}})
        << QStringList{"D", "B", "A", "C"} << QList<int>{31, 32, 33, 34};
    // GONE names no field; it is skipped without taking a place, and its height of 99 goes
    // nowhere.
    QTest::newRow("a dropped field shifts nothing")
        << layoutOf(64, 1, {{"C", 31}, {"GONE", 99}, {"A", 32}, {"D", 33}, {"B", 34}})
        << QStringList{"C", "A", "D", "B"} << QList<int>{31, 32, 33, 34};
    // Unknown names at either end, X, Y and Z, are ignored the same way.
    QTest::newRow("more entries than rows")
        << layoutOf(64, 1,
                    {{"X", 9}, {"D", 31}, {"C", 32}, {"B", 33}, {"A", 34}, {"Y", 9}, {"Z", 9}})
        << QStringList{"D", "C", "B", "A"} << QList<int>{31, 32, 33, 34};
    // The second B entry and its height of 40 are ignored; fields not named, A and C, follow in
    // data set order at the default height of 20.
    QTest::newRow("a name stored twice keeps its first place")
        << layoutOf(64, 1, {{"B", 31}, {"B", 40}, {"D", 32}}) << QStringList{"B", "D", "A", "C"}
        << QList<int>{31, 32, 20, 20};
    QTest::newRow("only some rows stored")
        << layoutOf(64, 1, {{"C", 35}}) << QStringList{"C", "A", "B", "D"}
        << QList<int>{35, 20, 20, 20};
}

void TestRecordView::applyLayout()
{
    QFETCH(RecordViewLayout, stored);
    MemoryTable table;
    table.setFieldDefs({{"A", FieldType::String, 5},
                        {"B", FieldType::String, 5},
                        {"C", FieldType::String, 5},
                        {"D", FieldType::String, 5}});
    table.createTable();
    table.open();
    RecordViewRows rows;
    // With these build options the default row height is 20, which the expected heights in the
    // data rows assume.
    rows.build(recordViewFields(table, {}), {false, 1, 3, 16}, RecordViewRows::Order::DataSet);
    QCOMPARE(rows.defaultHeight(), 20);
    rows.applyLayout(stored);
    QStringList order;
    QList<int> heights;
    for (const RecordViewRow &row : rows.rows()) {
        order << row.fieldName;
        heights << row.height;
    }
    QTEST(order, "order");
    QTEST(heights, "heights");
}

// Drawing ----------------------------------------------------------------------

void TestRecordView::inactiveView()
{
    // Shows the form directly instead of calling f.show(), so no data source is bound.
    ViewForm f(registryFile(QStringLiteral("inactive")));
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    // Two rows, the title row included, and a caption that says there is
    // nothing to show.
    QCOMPARE(f.view->rowCount(), 1);
    QVERIFY(f.view->horizontalHeader()->isVisible());
    QCOMPARE(f.view->cellText(0, 0), QStringLiteral("[]"));
    QVERIFY(!f.view->currentField());
    // Hiding the header changes the row count to two.
    f.view->setShowHeader(false);
    QCOMPARE(f.view->rowCount(), 2);
    // Keys do the string grid's own things.
    QTest::keyClick(f.view, Qt::Key_X);
    // With no data set, a letter opens no editor.
    QVERIFY(!f.editor());
    // Connecting builds one row per field, six in all.
    f.connect();
    QCOMPARE(f.view->rowCount(), int(kRows));
    // Taking the data set away from the source returns the view to the empty state, with no
    // current field.
    f.source.setDataSet(nullptr);
    QCOMPARE(f.view->rowCount(), 2);
    QVERIFY(!f.view->currentField());
}

void TestRecordView::requiredCaptionColourAndBold()
{
    ViewForm f(registryFile(QStringLiteral("required")));
    QVERIFY(f.show());
    // A caption column of 120 leaves a bare area to the right of the short "ID" caption to sample
    // its background.
    f.view->setFixedColWidth(120);
    // Takes a new image each time, since the font style changes between calls.
    const auto idCaptionInk = [&] {
        return darkPixels(f.view->grab().toImage(), f.cellRect(0, kId));
    };
    const QImage image = f.view->grab().toImage();
    const QRect id = f.cellRect(0, kId);
    const QRect name = f.cellRect(0, kName);
    // Right of the short caption text the cell shows its colour.
    QCOMPARE(image.pixelColor(id.right() - 4, id.bottom() - 3), QColor(4, 200, 190));
    QCOMPARE(image.pixelColor(name.right() - 4, name.bottom() - 3),
             f.view->palette().color(QPalette::Button));
    // The bold caption leaves more dark pixels than the plain one after the style is cleared.
    const int bold = idCaptionInk();
    f.view->setReqFontStyle({});
    const int plain = idCaptionInk();
    QVERIFY2(bold > plain, qPrintable(QStringLiteral("%1 vs %2").arg(bold).arg(plain)));
    // Changing the required colour repaints ID's caption; the same point is sampled again.
    f.view->setReqFieldColor(colors::clYellow);
    QCOMPARE(f.view->grab().toImage().pixelColor(id.right() - 4, id.bottom() - 3),
             QColor(Qt::yellow));
}

void TestRecordView::ownerDrawing()
{
    ViewForm f(registryFile(QStringLiteral("owner")));
    QList<std::tuple<int, int, Field *>> asked;
    bool requiredBold = false;
    // The handler is called for each cell with column -1 for the state column, 0 for the caption
    // and 1 for the value; setting processed means the view draws nothing more in that cell.
    f.view->onDrawCell = [&](TRecordView &, QPainter &painter, int column, int row,
                             const QRect &rect, Field *field, TRecordView::DrawState,
                             bool &processed) {
        asked.append({column, row, field});
        // Records whether the view had already set the bold font and required-colour brush before
        // calling the handler for ID's caption.
        if (column == 0 && row == kId)
            requiredBold = painter.font().bold() && painter.brush().color() == QColor(4, 200, 190);
        // The handler paints NAME's value itself, and has CITY's caption
        // drawn on another colour in italics.
        if (column == 1 && row == kName) {
            painter.fillRect(rect, Qt::magenta);
            processed = true;
        }
        // The brush and font left on the painter are used by the view to draw CITY's caption,
        // since processed stays false.
        if (column == 0 && row == kCity) {
            painter.setBrush(QColor(Qt::green));
            QFont italic = painter.font();
            italic.setItalic(true);
            painter.setFont(italic);
        }
    };
    QVERIFY(f.show());
    const QImage image = f.view->grab().toImage();
    // The state column and the memo's caption are reported along with their fields.
    QVERIFY(asked.contains(std::tuple(-1, kCity, f.field(u"CITY"))));
    QVERIFY(asked.contains(std::tuple(0, kNote, f.field(u"NOTE"))));
    QVERIFY(requiredBold);
    const QRect cell = f.cellRect(1, kName);
    // The value cell is wholly magenta with no ink, showing the view drew nothing after the
    // handler.
    QCOMPARE(image.pixelColor(cell.center()), QColor(Qt::magenta));
    QCOMPARE(darkPixels(image, cell), 0);
    // Other values are the view's: CITY's text is there.
    QVERIFY(darkPixels(image, f.cellRect(1, kCity)) > 0);
    const QRect city = f.cellRect(0, kCity);
    // CITY's caption background takes the green brush, and its text is still drawn.
    QCOMPARE(image.pixelColor(city.right() - 4, city.bottom() - 3), QColor(Qt::green));
    QVERIFY(darkPixels(image, city) > 0);
}

void TestRecordView::picturesAndNotes()
{
    // A red picture, a note longer than its cell is wide and a long name,
    // with word wrap off: the note still wraps, the name does not.
    MemoryTable table;
    table.setFieldDefs({{QStringLiteral("PHOTO"), FieldType::Graphic},
                        {QStringLiteral("NOTE"), FieldType::Memo},
                        {QStringLiteral("NAME"), FieldType::String, 200}});
    table.createTable();
    table.open();
    // A 4x4 red image stored as PNG in the graphic field.
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    const QString words = QStringLiteral("words that go on and on beyond one line of the cell");
    table.appendRecord({png, words, words});
    DataSource source(&table);
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *view = new TRecordView(&form);
    layout->addWidget(view);
    // Word wrap off, two lines per row, and a blob height of one row for the picture and note.
    view->setWordWrap(false);
    view->setLinesPerRow(2);
    view->setBlobFieldHeight(1);
    view->setDataSource(&source);
    form.resize(300, 200);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The current cell is the picture's, which covers the selection colour.
    const QImage image = view->grab().toImage();
    // Value cell of a row in view coordinates, as in ViewForm::cellRect.
    const auto cell = [&](int row) {
        return view->visualRect(view->model()->index(row, 1))
            .translated(view->viewport()->geometry().topLeft());
    };
    const QRect photo = cell(0);
    QCOMPARE(image.pixelColor(photo.center()), QColor(Qt::red));
    // Points three pixels in from the corners are red as well, so the picture is drawn over the
    // whole cell.
    QCOMPARE(image.pixelColor(photo.topLeft() + QPoint(3, 3)), QColor(Qt::red));
    QCOMPARE(image.pixelColor(photo.bottomRight() - QPoint(3, 3)), QColor(Qt::red));
    // The band one font line below the top, after a two-pixel margin, is the second line of text.
    const int line = view->fontMetrics().height();
    const auto secondLine = [&](const QRect &r) {
        return QRect(r.left(), r.top() + 2 + line, r.width(), line);
    };
    // The note's cell has ink on its second line, so it wrapped; the name's has none there but ink
    // in the cell, so it stayed on one line.
    QVERIFY(darkPixels(image, secondLine(cell(1))) > 0);
    QCOMPARE(darkPixels(image, secondLine(cell(2))), 0);
    QVERIFY(darkPixels(image, cell(2)) > 0);

    // A picture cannot be edited as text: its editor opens read-only.
    view->setFocus();
    view->selectRow(0);
    // F2 on the picture still opens the single-line editor, but read-only, and the view reports it
    // cannot be modified.
    QTest::keyClick(view, Qt::Key_F2);
    QVERIFY(view->recEditor());
    QVERIFY(view->recEditor()->isReadOnly());
    QVERIFY(!view->canEditModify());
}

void TestRecordView::stateImageRow_data()
{
    QTest::addColumn<bool>("header");
    QTest::addColumn<bool>("spin");
    QTest::addColumn<int>("stateRow");
    // With the title row the state image sits on row 0.
    QTest::newRow("title row, spin button") << true << true << 0;
    QTest::newRow("title row, no spin button") << true << false << 0;
    // Without the title row the spin button takes row 0's state cell, so the image moves to row 1;
    // without either, it stays on row 0.
    QTest::newRow("no title row, spin button") << false << true << 1;
    QTest::newRow("no title row, no spin button") << false << false << 0;
}

void TestRecordView::stateImageRow()
{
    QFETCH(bool, header);
    QFETCH(bool, spin);
    QFETCH(int, stateRow);
    ViewForm f(registryFile(QStringLiteral("state")));
    f.view->setShowHeader(header);
    f.view->setShowSpinBtn(spin);
    QVERIFY(f.show());
    QCOMPARE(f.view->stateRow(), stateRow);
    // The spin button's visibility follows the property.
    QCOMPARE(f.view->spinButton()->isVisible(), spin);
    if (spin) {
        // The spin button covers the top left cell, a pixel larger each way.
        const QRect corner =
            header ? QRect(f.view->frameWidth(), f.view->frameWidth(),
                           f.view->verticalHeader()->width(), f.view->horizontalHeader()->height())
                   : f.cellRect(-1, 0);
        // The corner is the header crossing when the title row is shown, otherwise row 0's state
        // cell; the spin button is one pixel wider and taller than it.
        QCOMPARE(f.view->spinButton()->geometry(), corner.adjusted(0, 0, 1, 1));
    }
    const QImage image = f.view->grab().toImage();
    // Rows under the spin button are skipped; among the rest, only the state row has ink.
    for (int row = spin && !header ? 1 : 0; row < kRows; ++row) {
        const int ink = darkPixels(image, f.cellRect(-1, row));
        QVERIFY2(row == stateRow ? ink > 0 : ink == 0, qPrintable(QString::number(row)));
    }
    // The state row follows the top visible row while scrolling.
    f.form.resize(420, 120);
    // Shrinking the form makes rows scroll; qWait(0) lets the resize be processed before
    // scrolling.
    QTest::qWait(0);
    // The scroll bar counts in rows, so a value of 2 puts row 2 at the top and the state row moves
    // down by 2.
    f.view->verticalScrollBar()->setValue(2);
    QCOMPARE(f.view->rowAt(0), 2);
    QCOMPARE(f.view->stateRow(), stateRow + 2);
}

// Rows and heights ---------------------------------------------------------------

void TestRecordView::userHeightKeptOnRebuild()
{
    ViewForm f(registryFile(QStringLiteral("heights")));
    QVERIFY(f.show());
    // A standard row is one font line plus 4 pixels; the memo's row is the blob height, 3 by
    // default, times that.
    const int line = f.view->fontMetrics().height();
    int standard = line + 4;
    QCOMPARE(f.view->defaultRowHeight(), standard);
    QCOMPARE(f.view->rowHeight(kNote), standard * 3);
    QCOMPARE(f.view->rowHeight(kCity), standard);
    // The user drags NAME's row taller.
    f.view->verticalHeader()->resizeSection(kName, 40);
    // Resizing a header section writes the height back into the view's row list.
    QCOMPARE(f.view->rows().at(kName).height, 40);

    // Changing the blob height recomputes memo rows but keeps the height the user set on NAME.
    f.view->setBlobFieldHeight(5);
    QCOMPARE(f.view->rowHeight(kNote), standard * 5);
    QCOMPARE(f.view->rowHeight(kName), 40);
    // Two lines per row give 2 lines plus 4 for standard rows, and five of those for the memo row.
    f.view->setLinesPerRow(2);
    standard = 2 * line + 4;
    QCOMPARE(f.view->rowHeight(kNote), standard * 5);
    QCOMPARE(f.view->rowHeight(kCity), standard);
    QCOMPARE(f.view->rowHeight(kName), 40);
    // A rebuild after the fields changed keeps it too.
    f.field(u"CITY")->setVisible(false);
    // Hiding CITY rebuilds the rows without it; NAME still keeps 40.
    QCOMPARE(f.view->rowCount(), kRows - 1);
    QCOMPARE(f.view->rowHeight(kName), 40);
    QCOMPARE(f.view->rowHeight(kNote), standard * 5);
}

void TestRecordView::propertyChecks()
{
    // A view with no form or data source, to read defaults.
    TRecordView view;
    QCOMPARE(view.fixedColWidth(), 64);
    QVERIFY(view.wordWrap());
    QVERIFY(view.showHeader() && view.showSpinBtn() && !view.showShortcuts());
    QCOMPARE(view.reqFieldColor(), TColor(0xBEC804));
    QCOMPARE(view.reqFontStyle(), TRecordView::FontStyles(TRecordView::FontStyle::Bold));
    QCOMPARE(view.col2Caption(), QStringLiteral("Field name"));
    QCOMPARE(view.col3Caption(), QStringLiteral("Value"));
    QCOMPARE(view.blobFieldHeight(), 3);
    QCOMPARE(view.linesPerRow(), 1);
    // Out-of-range values throw Error with the message below and leave the value unchanged, as
    // checked after both throws.
    try {
        view.setLinesPerRow(0);
        QFAIL("no error");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("Value must be greater than 0"));
    }
    try {
        view.setBlobFieldHeight(-1);
        QFAIL("no error");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("BlobFieldHeight must be greater than 0"));
    }
    QCOMPARE(view.linesPerRow(), 1);
    QCOMPARE(view.blobFieldHeight(), 3);
    // The third column's colour is the palette's Base colour.
    view.setCol3Color(colors::clYellow);
    QCOMPARE(view.palette().color(QPalette::Base), QColor(Qt::yellow));
    view.setReadOnly(true);
    // Read-only turns off every edit trigger.
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestRecordView::spinButton()
{
    ViewForm f(registryFile(QStringLiteral("spin")));
    // Saving is on, so each click is written to the registry and can be read back.
    f.view->setSaveLayoutToRegistry(true);
    int clicks = 0;
    f.view->onSpinBtnClick = [&](TRecordView &) { ++clicks; };
    QVERIFY(f.show());
    TGridSpinButton *spin = f.view->spinButton();
    // Points two pixels from the top and bottom edges fall on the up and down halves of the
    // button.
    const QPoint up(spin->width() / 2, 2);
    const QPoint down(spin->width() / 2, spin->height() - 2);
    // Up adds one line per row, rows regrow to two lines plus 4, the handler runs once and the new
    // value is saved.
    QTest::mouseClick(spin, Qt::LeftButton, {}, up);
    QCOMPARE(f.view->linesPerRow(), 2);
    QCOMPARE(clicks, 1);
    QCOMPARE(f.view->rowHeight(kCity), 2 * f.view->fontMetrics().height() + 4);
    QCOMPARE(
        RecordViewLayout::decode(f.registry.readBinary(f.view->layoutKey(), "State")).linesPerRow,
        2);
    // Two downs from 2 stop at 1; the handler still runs on the second, making 3 calls.
    QTest::mouseClick(spin, Qt::LeftButton, {}, down);
    QTest::mouseClick(spin, Qt::LeftButton, {}, down);
    QCOMPARE(f.view->linesPerRow(), 1);
    QCOMPARE(clicks, 3);
    // At 50 lines, up leaves 50, but the handler is still called.
    f.view->setLinesPerRow(50);
    QTest::mouseClick(spin, Qt::LeftButton, {}, up);
    QCOMPARE(f.view->linesPerRow(), 50);
    QCOMPARE(clicks, 4);
}

// Layout in the registry ------------------------------------------------------------

void TestRecordView::storedLayoutRestores()
{
    ViewForm f(registryFile(QStringLiteral("restore")));
    // The key ends with the view's name and class and contains the form's name and class.
    const QString key = f.view->layoutKey();
    QVERIFY(key.endsWith(QStringLiteral("RecView:TRecordView")));
    QVERIFY(key.contains(QStringLiteral("TestForm:QWidget")));
    // "amount" in lower case still matches AMOUNT.
    saveRecordViewLayout(f.registry, key,
                         layoutOf(111, 2,
                                  {{QStringLiteral("CITY"), 31},
                                   {QStringLiteral("amount"), 45},
                                   {QStringLiteral("ID"), 27},
                                   {QStringLiteral("NAME"), 52}}));
    // Saving is switched on before a source is bound; the stored layout is applied when show()
    // connects and rows are built.
    f.view->setSaveLayoutToRegistry(true);
    QVERIFY(f.show());
    QCOMPARE(f.view->fixedColWidth(), 111);
    QCOMPARE(f.view->linesPerRow(), 2);
    // Stored fields come first in stored order, then NUMBER and NOTE in data set order.
    QCOMPARE(f.order(), (QStringList{"CITY", "AMOUNT", "ID", "NAME", "NUMBER", "NOTE"}));
    QCOMPARE(f.view->rowHeight(0), 31);
    QCOMPARE(f.view->rowHeight(1), 45);
    QCOMPARE(f.view->rowHeight(2), 27);
    QCOMPARE(f.view->rowHeight(3), 52);
    // NOTE was not stored and keeps the memo height of three standard rows.
    QCOMPARE(f.view->rowHeight(5), f.view->defaultRowHeight() * 3);
    // The first row is CITY's, and its field is current.
    QCOMPARE(f.view->cellText(0, 0), QStringLiteral("CITY"));
    QCOMPARE(f.view->currentField(), f.field(u"CITY"));
    // Switching saving off and on restores it again, not otherwise.
    f.view->verticalHeader()->moveSection(0, 5);
    // With saving off the next move is not stored, so ID comes first on screen.
    f.view->setSaveLayoutToRegistry(false);
    f.view->verticalHeader()->moveSection(0, 5);
    QCOMPARE(f.order().first(), QStringLiteral("ID"));
    // Switching saving back on reloads the stored layout, bringing AMOUNT back to the top.
    f.view->setSaveLayoutToRegistry(true);
    QCOMPARE(f.order().first(), QStringLiteral("AMOUNT"));
}

void TestRecordView::storedLayoutWithDroppedField()
{
    // Stored when the table still had NUMBER, between NAME and AMOUNT.
    RegistryStore registry(registryFile(QStringLiteral("dropped")));
    // Only names and a store are set, which is enough to get the layout key before any source
    // exists.
    QWidget form;
    form.setObjectName(QStringLiteral("TestForm"));
    auto *view = new TRecordView(&form);
    view->setObjectName(QStringLiteral("RecView"));
    view->setRegistryStore(&registry);
    saveRecordViewLayout(registry, view->layoutKey(),
                         layoutOf(90, 1,
                                  {{QStringLiteral("NAME"), 30},
                                   {QStringLiteral("NUMBER"), 66},
                                   {QStringLiteral("AMOUNT"), 31},
                                   {QStringLiteral("ID"), 32},
                                   {QStringLiteral("CITY"), 33},
                                   {QStringLiteral("NOTE"), 80}}));
    view->setSaveLayoutToRegistry(true);
    // This table has no NUMBER.
    auto table = peopleTable(2, false);
    DataSource source(table.get());
    view->setDataSource(&source);
    QStringList order;
    QList<int> heights;
    for (int i = 0; i < view->rows().count(); ++i) {
        order << view->rows().at(i).fieldName;
        heights << view->rowHeight(i);
    }
    // NUMBER's entry and its height of 66 are dropped; the rest keep their order and heights.
    QCOMPARE(order, (QStringList{"NAME", "AMOUNT", "ID", "CITY", "NOTE"}));
    QCOMPARE(heights, (QList<int>{30, 31, 32, 33, 80}));
    // Asking for a row past the five that exist throws Error.
    QVERIFY_THROWS_EXCEPTION(Error, view->rows().at(5));
}

void TestRecordView::layoutSavedAfterChanges()
{
    const QString file = registryFile(QStringLiteral("saved"));
    QString key;
    {
        // The block ends this view's life before the second view is made over the same file.
        ViewForm f(file);
        f.view->setSaveLayoutToRegistry(true);
        QVERIFY(f.show());
        key = f.view->layoutKey();
        // Nothing is written until something changes.
        QVERIFY(!f.registry.keyExists(key));
        // Nothing was written by showing; these changes are: caption width 97, CITY 44 pixels
        // high.
        f.view->horizontalHeader()->resizeSection(0, 97);
        f.view->verticalHeader()->resizeSection(kCity, 44);
        f.view->selectRow(kCity);
        // Ctrl+Shift+Down adds one pixel to the current row, taking CITY from 44 to 45.
        QTest::keyClick(f.view, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        const RecordViewLayout saved =
            RecordViewLayout::decode(f.registry.readBinary(key, QStringLiteral("State")));
        QCOMPARE(saved, f.view->currentLayout());
        QCOMPARE(saved.captionWidth, 97);
        QCOMPARE(saved.entries.size(), int(kRows));
        QCOMPARE(saved.entries[kCity], (RecordViewLayoutEntry{QStringLiteral("CITY"), 45}));
        // The stored size matches the stored bytes, which loadRecordViewLayout requires.
        QCOMPARE(f.registry.readInteger(key, QStringLiteral("Size")),
                 int(f.registry.readBinary(key, QStringLiteral("State")).size()));
        // While the layout is being changed nothing is saved.
        f.view->beginLayoutUpdate();
        // Changes between begin and end are not saved, not even when the update ends.
        f.view->setFixedColWidth(150);
        f.view->endLayoutUpdate();
        QCOMPARE(RecordViewLayout::decode(f.registry.readBinary(key, "State")).captionWidth, 97);
        // The next change outside the update is saved.
        f.view->setFixedColWidth(120);
        QCOMPARE(RecordViewLayout::decode(f.registry.readBinary(key, "State")).captionWidth, 120);
    }
    // Another view under the same form and name finds it.
    ViewForm again(file);
    again.view->setSaveLayoutToRegistry(true);
    QVERIFY(again.show());
    QCOMPARE(again.view->fixedColWidth(), 120);
    QCOMPARE(again.view->rowHeight(kCity), 45);
}

void TestRecordView::rowsMovedByDragging()
{
    ViewForm f(registryFile(QStringLiteral("drag")));
    f.view->setSaveLayoutToRegistry(true);
    QVERIFY(f.show());
    f.view->selectRow(kName);
    // NAME is made 37 high to show the height moves with the row.
    f.view->verticalHeader()->resizeSection(kName, 37);
    QHeaderView *header = f.view->verticalHeader();
    const auto middle = [&](int row) {
        return QPoint(header->width() / 2,
                      header->sectionViewportPosition(row) + header->sectionSize(row) / 2);
    };
    // The press is in the middle of NAME's section.
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, middle(kName));
    // Dropped on the lower half of AMOUNT's section: it goes below AMOUNT.
    const QPoint drop = middle(kAmount) + QPoint(0, 3);
    // Two moves, so the header sees a drag rather than a click.
    QTest::mouseMove(header->viewport(), drop - QPoint(0, 4));
    QTest::mouseMove(header->viewport(), drop);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, drop);
    // NAME now comes after AMOUNT.
    QCOMPARE(f.order(), (QStringList{"ID", "NUMBER", "AMOUNT", "NAME", "NOTE", "CITY"}));
    // The header keeps no order of its own; the moved row kept its height
    // and stays current.
    for (int i = 0; i < header->count(); ++i)
        QCOMPARE(header->logicalIndex(i), i);
    // Logical and visual header indices are equal, because the view reorders its own rows; the
    // moved row keeps 37, stays current and is saved under its new index.
    QCOMPARE(f.view->rowHeight(3), 37);
    QCOMPARE(f.view->cellText(3, 0), QStringLiteral("Name"));
    QCOMPARE(f.view->currentRow(), 3);
    QCOMPARE(f.view->currentField(), f.field(u"NAME"));
    const RecordViewLayout saved =
        RecordViewLayout::decode(f.registry.readBinary(f.view->layoutKey(), "State"));
    QCOMPARE(saved.entries[3], (RecordViewLayoutEntry{QStringLiteral("NAME"), 37}));
}

// Keys ----------------------------------------------------------------------------

void TestRecordView::tabWalksTheFields()
{
    ViewForm f(registryFile(QStringLiteral("tab")));
    QVERIFY(f.show());
    // Showing makes row 0 current.
    QCOMPARE(f.view->currentRow(), 0);
    for (int row = 1; row < kRows; ++row) {
        // Each Tab moves to the next row's value.
        QTest::keyClick(f.view, Qt::Key_Tab);
        QCOMPARE(f.view->currentRow(), row);
    }
    // Not past the last field, and the focus stays.
    QTest::keyClick(f.view, Qt::Key_Tab);
    // Tab on the last row stays there and keeps the focus rather than passing it on.
    QCOMPARE(f.view->currentRow(), kRows - 1);
    QVERIFY(f.view->hasFocus());
    QTest::keyClick(f.view, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(f.view->currentRow(), kRows - 2);
    // Home and End go to the first and last rows; Shift+Tab on row 0 stays.
    QTest::keyClick(f.view, Qt::Key_Home);
    QCOMPARE(f.view->currentRow(), 0);
    QTest::keyClick(f.view, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(f.view->currentRow(), 0);
    QTest::keyClick(f.view, Qt::Key_End);
    QCOMPARE(f.view->currentRow(), kRows - 1);
    QCOMPARE(f.view->currentField(), f.field(u"CITY"));
    // Left and right stay on the value.
    QTest::keyClick(f.view, Qt::Key_Left);
    // Left keeps the value column current.
    QCOMPARE(f.view->currentIndex().column(), 1);

    // Tab out of an editor writes what was typed and closes it.
    f.typeInto(kName, QStringLiteral("Zed"));
    // Typing puts the table into Edit, but the field keeps its old value while the editor is open.
    QCOMPARE(f.table->state(), DataSetState::Edit);
    QCOMPARE(f.field(u"NAME")->asString(), QStringLiteral("Name 1"));
    // Tab writes the editor's text into the field, closes the editor and moves on to NUMBER, which
    // shows 10 for record 1.
    QTest::keyClick(f.editor(), Qt::Key_Tab);
    QVERIFY(!f.editor());
    QCOMPARE(f.view->currentRow(), kNumber);
    QCOMPARE(f.field(u"NAME")->asString(), QStringLiteral("Zed"));
    QCOMPARE(f.view->entryText(), QStringLiteral("10"));
    // A click on a caption selects its row's value.
    const QRect caption = f.view->visualRect(f.view->model()->index(kCity, 0));
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, caption.center());
    QCOMPARE(f.view->currentIndex(), f.view->model()->index(kCity, 1));
}

void TestRecordView::recordKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("inEditor");
    QTest::addColumn<int>("expected");
    // From record 3 of 5.
    for (const bool inEditor : {false, true}) {
        const QByteArray where = inEditor ? " in the editor" : "";
        // From record 3 of 5, Ctrl+Right goes to the next record, Left to the prior, Up to the
        // first and Down to the last.
        QTest::newRow("Ctrl+Right" + where) << int(Qt::Key_Right) << inEditor << 4;
        QTest::newRow("Ctrl+Left" + where) << int(Qt::Key_Left) << inEditor << 2;
        QTest::newRow("Ctrl+Up" + where) << int(Qt::Key_Up) << inEditor << 1;
        QTest::newRow("Ctrl+Down" + where) << int(Qt::Key_Down) << inEditor << 5;
    }
}

void TestRecordView::recordKeys()
{
    QFETCH(int, key);
    QFETCH(bool, inEditor);
    QFETCH(int, expected);
    ViewForm f(registryFile(QStringLiteral("records")));
    QVERIFY(f.show());
    f.table->setRecordNumber(3);
    f.view->selectRow(kCity);
    QWidget *target = f.view;
    if (inEditor) {
        // Typing "Oslo" puts the record into Edit before the key is sent from the editor.
        f.typeInto(kCity, QStringLiteral("Oslo"));
        target = f.editor();
    }
    // Ctrl with an arrow changes the record; from the editor the typed value is posted first, so
    // the table is in Browse either way.
    QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(f.table->recordNumber(), expected);
    QCOMPARE(f.table->state(), DataSetState::Browse);
    // The view shows the record it went to; what was typed was posted.
    QCOMPARE(f.view->entryText(), QStringLiteral("City %1").arg(expected));
    // Back on record 3 to see what was stored: "Oslo" only when it was typed.
    f.table->setRecordNumber(3);
    QCOMPARE(f.field(u"CITY")->asString(), inEditor ? QStringLiteral("Oslo") : "City 3");
}

void TestRecordView::enterWritesAndCtrlEndPosts()
{
    ViewForm f(registryFile(QStringLiteral("enter")));
    QVERIFY(f.show());
    // Enter opens the editor, and in it writes the value and closes it.
    f.view->selectRow(kAmount);
    // Enter opens the editor with the whole value selected, so typing replaces it.
    QTest::keyClick(f.view, Qt::Key_Return);
    QVERIFY(f.editor());
    QCOMPARE(f.editor()->text(), QStringLiteral("1.5"));
    QVERIFY(f.editor()->hasSelectedText());
    // "2.25" replaces "1.5", and the value counts as modified.
    QTest::keyClicks(f.editor(), QStringLiteral("2.25"));
    QCOMPARE(f.table->state(), DataSetState::Edit);
    QVERIFY(f.view->isValueModified());
    // Enter in the editor writes the value and closes it, but the record stays in Edit and the row
    // stays current.
    QTest::keyClick(f.editor(), Qt::Key_Return);
    QVERIFY(!f.editor());
    QCOMPARE(f.field(u"AMOUNT")->asFloat(), 2.25);
    QCOMPARE(f.table->state(), DataSetState::Edit);
    QVERIFY(!f.view->isValueModified());
    QCOMPARE(f.view->currentRow(), kAmount);
    // Ctrl+End posts.
    QTest::keyClick(f.view, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End from the view posts; refresh re-reads the posted value.
    QCOMPARE(f.table->state(), DataSetState::Browse);
    f.table->refresh();
    QCOMPARE(f.field(u"AMOUNT")->asFloat(), 2.25);
    // Ctrl+End in the editor posts the value typed there.
    f.typeInto(kCity, QStringLiteral("Brno"));
    // Ctrl+End from the editor writes and posts what was typed.
    QTest::keyClick(f.editor(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(f.table->state(), DataSetState::Browse);
    QCOMPARE(f.field(u"CITY")->asString(), QStringLiteral("Brno"));
}

void TestRecordView::escapeRestoresThenCancels()
{
    ViewForm f(registryFile(QStringLiteral("escape")));
    QVERIFY(f.show());
    f.typeInto(kName, QStringLiteral("Typed"));
    // The first Escape closes the editor and restores the shown text while the field and the Edit
    // state stay; the second, from the view, cancels the record.
    QCOMPARE(f.view->editText(), QStringLiteral("Typed"));
    QCOMPARE(f.table->state(), DataSetState::Edit);
    QTest::keyClick(f.editor(), Qt::Key_Escape);
    QVERIFY(!f.editor());
    QCOMPARE(f.view->editText(), QStringLiteral("Name 1"));
    QCOMPARE(f.field(u"NAME")->asString(), QStringLiteral("Name 1"));
    QCOMPARE(f.table->state(), DataSetState::Edit);
    QTest::keyClick(f.view, Qt::Key_Escape);
    QCOMPARE(f.table->state(), DataSetState::Browse);

    // A value written with Enter is the new value Escape goes back to; the
    // second Escape takes the whole record back.
    f.typeInto(kName, QStringLiteral("First"));
    // Enter writes "First"; F2 reopens, and "Second" is typed over it.
    QTest::keyClick(f.editor(), Qt::Key_Return);
    QTest::keyClick(f.view, Qt::Key_F2);
    f.editor()->selectAll();
    QTest::keyClicks(f.editor(), QStringLiteral("Second"));
    // Escape in the editor goes back to "First", the value last written; Escape in the view
    // cancels the record back to "Name 1".
    QTest::keyClick(f.editor(), Qt::Key_Escape);
    QCOMPARE(f.field(u"NAME")->asString(), QStringLiteral("First"));
    QTest::keyClick(f.view, Qt::Key_Escape);
    QCOMPARE(f.field(u"NAME")->asString(), QStringLiteral("Name 1"));
    QCOMPARE(f.view->entryText(), QStringLiteral("Name 1"));
}

void TestRecordView::refusedValueStaysSelected_data()
{
    QTest::addColumn<int>("key");
    // Each key tries to write the value.
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    QTest::newRow("Ctrl+Right") << int(Qt::Key_Right);
}

void TestRecordView::refusedValueStaysSelected()
{
    QFETCH(int, key);
    ViewForm f(registryFile(QStringLiteral("refused")));
    QVERIFY(f.show());
    // "1.2.3" passes the float character filter but is no number.
    f.typeInto(kAmount, QStringLiteral("1.2.3"));
    // Clears any earlier error, so the next check sees only the one from this key.
    app()->takeError();
    // Only Right is sent with Ctrl, making it the record key.
    QTest::keyClick(f.editor(), Qt::Key(key),
                    key == Qt::Key_Right ? Qt::ControlModifier : Qt::NoModifier);
    // An error is reported and the editor stays open with focus and the text wholly selected; row,
    // record and field value are unchanged.
    QVERIFY(!app()->takeError().isEmpty());
    QVERIFY(f.editor());
    QVERIFY(f.editor()->hasFocus());
    QCOMPARE(f.editor()->text(), QStringLiteral("1.2.3"));
    QCOMPARE(f.editor()->selectedText(), QStringLiteral("1.2.3"));
    QCOMPARE(f.view->editText(), QStringLiteral("1.2.3"));
    QCOMPARE(f.view->currentRow(), kAmount);
    QCOMPARE(f.table->recordNumber(), 1);
    QCOMPARE(f.field(u"AMOUNT")->asFloat(), 1.5);
    // Put right, it goes through.
    QTest::keyClicks(f.editor(), QStringLiteral("7.5"));
    // With the bad text selected, typing "7.5" replaces it; Enter then writes with no error.
    QTest::keyClick(f.editor(), Qt::Key_Return);
    QCOMPARE(app()->takeError(), QString());
    QCOMPARE(f.field(u"AMOUNT")->asFloat(), 7.5);
}

void TestRecordView::refusedCharactersAreDropped()
{
    ViewForm f(registryFile(QStringLiteral("chars")));
    QVERIFY(f.show());
    f.typeInto(kNumber, QStringLiteral("-4x2,"));
    // 'x' and ',' are refused by the integer filter; '-', '4' and '2' remain.
    QCOMPARE(f.editor()->text(), QStringLiteral("-42"));
    // A string of 30 takes no more.
    f.typeInto(kName, QString(40, u'w'));
    // NAME is 30 characters long, so the editor stops at 30.
    QCOMPARE(f.editor()->text().size(), 30);
    // A note is edited as text (pictures are not: picturesAndNotes).
    QTest::keyClick(f.editor(), Qt::Key_Tab);
    // Tab writes NAME; F2 on the memo opens the multi-line editor, writable.
    f.view->selectRow(kNote);
    QTest::keyClick(f.view, Qt::Key_F2);
    QVERIFY(f.view->recMemoEditor());
    QVERIFY(!f.view->recMemoEditor()->isReadOnly());
    QVERIFY(f.view->canEditModify());
    // A read-only view opens no editor on F2.
    f.view->selectRow(kCity);
    f.view->setReadOnly(true);
    QTest::keyClick(f.view, Qt::Key_F2);
    QVERIFY(!f.editor());
    // A read-only view inserts nothing either.
    f.table->cancel();
    // Cancelling leaves Browse, so the check below shows that neither Insert nor Ctrl+Insert
    // started a record.
    QTest::keyClick(f.view, Qt::Key_Insert);
    QTest::keyClick(f.view, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(f.table->state(), DataSetState::Browse);
}

void TestRecordView::editorArrowsAndPaste_data()
{
    QTest::addColumn<bool>("wrap");
    QTest::newRow("word wrap: the arrows stay") << true;
    QTest::newRow("no word wrap: the arrows move") << false;
}

void TestRecordView::editorArrowsAndPaste()
{
    QFETCH(bool, wrap);
    ViewForm f(registryFile(QStringLiteral("arrows")));
    f.view->setWordWrap(wrap);
    QVERIFY(f.show());
    f.typeInto(kName, QStringLiteral("Ann"));
    // With word wrap on, Down stays in the editor without writing; with it off, Down writes "Ann",
    // closes the editor and moves to NUMBER.
    QTest::keyClick(f.editor(), Qt::Key_Down);
    QCOMPARE(f.view->currentRow(), wrap ? kName : kNumber);
    QCOMPARE(f.field(u"NAME")->asString(), wrap ? QStringLiteral("Name 1") : "Ann");
    if (!wrap) {
        QVERIFY(!f.editor());
        // Up and F2 reopen NAME's editor for the paste below.
        QTest::keyClick(f.view, Qt::Key_Up);
        QCOMPARE(f.view->currentRow(), kName);
        QTest::keyClick(f.view, Qt::Key_F2);
    }
    // Shift+Insert pastes, and the value counts as changed.
    QGuiApplication::clipboard()->setText(QStringLiteral("Pasted"));
    // Shift+Insert pastes over the selected text and marks the value modified; Enter writes it.
    f.editor()->selectAll();
    QTest::keyClick(f.editor(), Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(f.editor()->text(), QStringLiteral("Pasted"));
    QVERIFY(f.view->isValueModified());
    QTest::keyClick(f.editor(), Qt::Key_Return);
    QCOMPARE(f.field(u"NAME")->asString(), QStringLiteral("Pasted"));
}

void TestRecordView::captionAndRowSizeKeys()
{
    ViewForm f(registryFile(QStringLiteral("sizes")));
    QVERIFY(f.show());
    const int width = f.view->fixedColWidth();
    // Ctrl+Shift+Right widens the caption column by 2.
    QTest::keyClick(f.view, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.view->fixedColWidth(), width + 2);
    // The value column fills what is left.
    const int scrollBar = f.view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The value column takes what the caption column and scroll bar leave.
    QCOMPARE(f.view->columnWidth(1),
             recordViewValueWidth(f.view->width(), width + 2, 1, scrollBar));
    QTest::keyClick(f.view, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(f.view, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.view->fixedColWidth(), width - 2);
    // From 11, one step down gives 9, and the next leaves 9.
    f.view->setFixedColWidth(11);
    QTest::keyClick(f.view, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.view->fixedColWidth(), 9);
    QTest::keyClick(f.view, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.view->fixedColWidth(), 9);

    f.view->selectRow(kCity);
    const int standard = f.view->defaultRowHeight();
    // Ctrl+Shift+Down and Up change the current row by one pixel; two steps up from one above
    // standard end at standard, not below, and the row list agrees.
    QTest::keyClick(f.view, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.view->rowHeight(kCity), standard + 1);
    QTest::keyClick(f.view, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(f.view, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.view->rowHeight(kCity), standard);
    QCOMPARE(f.view->rows().at(kCity).height, standard);
}

void TestRecordView::altLetterGoesToItsField()
{
    ViewForm f(registryFile(QStringLiteral("alt")));
    // Shortcuts on: captions get marked letters as in captions_data.
    f.view->setShowShortcuts(true);
    QVERIFY(f.show());
    // ID, Name, Number, AMOUNT, NOTE, CITY: I, N, U, A, O, C.
    QCOMPARE(f.view->cellText(kNumber, 0), QStringLiteral("N&umber"));
    QCOMPARE(f.view->cellText(kNote, 0), QStringLiteral("N&OTE"));
    // Alt+U makes NUMBER current.
    QTest::keyClick(f.view, Qt::Key_U, Qt::AltModifier);
    QCOMPARE(f.view->currentField(), f.field(u"NUMBER"));
    // From the editor too, after writing what was typed.
    f.typeInto(kCity, QStringLiteral("Graz"));
    // From the editor, Alt+O writes "Graz" into CITY before moving to NOTE.
    QTest::keyClick(f.editor(), Qt::Key_O, Qt::AltModifier);
    QCOMPARE(f.view->currentField(), f.field(u"NOTE"));
    QCOMPARE(f.field(u"CITY")->asString(), QStringLiteral("Graz"));
    // A letter no caption has changes nothing.
    QTest::keyClick(f.view, Qt::Key_Z, Qt::AltModifier);
    // No caption has Z marked, so the current field stays.
    QCOMPARE(f.view->currentField(), f.field(u"NOTE"));
}

void TestRecordView::insertAndDeleteKeys()
{
    ViewForm f(registryFile(QStringLiteral("insert")));
    QVERIFY(f.show());
    f.view->selectRow(kCity);
    // Insert starts a new record, whose CITY shows empty; Escape cancels it and record 1 shows
    // again.
    QTest::keyClick(f.view, Qt::Key_Insert);
    QCOMPARE(f.table->state(), DataSetState::Insert);
    QCOMPARE(f.view->entryText(), QString());
    QTest::keyClick(f.view, Qt::Key_Escape);
    QCOMPARE(f.table->state(), DataSetState::Browse);
    QCOMPARE(f.view->entryText(), QStringLiteral("City 1"));

    // Ctrl+Insert in the editor posts the record and starts another.
    f.typeInto(kCity, QStringLiteral("Lyon"));
    // Ctrl+Insert from the editor posts "Lyon" into record 1, keeping the count at 5, and starts a
    // new record.
    QTest::keyClick(f.editor(), Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(f.table->state(), DataSetState::Insert);
    QCOMPARE(f.table->recordCount(), 5);
    f.view->selectRow(kId);
    // The new record gets ID 6, and Ctrl+End posts it, giving six records.
    QTest::keyClick(f.view, Qt::Key_F2);
    QTest::keyClicks(f.editor(), QStringLiteral("6"));
    QTest::keyClick(f.editor(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(f.table->state(), DataSetState::Browse);
    QCOMPARE(f.table->recordCount(), 6);
    QVERIFY(f.table->locate(QStringLiteral("CITY"), QStringLiteral("Lyon")));

    // Ctrl+Delete asks first.
    f.table->first();
    {
        // Answered No: the question's text is recorded and nothing is deleted.
        MessageBoxAnswer no(QMessageBox::No);
        QTest::keyClick(f.view, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(no.text, QStringLiteral("Delete record?"));
    }
    QCOMPARE(f.table->recordCount(), 6);
    {
        // Answered Yes: record 1 is deleted and ID 2 becomes current.
        MessageBoxAnswer yes(QMessageBox::Yes);
        QTest::keyClick(f.view, Qt::Key_Delete, Qt::ControlModifier);
    }
    QCOMPARE(f.table->recordCount(), 5);
    QCOMPARE(f.field(u"ID")->asInteger(), 2);
    QCOMPARE(f.view->entryText(), QStringLiteral("2"));
}

void TestRecordView::leavingTheView()
{
    ViewForm f(registryFile(QStringLiteral("leave")));
    QVERIFY(f.show());
    // What was typed goes into the field when the focus goes elsewhere.
    f.typeInto(kCity, QStringLiteral("Bern"));
    // Moving focus writes "Bern" into the field; the record stays in Edit until posted.
    f.other->setFocus();
    QVERIFY(f.other->hasFocus());
    QCOMPARE(f.field(u"CITY")->asString(), QStringLiteral("Bern"));
    QCOMPARE(f.table->state(), DataSetState::Edit);
    f.table->post();

    // An edit that changed nothing is cancelled.
    f.view->setFocus();
    // Edit with nothing changed, then focus away: the edit is cancelled.
    f.table->edit();
    f.other->setFocus();
    QCOMPARE(f.table->state(), DataSetState::Browse);

    // A value the field refuses keeps the focus in the view.
    f.view->setFocus();
    // "9..9" passes the filter but is no number; the error keeps focus in the editor with the text
    // selected and the record in Edit.
    f.typeInto(kAmount, QStringLiteral("9..9"));
    app()->takeError();
    f.other->setFocus();
    QVERIFY(!app()->takeError().isEmpty());
    QVERIFY(f.editor());
    QVERIFY(f.editor()->hasFocus());
    QCOMPARE(f.editor()->selectedText(), QStringLiteral("9..9"));
    QCOMPARE(f.table->state(), DataSetState::Edit);
}

void TestRecordView::ellipsisButton()
{
    ViewForm f(registryFile(QStringLiteral("ellipsis")));
    QList<Field *> asked;
    // The button is shown for blob fields and CITY only.
    f.view->onShowEditButton = [&](TRecordView &, Field *field, bool &show) {
        show = isBlobType(field->dataType()) || field->fieldName() == QLatin1String("CITY");
    };
    bool answer = true;
    // For NOTE the handler writes the field itself; modified is what the test sets in answer.
    f.view->onClickEditButton = [&](TRecordView &, Field *field, bool &modified) {
        asked.append(field);
        if (field->fieldName() == QLatin1String("NOTE")) {
            field->dataSet()->edit();
            field->setAsString(QStringLiteral("Written by the note editor"));
        }
        modified = answer;
    };
    QVERIFY(f.show());
    f.view->selectRow(kNote);
    QTest::keyClick(f.view, Qt::Key_F2);
    // A note's editor has lines of its own, and the same button.
    TRecInplaceMemo *editor = f.view->recMemoEditor();
    // A memo editor opens, with the button shown at its right edge at the standard button width.
    QVERIFY(editor);
    QVERIFY(editor->isEditButtonShown());
    QToolButton *button = editor->editButton();
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("..."));
    QCOMPARE(button->width(), TRecInplaceEdit::kButtonWidth);
    QCOMPARE(button->geometry().right(), editor->width() - 1);
    // One click calls the handler once for NOTE; as it answered true the value counts as modified,
    // focus returns to the editor and the field holds the handler's text.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(asked, QList<Field *>{f.field(u"NOTE")});
    QVERIFY(f.view->isValueModified());
    QVERIFY(editor->hasFocus());
    QCOMPARE(f.field(u"NOTE")->asString(), QStringLiteral("Written by the note editor"));

    // Shift+Enter presses it; what was typed stays when the handler left
    // the field alone, and a false answer marks nothing.
    answer = false;
    // answer is now false; Shift+Enter calls the handler for CITY, and the editor keeps "Kyiv"
    // because the handler left the field alone.
    f.typeInto(kCity, QStringLiteral("Kyiv"));
    QVERIFY(f.view->recEditor()->isEditButtonShown());
    QTest::keyClick(f.editor(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.last(), f.field(u"CITY"));
    QCOMPARE(f.editor()->text(), QStringLiteral("Kyiv"));
    // No button elsewhere, and Shift+Enter does nothing there.
    QTest::keyClick(f.editor(), Qt::Key_Return);
    // Enter wrote CITY; NAME has no button, and Shift+Enter there calls nothing.
    f.view->selectRow(kName);
    QTest::keyClick(f.view, Qt::Key_F2);
    QVERIFY(!f.view->recEditor()->isEditButtonShown());
    QVERIFY(!f.view->recEditor()->editButton()->isVisible());
    QTest::keyClick(f.editor(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(asked.size(), 2);
}

// F2 on a note shows its text, not what its cell is called, on several
// lines as the grid's editor does: typing changes it, Ctrl+Enter breaks a
// line, Up moves within it, Enter writes it into the field; Escape
// takes the typing back.
void TestRecordView::noteEditedAsText()
{
    ViewForm f(registryFile(QStringLiteral("note")));
    QVERIFY(f.show());
    f.view->selectRow(kNote);
    QTest::keyClick(f.view, Qt::Key_F2);
    // The memo editor opens, not the single-line one.
    TRecInplaceMemo *memo = f.view->recMemoEditor();
    QVERIFY(memo);
    QVERIFY(!f.view->recEditor());
    const QString before = f.field(u"NOTE")->asString();
    QCOMPARE(memo->toPlainText(), before);
    QVERIFY(!memo->isReadOnly());
    // The caret after the text and nothing selected: a key typed by habit
    // does not replace the note.
    QVERIFY(!memo->textCursor().hasSelection());
    QCOMPARE(memo->textCursor().position(), int(before.size()));

    // Ctrl+Enter breaks the line; typing changes the value and starts Edit.
    QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(memo, QStringLiteral("Second line"));
    QCOMPARE(f.table->state(), DataSetState::Edit);
    QVERIFY(f.view->isValueModified());
    // Up moves the caret to the first line and stays on the memo's row.
    QTest::keyClick(memo, Qt::Key_Up);
    QCOMPARE(f.view->currentRow(), int(kNote));
    QCOMPARE(memo->textCursor().blockNumber(), 0);
    // Enter writes the text with its line break and closes the editor.
    QTest::keyClick(memo, Qt::Key_Return);
    QVERIFY(!f.view->recMemoEditor());
    QCOMPARE(f.field(u"NOTE")->asString(), before + QStringLiteral("\nSecond line"));
    f.table->post();

    // F2 reopens; Escape drops " more" and leaves the posted text.
    QTest::keyClick(f.view, Qt::Key_F2);
    QVERIFY(f.view->recMemoEditor());
    QTest::keyClicks(f.view->recMemoEditor(), QStringLiteral(" more"));
    QTest::keyClick(f.view->recMemoEditor(), Qt::Key_Escape);
    QCOMPARE(f.field(u"NOTE")->asString(), before + QStringLiteral("\nSecond line"));
}

void TestRecordView::lookupListOnAValue()
{
    ViewForm f(registryFile(QStringLiteral("lookup")));
    // The first entry holds the column names; the area is attached to the view as its lookup
    // master.
    auto *area = new TLookupArea(&f.form);
    area->setLookupValues({QStringLiteral("City;Country"), QStringLiteral("City 1;Here"),
                           QStringLiteral("Lima;Peru"), QStringLiteral("Oslo;Norway")});
    area->setLookupMaster(f.view);
    QList<std::pair<int, int>> offered;
    // Called with the value cell's column and row; the list may open only for CITY.
    f.view->onShowLookup = [&](TLookupGrid &grid, TCustomLookupArea *, int column, int row,
                               bool &canShow) {
        offered.append({column, row});
        canShow = static_cast<TRecordView &>(grid).currentField()->fieldName() == "CITY";
    };
    QVERIFY(f.show());
    f.view->selectRow(kName);
    // NAME gets no list; Escape closes its editor.
    QTest::keyClick(f.view, Qt::Key_F2);
    QVERIFY(!area->isOpen());
    QTest::keyClick(f.editor(), Qt::Key_Escape);
    f.view->selectRow(kCity);
    // F2 on CITY opens the list for column 1, row kCity, positioned on "City 1".
    QTest::keyClick(f.view, Qt::Key_F2);
    QVERIFY(area->isOpen());
    QCOMPARE(offered.last(), std::pair(1, int(kCity)));
    // Located on the field's text.
    QCOMPARE(area->currentValue(), QStringLiteral("City 1"));
    // Down in the editor takes the next entry, "Lima", and marks the value modified.
    QTest::keyClick(f.editor(), Qt::Key_Down);
    QCOMPARE(f.editor()->text(), QStringLiteral("Lima"));
    QVERIFY(f.view->isValueModified());
    QCOMPARE(f.table->state(), DataSetState::Edit);
    // Enter writes "Lima" and closes the list.
    QTest::keyClick(f.editor(), Qt::Key_Return);
    QCOMPARE(f.field(u"CITY")->asString(), QStringLiteral("Lima"));
    QVERIFY(!area->isOpen());
}

void TestRecordView::screenshots()
{
    ViewForm f(registryFile(QStringLiteral("pictures")));
    // Shortcuts, field types, a wide caption column and an edit button on every field are all
    // shown.
    f.view->setShowShortcuts(true);
    f.view->setShowFieldType(true);
    f.view->setFixedColWidth(140);
    f.view->onShowEditButton = [](TRecordView &, Field *, bool &show) { show = true; };
    QVERIFY(f.show());
    f.typeInto(kCity, QStringLiteral("Typed city"));
    // The saves fail the test if a picture cannot be written.
    QVERIFY(f.form.grab().save(screenshotPath(QStringLiteral("recordview-editing.png"))));
    // Escape restores the editor's text, a second Escape cancels the record, then Insert starts a
    // new one for the next picture.
    QTest::keyClick(f.editor(), Qt::Key_Escape);
    QTest::keyClick(f.view, Qt::Key_Escape);
    QTest::keyClick(f.view, Qt::Key_Insert);
    QVERIFY(f.form.grab().save(screenshotPath(QStringLiteral("recordview-inserting.png"))));
    QTest::keyClick(f.view, Qt::Key_Escape);
    // Cancelled again, then shown without title row or field types, at two lines per row.
    f.view->setShowHeader(false);
    f.view->setShowFieldType(false);
    f.view->setLinesPerRow(2);
    QVERIFY(f.form.grab().save(screenshotPath(QStringLiteral("recordview-noheader.png"))));
}

DORVANE_TEST_MAIN(TestRecordView)
#include "tst_recordview.moc"
