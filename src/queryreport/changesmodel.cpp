/*
 * Builds a table model from a report's bands and controls and a computed change list, shows it to
 * a view, and collects the names whose changes the user chose to cancel. The constructor fixes the
 * rows once. After that only a row's cancel flag changes, through toggleCancel, which setData also
 * goes through and which emits dataChanged. cancelNames turns the checked rows back into component
 * names by removing the indentation and the ":TQR" part.
 */
#include "queryreport/changesmodel.h"

#include "reportengine/report.h"
#include "reportengine/reportband.h"
#include "reportengine/reportprintable.h"

#include <QSet>

namespace dorvane {

namespace {

// True when any element of the list has the name, ignoring case. The constructor uses it to tell a
// change to a component the snapshot already had (Changed) from a new component (New).
bool hasName(const ElementList &list, const QString &name)
{
    return std::any_of(list.begin(), list.end(), [&name](const auto &e) {
        return e->Name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

ChangesModel::ChangesModel(const Report &report, const ElementList &snapshot,
                           const ElementList &changes, QObject *parent)
    : QAbstractTableModel(parent)
{
    // One flag per change, so each change gives at most one row even if its name is visited twice.
    std::vector<bool> shown(changes.size(), false);
    // Writes a row for the first change not yet shown with this name, ignoring case, and then
    // stops. A band or control with no change writes nothing. The kind is the element class name
    // without its first two characters, so a control "Label1" of class TWLabel reads
    // "Label1:TQRLabel".
    auto write = [&](const QString &indent, const QString &name) {
        for (size_t i = 0; i < changes.size(); ++i) {
            if (shown[i] || changes[i]->Name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            shown[i] = true;
            const QString kind = ElementClassName(ElementKindOf(changes[i].get())).mid(2);
            m_rows.push_back({indent + name + QStringLiteral(":TQR") + kind,
                              hasName(snapshot, name) ? Changed : New, false});
            return;
        }
    };
    for (const ReportBand *band : report.bands()) {
        write(QString(), band->name());
        for (const ReportPrintable *p : band->printables())
            write(QString(7, u' '), p->name());
    }
    // Every change not matched by a band or control name becomes a Deleted row with the bare name,
    // in change-list order.
    for (size_t i = 0; i < changes.size(); ++i) {
        if (!shown[i])
            m_rows.push_back({QString(3, u' ') + changes[i]->Name, Deleted, false});
    }
}

QString ChangesModel::stateText(ChangeState state)
{
    switch (state) {
    case New:
        return QStringLiteral("New");
    case Changed:
        return QStringLiteral("Changed");
    case Deleted:
        return QStringLiteral("Deleted");
    }
    // Reached only for a value outside the three enumerators.
    return QString();
}

TColor ChangesModel::stateColor(ChangeState state)
{
    switch (state) {
    case New:
        return kNewColor;
    case Changed:
        return kChangedColor;
    case Deleted:
        return kDeletedColor;
    }
    // Reached only for a value outside the three enumerators.
    return colors::clWhite;
}

void ChangesModel::toggleCancel(int row)
{
    // A row out of range is ignored and no signal is sent.
    if (row < 0 || row >= rowCount())
        return;
    m_rows[size_t(row)].cancel = !m_rows[size_t(row)].cancel;
    const QModelIndex cell = index(row, CancelColumn);
    // Both roles are reported so a view repaints the check box. Only this one cell is named.
    emit dataChanged(cell, cell, {Qt::CheckStateRole, Qt::DisplayRole});
}

QString ChangesModel::cancelName(const QString &rowText)
{
    // For example, "       Label1:TQRLabel" gives "Label1", and a Deleted row "   Label1" also
    // gives "Label1". Blanks anywhere in the name are removed as well.
    const qsizetype colon = rowText.indexOf(u':');
    QString name = colon < 0 ? rowText : rowText.left(colon);
    name.remove(u' ');
    return name;
}

QStringList ChangesModel::cancelNames() const
{
    QStringList names;
    for (const Row &row : m_rows) {
        const QString name = cancelName(row.text);
        // The duplicate test ignores case, so the first spelling met is the one kept.
        if (row.cancel && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

int ChangesModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ChangesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant ChangesModel::data(const QModelIndex &index, int role) const
{
    // A valid index never has a negative row, so only the upper bound is checked.
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const Row &row = m_rows[size_t(index.row())];
    switch (index.column()) {
    case ElementColumn:
        return role == Qt::DisplayRole ? QVariant(row.text) : QVariant();
    case StateColumn:
        if (role == Qt::DisplayRole)
            return stateText(row.state);
        // The TColor from stateColor is converted for the view's background.
        if (role == Qt::BackgroundRole)
            return toQColor(stateColor(row.state));
        return QVariant();
    case CancelColumn:
        if (role == Qt::CheckStateRole)
            return row.cancel ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    }
    return QVariant();
}

bool ChangesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != CancelColumn || role != Qt::CheckStateRole)
        return false;
    // Any state other than Checked, including PartiallyChecked, counts as unchecked.
    const bool checked = value.value<Qt::CheckState>() == Qt::Checked;
    // Toggling only on a real difference keeps a repeated set from flipping the box back or
    // emitting an extra signal. True is returned either way.
    if (m_rows[size_t(index.row())].cancel != checked)
        toggleCancel(index.row());
    return true;
}

Qt::ItemFlags ChangesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // No cell gets ItemIsEditable, so the cancel box is the only thing a view can change.
    if (index.column() == CancelColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ChangesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    static const char *const titles[] = {"Element", "State", "Cancel changes"};
    // Sections outside the three columns give an empty variant.
    return section >= 0 && section < 3 ? QVariant(QString::fromLatin1(titles[section]))
                                       : QVariant();
}

} // namespace dorvane
