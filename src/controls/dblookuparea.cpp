#include "controls/dblookuparea.h"

#include "common/errors.h"
#include "controls/dblookupgrid.h"
#include "engine/dataset.h"

#include <QHeaderView>

namespace dorvane {

TDBLookupArea::TDBLookupArea(QObject *owner) : TCustomLookupArea(owner) {}

TDBLookupArea::~TDBLookupArea()
{
    hide();
}

TDBLookupArea *TDBLookupArea::clone(QObject *owner) const
{
    auto *copy = new TDBLookupArea(owner);
    copySettingsTo(*copy);
    copy->m_dataSet = m_dataSet;
    copy->m_lookupField = m_lookupField;
    copy->m_lookupFieldIndex = m_lookupFieldIndex;
    copy->m_lookupFieldUseIndex = m_lookupFieldUseIndex;
    copy->m_lookupField2 = m_lookupField2;
    copy->m_lookupField2Index = m_lookupField2Index;
    copy->m_lookupField2UseIndex = m_lookupField2UseIndex;
    copy->m_titleFont = m_titleFont;
    copy->onDrawDataCell = onDrawDataCell;
    return copy;
}

void TDBLookupArea::setLookupDataSet(DataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    hide();
    m_dataSet = dataSet;
}

void TDBLookupArea::setLookupFieldIndex(const QString &name)
{
    m_lookupFieldIndex = name;
    if (!name.isEmpty())
        m_lookupFieldUseIndex = true;
}

void TDBLookupArea::setLookupField2Index(const QString &name)
{
    m_lookupField2Index = name;
    if (!name.isEmpty())
        m_lookupField2UseIndex = true;
}

QWidget *TDBLookupArea::createList(QWidget *panel)
{
    m_source = std::make_unique<DataSource>(m_dataSet.data());
    m_grid = new TDBLookupGrid(panel);
    m_grid->setObjectName(QStringLiteral("LookupList"));
    m_grid->setReadOnly(true);
    m_grid->setShowSpinBtn(false);
    m_grid->setRightButtonMaximize(false);
    m_grid->setFont(gridFont());
    m_grid->horizontalHeader()->setFont(m_titleFont);
    m_grid->horizontalHeader()->setVisible(useHeaderLine());
    m_grid->setFrameShape(gridBorder() ? QFrame::Box : QFrame::NoFrame);
    QPalette pal = m_grid->palette();
    pal.setColor(QPalette::Base, gridColor());
    m_grid->setPalette(pal);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setDataSource(m_source.get());
    m_grid->onDrawDataCell = onDrawDataCell;
    // A move of the list's data set is a choice, except while a search
    // positions it.
    m_source->onDataChange = [this](Field *) {
        if (!m_searching && isOpen())
            listMoved(true);
    };
    return m_grid;
}

void TDBLookupArea::listDestroyed()
{
    if (m_source)
        m_source->onDataChange = nullptr;
    if (m_grid)
        m_grid->setDataSource(nullptr);
    m_grid = nullptr;
    m_source.reset();
}

QString TDBLookupArea::fieldText(const QString &name) const
{
    if (!m_dataSet || !m_dataSet->isActive() || m_dataSet->isEmpty())
        return QString();
    const Field *field = m_dataSet->findField(name);
    return field ? field->editText() : QString();
}

QString TDBLookupArea::masterText() const
{
    return fieldText(m_lookupField);
}

QString TDBLookupArea::currentValue() const
{
    return isOpen() ? fieldText(m_lookupField) : m_closedValue;
}

QString TDBLookupArea::currentDescription() const
{
    if (!isOpen())
        return m_closedDescription;
    if (!m_dataSet || !m_dataSet->isActive() || m_dataSet->isEmpty())
        return QString();
    const Field *field = m_dataSet->findField(m_lookupField2);
    return field ? field->text() : QString();
}

void TDBLookupArea::rememberChoice()
{
    m_closedValue = fieldText(m_lookupField);
    m_closedDescription = currentDescription();
}

QString TDBLookupArea::decode(const QString &key)
{
    if (!m_dataSet)
        return QStringLiteral("???");
    return decodeByLookup(*m_dataSet, m_lookupField, key, m_lookupField2);
}

bool TDBLookupArea::search(const QString &fieldName, const QString &text, bool useIndex,
                           TextMatch match)
{
    if (!m_dataSet || !m_dataSet->isActive())
        return false;
    m_searching = true;
    bool found = false;
    try {
        found = locateByText(*m_dataSet, fieldName, text, useIndex, match);
    } catch (...) {
        m_searching = false;
        throw;
    }
    m_searching = false;
    return found;
}

bool TDBLookupArea::locateText(const QString &text)
{
    return search(m_lookupField, text, m_lookupFieldUseIndex, TextMatch::Prefix);
}

bool TDBLookupArea::findWholeValue(const QString &text)
{
    if (!m_dataSet)
        return false;
    if (!m_dataSet->isActive()) {
        try {
            m_dataSet->open();
        } catch (const Error &) {
            return false;
        }
    }
    return search(m_lookupField, text, m_lookupFieldUseIndex, TextMatch::Whole);
}

bool TDBLookupArea::searchSecondText(const QString &text)
{
    return search(m_lookupField2, text, m_lookupField2UseIndex, TextMatch::Prefix);
}

bool TDBLookupArea::navigateKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier))
        return false;
    if (!m_dataSet || !m_dataSet->isActive() || !isOpen())
        return false;
    const qint64 page = m_grid ? qMax(1, m_grid->visibleRowCount()) : 1;
    switch (key) {
    case Qt::Key_PageUp:
        m_dataSet->moveBy(-page);
        return true;
    case Qt::Key_PageDown:
        m_dataSet->moveBy(page);
        return true;
    case Qt::Key_End:
        m_dataSet->last();
        return true;
    case Qt::Key_Home:
        m_dataSet->first();
        return true;
    case Qt::Key_Up:
        m_dataSet->prior();
        return true;
    case Qt::Key_Down:
        m_dataSet->next();
        return true;
    default:
        return false;
    }
}

} // namespace dorvane
