#pragma once

#include "report/lookeditor.h"

#include <QDialog>
#include <QHash>
#include <QString>

class QWidget;

namespace dorvane {

class TStyleSample;

// "Visual properties": the controls of a look editor over its sample, laid
// out in groups; every change shows on the sample at once, OK writes the
// look back into the references, Cancel leaves them alone.  The colour
// buttons open the colour window, "&Font" the font window, the gradient
// buttons the gradient editor and "Image..." a picture file, kept as a
// bitmap.
class TLookForm : public QDialog
{
    Q_OBJECT

public:
    TLookForm(const LookRefs &refs, LookWindow window, QWidget *parent = nullptr);
    ~TLookForm() override;

    LookEditor &editor() { return m_editor; }
    TStyleSample *sample() const { return m_sample; }

    // What a button of a control does: the colour, font, gradient or
    // picture window, its result given to the sample.
    void runButton(const QString &name);

protected:
    void done(int result) override;

private:
    QWidget *build(const LookControl &control);
    void controlChanged(const QString &name, const QVariant &value);
    void showValues();

    LookEditor m_editor;
    TStyleSample *m_sample = nullptr;
    QHash<QString, QWidget *> m_controls;
};

// The window of text looks: cells, labels, data texts, system data,
// expressions.
class TQRVPropsForm : public TLookForm
{
    Q_OBJECT

public:
    explicit TQRVPropsForm(const LookRefs &refs, QWidget *parent = nullptr)
        : TLookForm(refs, LookWindow::Text, parent)
    {}
    static bool EditLook(const LookRefs &refs, QWidget *parent = nullptr);
};

// The window of the other looks: bands, shapes, images, rich texts, check
// boxes, shadow rectangles.
class TQRVGradForm : public TLookForm
{
    Q_OBJECT

public:
    explicit TQRVGradForm(const LookRefs &refs, QWidget *parent = nullptr)
        : TLookForm(refs, LookWindow::Gradient, parent)
    {}
    static bool EditLook(const LookRefs &refs, QWidget *parent = nullptr);
};

// The window of that kind on the references; true when closed with OK.
bool editLook(const LookRefs &refs, LookWindow window, QWidget *parent = nullptr);

// The picture file an "Image..." button reads (empty: cancelled), starting
// in the documents folder.
QString askImageFile(QWidget *parent);

} // namespace dorvane
