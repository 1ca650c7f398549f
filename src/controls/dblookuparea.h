#pragma once

#include "controls/customlookuparea.h"
#include "controls/datalookupsearch.h"
#include "engine/datalink.h"

#include <QPointer>
#include <QStyle>
#include <functional>
#include <memory>

class QPainter;

namespace dorvane {

class DataSet;
class Field;
class TDBLookupGrid;

// A lookup list over a data set: the list is a read-only data grid; the
// key field's value goes into the master and the second field is what the
// search edit shows and searches.
class TDBLookupArea : public TCustomLookupArea
{
    Q_OBJECT
public:
    explicit TDBLookupArea(QObject *owner = nullptr);
    ~TDBLookupArea() override;

    DataSet *lookupDataSet() const { return m_dataSet; }
    void setLookupDataSet(DataSet *dataSet);
    QString lookupField() const { return m_lookupField; }
    void setLookupField(const QString &name) { m_lookupField = name; }
    // Index names are kept for the forms that set them; only the use-index
    // switches matter: they choose an exact locate over the prefix scan.
    QString lookupFieldIndex() const { return m_lookupFieldIndex; }
    void setLookupFieldIndex(const QString &name);
    bool lookupFieldUseIndex() const { return m_lookupFieldUseIndex; }
    void setLookupFieldUseIndex(bool on) { m_lookupFieldUseIndex = on; }
    QString lookupField2() const { return m_lookupField2; }
    void setLookupField2(const QString &name) { m_lookupField2 = name; }
    QString lookupField2Index() const { return m_lookupField2Index; }
    void setLookupField2Index(const QString &name);
    bool lookupField2UseIndex() const { return m_lookupField2UseIndex; }
    void setLookupField2UseIndex(bool on) { m_lookupField2UseIndex = on; }
    QFont titleFont() const { return m_titleFont; }
    void setTitleFont(const QFont &font) { m_titleFont = font; }
    // Owner drawing of the list's cells, handed to the list grid when the
    // list opens (see TDBLookupGrid::onDrawDataCell).
    std::function<void(TDBLookupGrid &, QPainter &, const QRect &, Field *, const QVariant &value,
                       QStyle::State)>
        onDrawDataCell;

    // The copy reads the same data set, which stays the owner's.
    TDBLookupArea *clone(QObject *owner) const override;
    QString decode(const QString &key) override;
    QString currentValue() const override;
    QString currentDescription() const override;
    QString masterText() const override;
    bool navigateKey(int key, Qt::KeyboardModifiers modifiers) override;

    TDBLookupGrid *listGrid() const { return m_grid; }

protected:
    QWidget *createList(QWidget *panel) override;
    void listDestroyed() override;
    bool locateText(const QString &text) override;
    bool findWholeValue(const QString &text) override;
    bool searchSecondText(const QString &text) override;
    void rememberChoice() override;

private:
    QString fieldText(const QString &name) const;
    bool search(const QString &fieldName, const QString &text, bool useIndex, TextMatch match);

    QPointer<DataSet> m_dataSet;
    QString m_lookupField;
    QString m_lookupFieldIndex;
    bool m_lookupFieldUseIndex = false;
    QString m_lookupField2;
    QString m_lookupField2Index;
    bool m_lookupField2UseIndex = false;
    QFont m_titleFont;
    std::unique_ptr<DataSource> m_source;
    TDBLookupGrid *m_grid = nullptr;
    bool m_searching = false;
};

} // namespace dorvane
