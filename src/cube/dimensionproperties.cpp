/*
 * Edits date binning on a copy of the cube's dimension map, so nothing reaches the cube until
 * apply.
 */
#include "cube/dimensionproperties.h"

namespace dorvane {

DimensionProperties::DimensionProperties(const Cube &cube) : m_copy(cube.dimensions())
{
    for (size_t d = 0; d < m_copy.size(); ++d) {
        if (m_copy[d].isDate())
            m_offered.push_back(int(d));
    }
}

QStringList DimensionProperties::names() const
{
    QStringList list;
    for (int d : m_offered)
        list << m_copy[size_t(d)].displayName;
    return list;
}

int DimensionProperties::select(int row)
{
    // A row outside the offered list clears the selection and yields -1; otherwise the selected
    // dimension's bin comes back as its enum number.
    m_selected = row >= 0 && row < int(m_offered.size()) ? row : -1;
    return m_selected < 0 ? -1 : int(m_copy[size_t(m_offered[size_t(m_selected)])].bin);
}

int DimensionProperties::choose(int binType)
{
    // Accepted values follow the CubeBin order, 0 None through 3 Month.
    if (m_selected < 0 || binType < 0 || binType > int(CubeBin::Month))
        return -1;
    m_copy[size_t(m_offered[size_t(m_selected)])].bin = CubeBin(binType);
    return binType;
}

void DimensionProperties::apply(Cube &cube) const
{
    cube.setDimensions(m_copy);
}

} // namespace dorvane
