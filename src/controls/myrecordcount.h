#pragma once

#include "controls/recordcounter.h"

#include <QLabel>
#include <functional>

namespace dorvane {

class DataSource;

// A label showing the current row number and the row count of a data set
// through a mask ("Row #R of #N").  A double click disconnects it (the
// count is then no longer read) and connects it again.
class TMyRecordCount : public QLabel
{
    Q_OBJECT
public:
    explicit TMyRecordCount(QWidget *parent = nullptr);

    bool connected() const { return m_connected; }
    void setConnected(bool connected);
    DataSource *dataSource() const { return m_link.dataSource(); }
    void setDataSource(DataSource *source);
    const QString &mask() const { return m_mask; }
    void setMask(const QString &mask);
    bool allowDblClick() const { return m_allowDblClick; }
    void setAllowDblClick(bool allow) { m_allowDblClick = allow; }

    std::function<void(TMyRecordCount &)> onClick;

    // Reads the count and the position again.
    void refreshText();
    // The current row number as the counter counts it; throws
    // "Cannot perform this operation on a closed dataset".
    qint64 currentRowNumber() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    TMyPositionDataSetLink m_link;
    QString m_mask = QStringLiteral("Row #R of #N");
    bool m_connected = true;
    bool m_allowDblClick = true;
};

} // namespace dorvane
