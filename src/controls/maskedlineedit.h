#pragma once

#include "widgets/editmask.h"

#include <QLineEdit>

namespace dorvane {

class Field;

// A line edit under an edit mask of the classic form ("mask;save;blank"):
// typing follows the mask, and value() is what the mask's rules keep of
// the shown text (literal characters saved or not, unfilled places as
// spaces).  A character that does not fit the place at the caret is
// refused.  Without a mask it is a plain line edit and value() is text().
class MaskedLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MaskedLineEdit(QWidget *parent = nullptr);

    const QString &editMask() const { return m_maskText; }
    void setEditMask(const QString &mask, QChar dateSeparator = QLatin1Char('/'),
                     QChar timeSeparator = QLatin1Char(':'));
    // A field's mask, with the separators of its data set's settings; no
    // field or no mask clears it.
    void setFieldMask(const Field *field);
    bool isMasked() const { return !m_mask.qtMask.isEmpty(); }

    QString value() const;
    void setValue(const QString &value);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_maskText;
    EditMask m_mask;
};

} // namespace dorvane
