#pragma once

#include "common/colors.h"
#include "common/displayformat.h"
#include "common/picture.h"
#include "report/lookeditor.h"
#include "report/reportelements.h"
#include "reportdesigner/designcommands.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace dorvane {

class DataSet;
class ReportComponent;
class ReportDesignerController;

// What an item of the property dialog is.
enum class PropKind {
    Text,          // an edit of a text property
    Name,          // the component's name: letters, digits and "_"
    Number,        // millimetres, three decimals
    Integer,       // a whole number between min and max
    Check,         // a boolean property
    InvertedCheck, // a boolean property shown the other way round
    Choice,        // a list of captions, each standing for one value
    Field,         // a field of the report's data
    Color,         // a colour panel with a "..." button
    Expression,    // a report expression with a "..." button
    Picture,       // a button that loads a picture file
    Heading,       // a caption only
    Lines,         // a button that opens the rich text editor on lines of text
    Sample,        // the look's sample panel
    Look,          // the sample's "..." button: the look window
};

// One item of the dialog and the property it names.
struct PropItem
{
    QString key; // the item's name in the dialog ("CtrlName", "SLeft", ...)
    QString caption;
    PropKind kind = PropKind::Text;
    QByteArray property; // none for headings, buttons and the sample
    QString tab;         // "Basic" or the class's own tab
    QStringList choices; // Choice and Field: the captions
    QVariantList values; // Choice: the value each caption stands for
    double min = 0;      // Number and Integer: the range a value must keep
    double max = 0;
    bool enabled = true;
    QString hint; // why a disabled item is disabled
};

// The property dialog of a band or control described from the report
// model's properties: a "Basic" tab (name, geometry, the look's sample) and
// a tab of the component's class, each item naming the property it edits.
// The dialog shows the texts, lets the user type, and hands the typed
// texts back; the changed items become one undo step.
//
// Texts: a check is "1" or "0", a choice or field its caption, a number
// has three decimals with the dialog's decimal separator, a colour, a
// picture and a rich text's lines are held here (setColor, setPicture,
// setLines) and their items have no text.
class PropertyForm
{
public:
    // fields: the data's fields as a field list offers them (see
    // fieldChoices).
    PropertyForm(const ReportDesignerController &designer, ReportComponent &component,
                 const QStringList &fields, const FormatSettings &fs = FormatSettings());

    ReportComponent &component() const { return m_component; }
    // "name: class".
    QString windowCaption() const { return m_caption; }
    // The class's tab ("Label", "DB Text", ... "Band").
    QString classTab() const { return m_classTab; }
    const std::vector<PropItem> &items() const { return m_items; }
    const PropItem *item(const QString &key) const;
    // The text an item starts with.
    QString text(const QString &key) const { return m_texts.value(key); }

    TColor color(const QString &key) const { return m_colors.value(key); }
    void setColor(const QString &key, TColor color) { m_colors.insert(key, color); }
    // A picture loaded for the image (none: the image keeps its own).
    const std::optional<Picture> &picture() const { return m_picture; }
    void setPicture(const Picture &picture) { m_picture = picture; }
    // The text lines of a rich text as edited here, else as the component
    // has them.
    QStringList lines() const;
    void setLines(const QStringList &lines) { m_lines = lines; }

    // The component's look, recorded when the form was made, as the look
    // window edits it (the sample shows it) and in which window.  The
    // settings the look window changed join the typed ones and win over
    // them.
    LookRefs lookRefs() const { return LookRefs::of(m_look.get()); }
    LookWindow lookWindow() const;

    // The settings the typed texts change, in item order.  Raises the
    // message the user reads, naming the item, for a number that does not
    // parse or is out of range, a name the component cannot take, an
    // expression the report's parser refuses or a choice not in its list.
    std::vector<PropertyChange> changes(const QHash<QString, QString> &typed) const;
    // The changes as one step of the designer's undo stack.
    void apply(ReportDesignerController &designer, const QHash<QString, QString> &typed) const;

    // The fields a field list offers: data fields of the types a report
    // prints as text (no bytes, no blobs, memos, pictures, OLE or cursors),
    // ";"-separated in the dialog.
    static QStringList fieldChoices(const DataSet &data);

private:
    void add(PropItem item, const QString &text = QString());
    QVariant valueOf(const PropItem &item, const QString &text) const;
    // The properties the look window changed: both looks applied to fresh
    // controls of the component's class, and what differs between them.
    std::vector<PropertyChange> lookChanges() const;

    const ReportDesignerController &m_designer;
    ReportComponent &m_component;
    FormatSettings m_fs;
    QString m_caption;
    QString m_classTab;
    std::vector<PropItem> m_items;
    QHash<QString, QString> m_texts;
    QHash<QString, TColor> m_colors;
    std::optional<Picture> m_picture;
    std::unique_ptr<TWBasicCtrl> m_recorded; // the look as the component had it
    std::unique_ptr<TWBasicCtrl> m_look;     // as the look window left it
    std::optional<QStringList> m_lines;
};

} // namespace dorvane
