#pragma once

#include "controls/customlookuparea.h"
#include "controls/lookupvaluelist.h"

#include <QStringList>
#include <QStyle>
#include <functional>

class QPainter;
class QTableWidget;

namespace dorvane {

// A lookup list over fixed "Value;Description" lines; the first line is
// the list's title row.
class TLookupArea : public TCustomLookupArea
{
    Q_OBJECT
public:
    explicit TLookupArea(QObject *owner = nullptr);
    ~TLookupArea() override;

    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool on) { m_caseSensitive = on; }
    const QStringList &lookupValues() const { return m_lines; }
    // Throws "Incorrect values! Use format Value;Description" for a line
    // without ';' and keeps the previous lines.
    void setLookupValues(const QStringList &lines);
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height) { m_rowHeight = height; }
    quint16 valuesColWidth() const { return m_valuesColWidth; }
    void setValuesColWidth(quint16 width) { m_valuesColWidth = width; }
    quint16 descColWidth() const { return m_descColWidth; }
    void setDescColWidth(quint16 width) { m_descColWidth = width; }
    // Owner drawing of the list's cells, handed to the list when it opens
    // and called after the list has drawn a cell: its column (0 values, 1
    // descriptions), its row (the entry, as currentEntry() counts), its
    // rectangle (the painter is clipped to it) and its state.  Painting the
    // whole rectangle replaces the list's drawing.
    std::function<void(QTableWidget &, int column, int row, QPainter &, const QRect &,
                       QStyle::State)>
        onDrawCell;

    TLookupArea *clone(QObject *owner) const override;
    QString decode(const QString &key) override;
    QString currentValue() const override;
    QString currentDescription() const override;
    QString masterText() const override { return currentValue(); }
    bool navigateKey(int key, Qt::KeyboardModifiers modifiers) override;

    // The entry the open list stands on; -1 while closed.
    int currentEntry() const;
    QTableWidget *listTable() const { return m_table; }

protected:
    QWidget *createList(QWidget *panel) override;
    void listDestroyed() override { m_table = nullptr; }
    bool locateText(const QString &text) override;
    bool findWholeValue(const QString &text) override;
    bool searchSecondText(const QString &text) override;
    void rememberChoice() override;

private:
    void selectEntry(int entry);
    int visibleRows() const;

    bool m_caseSensitive = false;
    QStringList m_lines{QStringLiteral("Use format Value;Description")};
    LookupValueList m_values;
    int m_rowHeight = 20;
    quint16 m_valuesColWidth = 64;
    quint16 m_descColWidth = 300;
    QTableWidget *m_table = nullptr;
};

} // namespace dorvane
