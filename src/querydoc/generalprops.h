#pragma once

#include <QString>

namespace dorvane {

// The document-wide properties of a query document: page, results grid and
// report settings.  A plain value: copying it copies every setting.
class TGeneralProps
{
public:
    QString MoneyDate;   // the date column used for foreign currency conversion
    bool CResize = true; // the results grid's columns can be moved and resized
    QString Caption = QStringLiteral("Untitled");
    bool PageNum = true;
    bool FinalTotal = false;
    bool TotalGraph = false;
    bool DocHeader = true;
    bool PageFooter = true;
    bool InCompReport = true; // the report is part of a composite report
    double LMargin = 12.7;    // page margins, millimetres
    double RMargin = 12.7;
    double TMargin = 12.7;
    double BMargin = 15.0;
    double ColGap = 0;  // gap between report columns, millimetres
    QString XAxisField; // ColumnId of the column feeding the graph's X axis

    // Row height of the results grid in text lines: 1..30.
    int RowCnt() const { return m_rowCnt; }
    void SetRowCnt(int value);
    // 0 portrait, 1 landscape.
    int Orientation() const { return m_orientation; }
    void SetOrientation(int value);
    // Report column count: 1..10.
    int ColCount() const { return m_colCount; }
    void SetColCount(int value);

    void Assign(const TGeneralProps &other) { *this = other; }

private:
    int m_rowCnt = 1;
    int m_orientation = 0;
    int m_colCount = 1;
};

} // namespace dorvane
