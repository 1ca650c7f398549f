/*
 * Setters for the three bounded settings; each hands its name, value and bounds to checkRange
 * before storing the value.
 */
#include "querydoc/generalprops.h"

#include "querydoc/settingcheck.h"

namespace dorvane {

using querydoc::checkRange;

void TGeneralProps::SetRowCnt(int value)
{
    checkRange("RowCnt", value, 1, 30);
    m_rowCnt = value;
}

void TGeneralProps::SetOrientation(int value)
{
    checkRange("Orientation", value, 0, 1);
    m_orientation = value;
}

void TGeneralProps::SetColCount(int value)
{
    checkRange("ColCount", value, 1, 10);
    m_colCount = value;
}

} // namespace dorvane
