#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <utility>

namespace dorvane {

class Report;

// A named part of a report: a band or a printable control.  The owner is the
// report whose registry holds the name (names are unique there without
// regard to case); the parent is where it is drawn (the report for bands, a
// band for printables).  The two are kept apart: a control cut to a
// clipboard has neither, a detached copy may have an owner and no parent.
// Memory follows the parent (QObject parent); a component without parent is
// freed by its owner or by whoever took it.
//
// Every setting a designer, a style or a recorded edit can change is a
// property (Q_PROPERTY) of the component's class with a getter, a setter
// and the one change signal changed(); the property list is the
// description the designer's windows and recorded edits work through.
class ReportComponent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)

public:
    explicit ReportComponent(Report *owner = nullptr);
    ~ReportComponent() override;

    QString name() const { return objectName(); }
    // Raises Error when another component of the owner has the name.
    void setName(const QString &name);

    Report *owner() const { return m_owner; }
    // Moves the component into another report's registry (or none); raises
    // Error when its name is taken there.
    void setOwner(Report *owner);

    // The class name the designer shows ("TOvQRLabel", "ReportBand").
    virtual QString className() const = 0;

    QVariant tag() const { return m_tag; }
    void setTag(const QVariant &tag) { m_tag = tag; }

    // Called by the owner when another component of the report is being
    // destroyed or taken out, so references to it can be dropped.
    virtual void componentRemoved(ReportComponent *component) { Q_UNUSED(component) }

signals:
    // A property changed.
    void changed();

protected:
    // Sets a property's member and signals the change when the value is new.
    template <class T, class V> void assign(T &member, V &&value)
    {
        if (member == value)
            return;
        member = std::forward<V>(value);
        emit changed();
    }

private:
    Report *m_owner = nullptr;
    QVariant m_tag;
};

} // namespace dorvane
