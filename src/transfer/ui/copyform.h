#pragma once

#include "transfer/copymapping.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QMimeData;
class QPushButton;
class QRadioButton;

namespace dorvane {

class DataSet;
class FieldGrid;

// The copy field mapper: the user links source fields to destination
// fields (dragging a source row onto a destination row, or Enter/Insert
// with a row chosen in each grid) and picks how the records are moved.
// The window keeps to widgets; CopyMapping holds the state.
class TCopyForm : public QDialog
{
    Q_OBJECT
public:
    // Shows lines under a caption (the commander's list window).
    using ShowLines = std::function<void(const QStringList &lines, const QString &caption)>;

    // What a source row carries while it is dragged.
    static const QString kFieldMimeType;

    explicit TCopyForm(QWidget *parent = nullptr);
    ~TCopyForm() override;

    // Fills the window for a transfer from source to dest (see
    // CopyMapping::prepare); the source's errors are thrown.
    void Prepare(int mode, DataSet *source, const QString &destCaption,
                 const QString &sourceCaption, const QStringList &destFields,
                 const QStringList &sourceFields, DataSet *dest);
    // Prepares and shows the window modally, fields the Default button
    // leaves unassigned shown through setShowLines.  Returns whether it was
    // closed with Execute.
    bool ShowMapper(int mode, DataSet *source, const QString &destCaption,
                    const QString &sourceCaption, const QStringList &destFields,
                    const QStringList &sourceFields, DataSet *dest);
    // Prepares without showing and links the source fields the pairs given
    // leave out the default way.  Returns whether every source field is
    // linked; UnassignedFields() lists those that are not.
    bool AutoMap(int mode, DataSet *source, const QString &destCaption,
                 const QString &sourceCaption, const QStringList &destFields,
                 const QStringList &sourceFields, DataSet *dest);
    // The mode chosen (also when the window was closed with Close) and, for
    // Copy, the new table's name.  Returns whether Execute closed it.
    bool ReadResult(int &mode, QString &tableName) const;
    QStringList UnassignedFields() const { return m_mapping.unassignedFields(); }

    QStringList sourceFields() const { return m_mapping.sourceFields(); }
    QStringList destFields() const { return m_mapping.destFields(); }
    int mode() const { return m_mapping.mode(); }
    const CopyMapping &mapping() const { return m_mapping; }
    void setShowLines(ShowLines show) { m_showLines = std::move(show); }

    // What a drop of a source row on a destination row does; false when
    // the link is refused.
    bool linkRows(int sourceRow, int destRow);
    // The drag data of a source row; owned by the caller.
    QMimeData *fieldMimeData(int sourceRow) const;
    // The source row a drag carries when it comes from this window's source
    // grid and the destination takes links; -1 otherwise.
    int sourceRowOf(const QMimeData *data) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildModeGroup(QWidget *group);
    void fillGrids();
    void refresh();
    void chooseMode(int mode);
    void linkCurrentRows();
    void makeDefaultLinks();
    void removePair(int index);

    CopyMapping m_mapping;
    QByteArray m_dragToken;
    bool m_showUnassigned = true;
    bool m_executed = false;
    bool m_placed = false;
    ShowLines m_showLines;

    QLabel *m_sourceLabel;
    QLabel *m_destLabel;
    FieldGrid *m_sourceGrid;
    FieldGrid *m_destGrid;
    QListWidget *m_results;
    QPushButton *m_clearAllBtn;
    QPushButton *m_defaultBtn;
    QPushButton *m_copyBtn;
    QPushButton *m_cancelBtn;
    QButtonGroup *m_modes;
    std::array<QRadioButton *, kTransferModeCount> m_radios{};
    std::array<QLabel *, kTransferModeCount> m_modeLabels{};
    QLineEdit *m_tableNameEdit;
    QLabel *m_tableNameError;
};

} // namespace dorvane
