/*
 * Runs the gradient editor over a private copy of a gradient. The spin boxes, the style list and
 * the colour list's actions each write one setting into that copy, then changed() refills every
 * control from the copy and repaints the preview, which paints the same copy through a reference.
 * fill() blocks the setting controls' signals so that refilling never feeds values back into the
 * copy. edit() builds the window, runs it modally and hands the copy back only on OK.
 */
#include "report/windows/gradienteditor.h"

#include "common/colors.h"
#include "report/powers.h"
#include "widgets/errorguard.h"

#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace dorvane {

namespace {

// The gradient painted over the whole widget.
class GradientPreview : public QWidget
{
public:
    // The preview paints through a reference, so each repaint shows the gradient's current values;
    // the editor hands it its own working copy.
    GradientPreview(const TOvGradient &gradient, QWidget *parent)
        : QWidget(parent), m_gradient(gradient)
    {
        setMinimumSize(160, 120);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The gradient fills the whole widget rectangle, so the preview grows with the dialog.
        m_gradient.paint(painter, QRectF(rect()));
    }

private:
    const TOvGradient &m_gradient;
};

// A 16 by 16 pixel square of the colour, shown as the icon beside the colour's text in the list.
QIcon swatch(TColor color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(toQColor(color));
    return QIcon(pixmap);
}

} // namespace

// The style list's index is cast straight to TOvGradient::Style in its handler, and fill() selects
// int(style()), so this order must follow the enum.
QStringList TGradientEditor::styleNames()
{
    return {QStringLiteral("Circle"),           QStringLiteral("Vertical lines"),
            QStringLiteral("Horizontal lines"), QStringLiteral("Rectangle"),
            QStringLiteral("Ellipse"),          QStringLiteral("Angled lines")};
}

TGradientEditor::TGradientEditor(const TOvGradient &gradient, QWidget *parent) : QDialog(parent)
{
    // The values only: the hook that repaints the gradient's control stays
    // with the original.
    assignGradient(m_gradient, gradient);
    setWindowTitle(QStringLiteral("Gradient Editor"));
    setObjectName(QStringLiteral("TGradientEditor"));

    m_colors = new QListWidget(this);
    m_colors->setObjectName(QStringLiteral("ColorList"));
    m_colors->setContextMenuPolicy(Qt::CustomContextMenu);
    m_count = new QSpinBox(this);
    m_count->setObjectName(QStringLiteral("ColorCount"));
    // Colour count 2 to 10; the spin box clamps anything typed outside this range.
    m_count->setRange(2, 10);
    m_style = new QComboBox(this);
    m_style->setObjectName(QStringLiteral("Style"));
    m_style->addItems(styleNames());
    m_angle = new QSpinBox(this);
    m_angle->setObjectName(QStringLiteral("LineAngle"));
    m_angle->setRange(1, 89);
    m_width = new QSpinBox(this);
    m_width->setObjectName(QStringLiteral("LineWidth"));
    m_width->setRange(2, 10);
    // The preview gets the working copy, so every edit shows in it without copying.
    m_preview = new GradientPreview(m_gradient, this);
    m_preview->setObjectName(QStringLiteral("Preview"));

    auto *settings = new QFormLayout;
    settings->addRow(QStringLiteral("# of colors"), m_count);
    settings->addRow(QStringLiteral("Style"), m_style);
    settings->addRow(QStringLiteral("Line Angle"), m_angle);
    settings->addRow(QStringLiteral("Line width"), m_width);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Colors"), this));
    left->addWidget(m_colors);
    left->addLayout(settings);
    auto *top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(m_preview, 1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);

    // Each setting handler writes one value into the copy and calls changed(); a new colour count,
    // for example, is then shown as a rebuilt colour list with that many entries.
    connect(m_count, &QSpinBox::valueChanged, this, guarded(this, [this](int count) {
                m_gradient.setColorCount(count);
                changed();
            }));
    connect(m_style, &QComboBox::currentIndexChanged, this, guarded(this, [this](int style) {
                m_gradient.setStyle(TOvGradient::Style(style));
                changed();
            }));
    connect(m_angle, &QSpinBox::valueChanged, this, guarded(this, [this](int angle) {
                m_gradient.setLineAngle(angle);
                changed();
            }));
    connect(m_width, &QSpinBox::valueChanged, this, guarded(this, [this](int width) {
                m_gradient.setLineSize(width);
                changed();
            }));
    connect(m_colors, &QListWidget::itemDoubleClicked, this,
            guarded(this, [this](QListWidgetItem *item) { chooseColor(m_colors->row(item)); }));
    connect(m_colors, &QListWidget::customContextMenuRequested, this,
            guarded(this, [this](const QPoint &pos) {
                // A right click below the last colour hits no item, gives row -1 and opens no
                // menu.
                const int row = m_colors->indexAt(pos).row();
                if (row < 0)
                    return;
                QMenu menu(this);
                QAction *copy = menu.addAction(QStringLiteral("&Copy color"));
                QAction *paste = menu.addAction(QStringLiteral("&Paste color"));
                // exec() blocks until the menu closes; dismissing it returns null, which matches
                // neither action, so nothing changes.
                QAction *chosen = menu.exec(m_colors->viewport()->mapToGlobal(pos));
                if (chosen == copy)
                    copyColor(row);
                else if (chosen == paste)
                    pasteColor(row);
            }));
    fill();
}

void TGradientEditor::fill()
{
    // Setting the values would fire valueChanged and currentIndexChanged, rerunning the handlers
    // and calling changed() again from inside fill(); the blockers stop that for this scope.
    const QSignalBlocker a(m_count), b(m_style), c(m_angle), d(m_width);
    m_count->setValue(m_gradient.colorCount());
    m_style->setCurrentIndex(int(m_gradient.style()));
    m_angle->setValue(m_gradient.lineAngle());
    m_width->setValue(m_gradient.lineSize());
    // Keeps the selected colour across the rebuild: row 7 selected and the count cut to 3 gives
    // min(7, 2) = 2, the last colour; no selection (-1) stays -1.
    const int current = m_colors->currentRow();
    m_colors->clear();
    for (TColor color : m_gradient.colors())
        m_colors->addItem(new QListWidgetItem(swatch(color), colorToString(color)));
    m_colors->setCurrentRow(std::min(current, m_colors->count() - 1));
}

void TGradientEditor::changed()
{
    fill();
    m_preview->update();
}

void TGradientEditor::copyColor(int index)
{
    // The text is QColor::name(), the "#rrggbb" form, which pasteColor() can read back.
    QGuiApplication::clipboard()->setText(toQColor(m_gradient.color(index)).name());
}

void TGradientEditor::pasteColor(int index)
{
    // QColor parses the trimmed clipboard text; text it cannot read gives an invalid colour and
    // the gradient stays as it is.
    const QColor color(QGuiApplication::clipboard()->text().trimmed());
    if (!color.isValid())
        return;
    m_gradient.setColor(index, fromQColor(color));
    changed();
}

void TGradientEditor::chooseColor(int index)
{
    // getColor() returns an invalid colour when the colour window is cancelled, which leaves the
    // colour unchanged.
    const QColor chosen = QColorDialog::getColor(toQColor(m_gradient.color(index)), this);
    if (!chosen.isValid())
        return;
    m_gradient.setColor(index, fromQColor(chosen));
    changed();
}

std::optional<TOvGradient> TGradientEditor::edit(const TOvGradient &gradient, QWidget *parent)
{
    // The editor lives on the stack; on OK its working copy is copied out before it is destroyed.
    TGradientEditor editor(gradient, parent);
    if (editor.exec() != QDialog::Accepted)
        return std::nullopt;
    return editor.gradient();
}

} // namespace dorvane
