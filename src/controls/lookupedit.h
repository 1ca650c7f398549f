#pragma once

#include "controls/lookupcells.h"
#include "controls/lookupmaster.h"
#include "controls/maskedlineedit.h"
#include "engine/datalink.h"

#include <QPointer>
#include <functional>

namespace dorvane {

class DataSet;
class TCustomLookupArea;

// A line edit served by a lookup area: the area opens when the edit gets
// the focus and closes when it leaves (unless the focus went to the area).
// It may carry an edit mask (setEditMask); its value is then what the mask
// keeps.
class LookupEditBase : public MaskedLineEdit, public LookupMaster
{
    Q_OBJECT
public:
    explicit LookupEditBase(QWidget *parent = nullptr);
    ~LookupEditBase() override;

    TCustomLookupArea *openArea() const { return m_area.get(); }

    QWidget *lookupWidget() override { return this; }
    QWidget *lookupEditor() const override { return const_cast<LookupEditBase *>(this); }
    void lookupAreaClosed(TCustomLookupArea *area) override;

protected:
    // The area that serves the edit now, null when none.
    virtual TCustomLookupArea *findArea() const = 0;
    // The text the area is positioned on when it opens.
    virtual QString openingText() const { return value(); }
    void openLookupArea();
    void closeLookupArea();
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

    LookupAreaSlot m_area;
};

// A plain edit with a lookup area.
class TLookupEdit : public LookupEditBase
{
    Q_OBJECT
public:
    explicit TLookupEdit(QWidget *parent = nullptr);

    Kind lookupKind() const override { return Kind::Edit; }
    bool lookupEditable() const override { return isEnabled() && !isReadOnly(); }
    void acceptLookupChoice(const QString &text) override;

protected:
    TCustomLookupArea *findArea() const override;
};

// An edit bound to a field of a data source, with a lookup area on that
// field.  While it has the focus it shows the field's edit text under the
// field's edit mask; without the focus, the field's display text.
class TDBLookupEdit : public LookupEditBase
{
    Q_OBJECT
public:
    explicit TDBLookupEdit(QWidget *parent = nullptr);
    ~TDBLookupEdit() override;

    DataSource *dataSource() const { return m_link.dataSource(); }
    void setDataSource(DataSource *source);
    QString dataField() const { return m_dataField; }
    void setDataField(const QString &name);
    Field *field() const;
    // Writes the edit's value into the field; throws the field's error.
    void updateRecord();

    // Painting after the edit's own.
    std::function<void(TDBLookupEdit &, QPainter &)> onPaint;

    Kind lookupKind() const override { return Kind::DataEdit; }
    bool lookupEditable() const override;
    Field *lookupField() const override { return field(); }
    void acceptLookupChoice(const QString &text) override;

protected:
    TCustomLookupArea *findArea() const override;
    QString openingText() const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class Link : public DataLink
    {
    public:
        explicit Link(TDBLookupEdit *edit) : m_edit(edit) {}

    protected:
        void activeChanged() override { m_edit->loadField(); }
        void scrolled(long long) override { m_edit->loadField(); }
        void dataSetChanged() override { m_edit->loadField(); }
        void recordChanged(Field *) override { m_edit->loadField(); }
        void stateChanged() override { m_edit->loadField(); }
        void updateData() override { m_edit->updateRecord(); }

    private:
        TDBLookupEdit *m_edit;
    };

    void loadField();
    void edited();

    Link m_link{this};
    QString m_dataField;
    bool m_modified = false;
    bool m_loading = false;
};

} // namespace dorvane
