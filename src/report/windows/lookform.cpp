/*
 * Builds the look window from the list of controls a LookEditor gives: each LookControl becomes a
 * check box, spin box, combo box, colour panel with a "..." button, or push button, placed by kind
 * and by group. A control's change goes to the editor's setValue() and is always followed by
 * showValues(), which rereads every value from the editor, so the controls show what the editor
 * kept. The sample paints the editor's own label, so each kept change shows at once. Only done()
 * with Accepted calls the editor's accept().
 */
#include "report/windows/lookform.h"

#include "common/colors.h"
#include "common/picture.h"
#include "report/ovqrlabel.h"
#include "report/windows/gradienteditor.h"
#include "report/windows/stylesample.h"
#include "widgets/errorguard.h"
#include "widgets/windowhelpers.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvane {

namespace {

using Kind = LookControl::Kind;

// These kinds have no value to show in the form; their buttons go in the bottom row beside OK and
// Cancel.
bool isButton(Kind kind)
{
    return kind == Kind::Font || kind == Kind::Gradient || kind == Kind::Image;
}

} // namespace

TLookForm::TLookForm(const LookRefs &refs, LookWindow window, QWidget *parent)
    : QDialog(parent), m_editor(refs, window)
{
    setWindowTitle(LookEditor::windowCaption());
    setObjectName(window == LookWindow::Text ? QStringLiteral("TQRVPropsForm")
                                             : QStringLiteral("TQRVGradForm"));

    // The sample over a panel that says "background", which shows where
    // the look is transparent.
    auto *preview = new QLabel(QStringLiteral("background"), this);
    preview->setObjectName(QStringLiteral("PreviewPanel"));
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::Panel);
    preview->setFrameShadow(QFrame::Sunken);
    preview->setMinimumSize(275, window == LookWindow::Text ? 70 : 50);
    // The sample paints the editor's label instead of its own, so every value the editor keeps
    // shows on the next repaint without copying.
    m_sample = TStyleSample::insetInto(preview);
    m_sample->setObjectName(QStringLiteral("Sample"));
    m_sample->setShownLabel(&m_editor.sample());

    // QHash keeps no order, so groupOrder records the group boxes in the order their first control
    // appears, and the boxes are laid out in that order.
    QHash<QString, QGroupBox *> groups;
    QList<QGroupBox *> groupOrder;
    auto *general = new QFormLayout;
    auto *checks = new QGridLayout;
    auto *buttonRow = new QHBoxLayout;
    int checkCount = 0;
    for (const LookControl &c : m_editor.controls()) {
        QWidget *made = build(c);
        m_controls.insert(c.name, made);
        // Buttons never join a group or the form, whatever their group says.
        if (isButton(c.kind)) {
            buttonRow->addWidget(made);
            continue;
        }
        QWidget *field = made;
        if (c.kind == Kind::Color) {
            // The panel and its "..." button on one row.
            field = new QWidget(this);
            auto *row = new QHBoxLayout(field);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(made, 1);
            auto *choose = new QToolButton(field);
            choose->setObjectName(c.name + QStringLiteral("Button"));
            choose->setText(QStringLiteral("..."));
            // The name is captured by value, since c is only a reference into the editor's list.
            const QString name = c.name;
            connect(choose, &QToolButton::clicked, this,
                    guarded(this, [this, name] { runButton(name); }));
            row->addWidget(choose);
        }
        if (!c.group.isEmpty()) {
            // A reference into the hash, so the box made the first time a group name is seen is
            // stored for its later controls; "Frame lines" gets the object name "FramelinesGroup".
            QGroupBox *&box = groups[c.group];
            if (!box) {
                box = new QGroupBox(c.group, this);
                box->setObjectName(QString(c.group).remove(u' ') + QStringLiteral("Group"));
                new QFormLayout(box);
                groupOrder << box;
            }
            auto *form = static_cast<QFormLayout *>(box->layout());
            // A check box carries its own caption, so it takes a whole row; other controls get the
            // caption as their label.
            if (c.kind == Kind::Check)
                form->addRow(made);
            else
                form->addRow(c.caption, field);
            continue;
        }
        if (c.kind == Kind::Check) {
            // Ungrouped check boxes fill a grid two wide: the first goes to row 0 column 0, the
            // second to row 0 column 1, the third to row 1 column 0.
            checks->addWidget(made, checkCount / 2, checkCount % 2);
            ++checkCount;
        } else {
            general->addRow(c.caption, field);
        }
    }

    auto *boxes = new QHBoxLayout;
    for (QGroupBox *box : groupOrder)
        boxes->addWidget(box, 0, Qt::AlignTop);
    auto *rest = new QVBoxLayout;
    rest->addLayout(general);
    rest->addLayout(checks);
    rest->addStretch();
    boxes->addLayout(rest);

    auto *okCancel = new QDialogButtonBox(this);
    QPushButton *ok = okCancel->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    okCancel->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelBtn"));
    connect(okCancel, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(okCancel, &QDialogButtonBox::rejected, this, &QDialog::reject);
    buttonRow->addStretch();
    buttonRow->addWidget(okCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(preview);
    layout->addLayout(boxes);
    layout->addLayout(buttonRow);
    // The controls were built empty; this loads the editor's values into them and paints the
    // sample.
    showValues();
}

TLookForm::~TLookForm() = default;

QWidget *TLookForm::build(const LookControl &c)
{
    const QString name = c.name;
    QWidget *made = nullptr;
    switch (c.kind) {
    // Check and spin use toggled and valueChanged, which also fire when showValues() sets them,
    // hence the signal blocker there; the combo uses activated, which fires only on a choice by
    // the user.
    case Kind::Check: {
        auto *box = new QCheckBox(c.caption, this);
        connect(box, &QCheckBox::toggled, this,
                guarded(this, [this, name](bool on) { controlChanged(name, on); }));
        made = box;
        break;
    }
    case Kind::Spin: {
        auto *spin = new QSpinBox(this);
        spin->setRange(c.min, c.max);
        connect(spin, &QSpinBox::valueChanged, this,
                guarded(this, [this, name](int value) { controlChanged(name, value); }));
        made = spin;
        break;
    }
    case Kind::Choice: {
        auto *combo = new QComboBox(this);
        combo->addItems(c.choices);
        connect(combo, &QComboBox::activated, this,
                guarded(this, [this, name](int index) { controlChanged(name, index); }));
        made = combo;
        break;
    }
    // A colour panel returns early, without the name or hint: it has no signal of its own, its
    // name gets the "Panel" suffix and the constructor adds its "..." button.
    case Kind::Color: {
        auto *panel = new QFrame(this);
        panel->setFrameShape(QFrame::Box);
        panel->setMinimumSize(40, 20);
        panel->setObjectName(name + QStringLiteral("Panel"));
        return panel;
    }
    case Kind::Font:
    case Kind::Gradient:
    case Kind::Image: {
        auto *button = new QPushButton(c.caption, this);
        connect(button, &QPushButton::clicked, this,
                guarded(this, [this, name] { runButton(name); }));
        made = button;
        break;
    }
    }
    // Every other kind sets made in its case above.
    made->setObjectName(name);
    if (!c.hint.isEmpty())
        made->setToolTip(c.hint);
    return made;
}

void TLookForm::controlChanged(const QString &name, const QVariant &value)
{
    // A value the sample refuses shows again as the sample has it.
    struct Reshow
    {
        TLookForm *form;
        ~Reshow() { form->showValues(); }
    } reshow{this};
    m_editor.setValue(name, value);
}

void TLookForm::showValues()
{
    for (const LookControl &c : m_editor.controls()) {
        QWidget *w = m_controls.value(c.name);
        // Setting a check box or spin box would fire its signal and call controlChanged() again;
        // the blocker stops that while the value is shown.
        const QSignalBlocker quiet(w);
        const QVariant v = m_editor.value(c.name);
        switch (c.kind) {
        case Kind::Check:
            static_cast<QCheckBox *>(w)->setChecked(v.toBool());
            break;
        case Kind::Spin:
            static_cast<QSpinBox *>(w)->setValue(v.toInt());
            break;
        case Kind::Choice:
            static_cast<QComboBox *>(w)->setCurrentIndex(v.toInt());
            break;
        case Kind::Color:
            setBackgroundColor(w, toQColor(v.value<TColor>()));
            break;
        // Font, gradient and image buttons show no value.
        default:
            break;
        }
    }
    m_sample->update();
}

void TLookForm::runButton(const QString &name)
{
    // A name the editor does not know does nothing.
    const LookControl *c = m_editor.control(name);
    if (!c)
        return;
    // The current value seeds each window, so the dialog opens on what the look has now.
    const QVariant current = m_editor.value(name);
    QVariant chosen;
    switch (c->kind) {
    case Kind::Color: {
        const QColor color = QColorDialog::getColor(toQColor(current.value<TColor>()), this,
                                                    QString(c->caption).remove(u'&'));
        if (!color.isValid())
            return;
        chosen = QVariant::fromValue(fromQColor(color));
        break;
    }
    case Kind::Font: {
        const FontSpec font = current.value<FontSpec>();
        bool ok = false;
        const QFont picked = QFontDialog::getFont(&ok, font.toQFont(), this);
        if (!ok)
            return;
        // The font window picks no colour, so the look's font colour is kept from the current
        // value.
        chosen = QVariant::fromValue(FontSpec::fromQFont(picked, font.color));
        break;
    }
    case Kind::Gradient: {
        const std::optional<TOvGradient> gradient =
            TGradientEditor::edit(current.value<TOvGradient>(), this);
        if (!gradient)
            return;
        chosen = QVariant::fromValue(*gradient);
        break;
    }
    // A picture also turns on "ImageArt" when the editor has such a value, so the chosen picture
    // is shown; this case sets and shows the values itself and returns.
    case Kind::Image: {
        const QString path = askImageFile(this);
        if (path.isEmpty())
            return;
        // Kept as a bitmap whatever the file's format: the art text draws
        // bitmaps.
        chosen = QVariant::fromValue(Picture::fromImage(readPictureFile(path).image()));
        m_editor.setValue(name, chosen);
        if (m_editor.has(QStringLiteral("ImageArt")))
            m_editor.setValue(QStringLiteral("ImageArt"), true);
        showValues();
        return;
    }
    default:
        return;
    }
    m_editor.setValue(name, chosen);
    showValues();
}

void TLookForm::done(int result)
{
    // The editor's accept() runs before the window closes; if it throws, QDialog::done() is not
    // reached and the window stays open.
    if (result == QDialog::Accepted)
        m_editor.accept();
    QDialog::done(result);
}

// Runs the window modally on the stack; the look changes only through the editor's accept() in
// done().
bool TQRVPropsForm::EditLook(const LookRefs &refs, QWidget *parent)
{
    TQRVPropsForm form(refs, parent);
    return form.exec() == QDialog::Accepted;
}

bool TQRVGradForm::EditLook(const LookRefs &refs, QWidget *parent)
{
    TQRVGradForm form(refs, parent);
    return form.exec() == QDialog::Accepted;
}

bool editLook(const LookRefs &refs, LookWindow window, QWidget *parent)
{
    // LookWindow::Text picks the text look window; every other value picks the other window.
    return window == LookWindow::Text ? TQRVPropsForm::EditLook(refs, parent)
                                      : TQRVGradForm::EditLook(refs, parent);
}

// The "Pictures" filter lists every format the image reader supports: formats bmp and png give
// "Pictures (*.bmp *.png)".
QString askImageFile(QWidget *parent)
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString filter =
        QStringLiteral("Bitmaps (*.bmp);;Pictures (%1);;All files (*)").arg(patterns.join(u' '));
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("Open image"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), filter);
}

} // namespace dorvane
