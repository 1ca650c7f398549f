#include "dialogs/rtfeditor.h"

#include "common/errors.h"
#include "common/fontspec.h"
#include "common/program.h"
#include "common/rtf.h"
#include "dialogs/inputdlg.h"
#include "dialogs/rtffinddialog.h"
#include "dialogs/rtfruler.h"
#include "widgets/errorguard.h"
#include "widgets/windowhelpers.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvane {

namespace {

const QString kFileFilter =
    QStringLiteral("Rich Text Files (*.rtf *.RTF);;Text Files (*.txt *.TXT)");

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// The tool bar's own pictures: lines of text aligned, or bulleted.
QIcon linesIcon(Qt::Alignment alignment, bool bullets = false)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 1));
    const int widths[] = {12, 8, 12, 6};
    for (int i = 0; i < 4; ++i) {
        const int y = 3 + i * 3;
        int w = bullets ? 9 : widths[i];
        int x = 2;
        if (alignment & Qt::AlignHCenter)
            x = 8 - w / 2;
        else if (alignment & Qt::AlignRight)
            x = 14 - w;
        if (bullets) {
            p.fillRect(2, y - 1, 2, 2, Qt::black);
            x = 5;
        }
        p.drawLine(x, y, x + w, y);
    }
    return QIcon(pixmap);
}

} // namespace

// The questions and messages of the window: the input dialog for the text
// format, the question window, file windows and the exception window.
class TRTFEditor::Prompts : public RtfEditorPrompts
{
public:
    explicit Prompts(TRTFEditor &window) : m_window(window) {}

    int askTextFormat(int preselected) override
    {
        TInputDLG dlg;
        dlg.setFormWidth(300);
        dlg.setFormCaption(QStringLiteral("Text format"));
        dlg.setCaption(QStringLiteral("Text format"));
        QFont title(FontSpec::substituteFamily(QStringLiteral("Handel Gothic CE")));
        title.setPointSize(16);
        dlg.setTitleFont(title);
        dlg.setTitleColor(Qt::red);
        QFont controls(FontSpec::substituteFamily(QStringLiteral("MS Sans Serif")));
        controls.setPixelSize(10);
        dlg.setCtrlFont(controls);
        dlg.addRadio(QStringLiteral("Style"), QStringLiteral("Text format"), true, 300, preselected,
                     QStringLiteral("Rich text format;Plain text"));
        if (!dlg.execute())
            return -1;
        return dlg.asInteger(QStringLiteral("Style"));
    }

    bool askSaveWithout(const QString &parts) override
    {
        return ConfirmBox(QStringLiteral("This text holds %1, which the editor cannot keep. Save "
                                         "without them?")
                              .arg(parts),
                          QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                          &m_window) == QMessageBox::Yes;
    }

    Answer askSaveChanges(const QString &fileName) override
    {
        switch (ConfirmBox(QStringLiteral("Save changes to %1?").arg(fileName),
                           QMessageBox::Question,
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                           QMessageBox::Yes, &m_window)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
        }
    }

    bool askOverwrite(const QString &fileName) override
    {
        return ConfirmBox(QStringLiteral("Overwrite %1").arg(fileName), QMessageBox::Question,
                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No,
                          &m_window) == QMessageBox::Yes;
    }

    QString askSaveFileName(const QString &current) override
    {
        QFileDialog dialog(&m_window, QStringLiteral("Save As"),
                           current.isEmpty() ? documentsFolder() : current, kFileFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The editor asks before overwriting, with its own question.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(QStringLiteral("rtf"));
        connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
            dialog.setDefaultSuffix(filter.startsWith(QLatin1String("Text"))
                                        ? QStringLiteral("txt")
                                        : QStringLiteral("rtf"));
        });
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    }

    // Over the window, or over its parent before it shows (a field refused
    // before the window opens).
    void showError(const QString &message) override
    {
        dorvane::showError(message, m_window.isVisible() ? &m_window : m_window.parentWidget());
    }

    void showInformation(const QString &message) override
    {
        QMessageBox::information(&m_window, m_window.windowTitle(), message);
    }

private:
    TRTFEditor &m_window;
};

// The text: paste and drops go through the editor's core, so that what is
// shown is what is stored; a file dropped on it is opened.
class TRTFEditor::TextEdit : public QTextEdit
{
public:
    TextEdit(RtfEditorCore &core, TRTFEditor &window)
        : QTextEdit(&window), m_core(core), m_window(window)
    {}

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override
    {
        return source->hasText() || source->hasHtml() || source->hasUrls() ||
               source->hasFormat(QStringLiteral("text/rtf")) ||
               source->hasFormat(QStringLiteral("application/rtf"));
    }

    void insertFromMimeData(const QMimeData *source) override
    {
        if (source->hasUrls() && !source->urls().isEmpty() &&
            source->urls().constFirst().isLocalFile()) {
            m_window.loadDroppedFile(source->urls().constFirst().toLocalFile());
            return;
        }
        QTextCursor cursor = textCursor();
        m_core.paste(cursor, *source);
        setTextCursor(cursor);
        ensureCursorVisible();
    }

private:
    RtfEditorCore &m_core;
    TRTFEditor &m_window;
};

TRTFEditor::TRTFEditor(QWidget *parent)
    : QDialog(parent), m_prompts(std::make_unique<Prompts>(*this)),
      m_core(std::make_unique<RtfEditorCore>(*m_prompts))
{
    setObjectName(QStringLiteral("RTFEditor"));
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    resize(644, 465);

    m_editor = new TextEdit(*m_core, *this);
    m_editor->setObjectName(QStringLiteral("Editor"));
    m_editor->setDocument(&m_core->document());
    m_editor->setFont(rtfDefaultFont());
    m_core->setDpi(m_editor->logicalDpiX());
    // The text sits 6 pixels in from the left and right.
    m_core->document().setDocumentMargin(6);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editor->setAcceptDrops(true);
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, Qt::black);
    m_editor->setPalette(palette);

    m_ruler = new RtfRuler(this);
    m_ruler->setObjectName(QStringLiteral("Ruler"));
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    m_statusBar->setSizeGripEnabled(false);
    m_rowColumn = new QLabel(this);
    m_rowColumn->setObjectName(QStringLiteral("RowColumnPanel"));
    // Wide enough for the longest texts in the status bar's font.
    m_rowColumn->setFixedWidth(
        m_rowColumn->fontMetrics().horizontalAdvance(RtfEditorCore::rowColumnText(99999, 99999)) +
        8);
    m_modified = new QLabel(this);
    m_modified->setObjectName(QStringLiteral("ModifiedPanel"));
    m_modified->setFixedWidth(60);
    m_modified->setAlignment(Qt::AlignCenter);
    m_third = new QLabel(this);
    m_third->setFixedWidth(50);
    m_statusBar->addWidget(m_rowColumn);
    m_statusBar->addWidget(m_modified);
    m_statusBar->addWidget(m_third);

    buildToolBar();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_formatBar);
    layout->addWidget(m_ruler);
    layout->addWidget(m_editor, 1);
    layout->addWidget(m_statusBar);

    m_find = new RtfFindDialog(this);
    connect(m_find, &RtfFindDialog::findNext, this, guarded(this, &TRTFEditor::findNextClicked));
    connect(m_find, &RtfFindDialog::replace, this, guarded(this, &TRTFEditor::replaceClicked));
    connect(m_find, &RtfFindDialog::replaceAll, this,
            guarded(this, &TRTFEditor::replaceAllClicked));

    QTextDocument &doc = m_core->document();
    connect(m_editor, &QTextEdit::cursorPositionChanged, this, &TRTFEditor::updateToolBar);
    connect(m_editor, &QTextEdit::selectionChanged, this, &TRTFEditor::updateToolBar);
    connect(m_editor, &QTextEdit::currentCharFormatChanged, this, &TRTFEditor::updateToolBar);
    connect(&doc, &QTextDocument::undoAvailable, action(QStringLiteral("UndoButton")),
            &QAction::setEnabled);
    connect(&doc, &QTextDocument::modificationChanged, this, [this](bool modified) {
        m_modified->setText(modified ? QStringLiteral("Modified") : QString());
    });
    connect(m_core.get(), &RtfEditorCore::fileNameChanged, this, &TRTFEditor::updateCaption);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TRTFEditor::updatePaste);
    connect(m_ruler, &RtfRuler::markerDropped, this, guarded(this, &TRTFEditor::markerDropped));
    connect(m_editor->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TRTFEditor::updateRuler);
    setWindowTitle(programTitle());
    updateToolBar();
    updatePaste();
}

TRTFEditor::~TRTFEditor()
{
    // The document is the core's; the editor must let go of it first.
    delete m_editor;
    m_editor = nullptr;
}

QAction *TRTFEditor::addAction(const char *name, const QString &text, const QString &hint,
                               const QIcon &icon, bool checkable)
{
    QAction *a = m_bar->addAction(icon, text);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint.section(u'\n', 0, 0));
    a->setStatusTip(hint.section(u'\n', -1));
    a->setCheckable(checkable);
    if (QWidget *button = m_bar->widgetForAction(a))
        button->setObjectName(QString::fromLatin1(name));
    return a;
}

QTextEdit *TRTFEditor::editor() const
{
    return m_editor;
}

QAction *TRTFEditor::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

void TRTFEditor::buildToolBar()
{
    // Two rows, so that every button shows in a window of 644 pixels: the
    // files, editing, Find, OK and Cancel; then the looks of the text.
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_formatBar = new QToolBar(this);
    m_formatBar->setObjectName(QStringLiteral("FormatBar"));
    for (QToolBar *bar : {m_toolBar, m_formatBar}) {
        bar->setIconSize(QSize(16, 16));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    m_bar = m_toolBar;
    QStyle *s = style();
    auto on = [this](QAction *a, auto f) {
        connect(a, &QAction::triggered, this, guarded(this, f));
    };

    on(addAction("NewBtn", QStringLiteral("New"), QStringLiteral("New document"),
                 s->standardIcon(QStyle::SP_FileIcon)),
       &TRTFEditor::newClicked);
    on(addAction("OpenButton", QStringLiteral("Open"), QStringLiteral("Load file"),
                 s->standardIcon(QStyle::SP_DialogOpenButton)),
       &TRTFEditor::openClicked);
    on(addAction("SaveAsBtn", QStringLiteral("Save As"), QStringLiteral("Save As")),
       [this] { m_core->saveAs(); });
    on(addAction("SaveButton", QStringLiteral("Save"), QStringLiteral("Save file to disk"),
                 s->standardIcon(QStyle::SP_DialogSaveButton)),
       [this] { m_core->save(); });
    on(addAction("PrintButton", QStringLiteral("Print"), QStringLiteral("Print document")),
       &TRTFEditor::printClicked);
    m_toolBar->addSeparator();
    QAction *undo =
        addAction("UndoButton", QStringLiteral("Undo"), QStringLiteral("Undo\nRevert last action"),
                  s->standardIcon(QStyle::SP_ArrowBack));
    undo->setEnabled(false);
    on(undo, [this] { m_editor->undo(); });
    on(addAction("CutButton", QStringLiteral("Cut"),
                 QStringLiteral("Cut\nDelete selected part of document")),
       [this] { m_editor->cut(); });
    on(addAction("CopyButton", QStringLiteral("Copy"),
                 QStringLiteral("Copy\nCopy selected part of document")),
       [this] { m_editor->copy(); });
    on(addAction("PasteButton", QStringLiteral("Paste"),
                 QStringLiteral("Paste\nPaste from clipboard")),
       [this] { m_editor->paste(); });
    m_toolBar->addSeparator();
    on(addAction("SearchBtn", QStringLiteral("Find"), QStringLiteral("Find"),
                 s->standardIcon(QStyle::SP_FileDialogContentsView)),
       &TRTFEditor::searchClicked);
    m_toolBar->addSeparator();
    QAction *ok = addAction("CloseBtn", QStringLiteral("OK"), QStringLiteral("OK"),
                            s->standardIcon(QStyle::SP_DialogOkButton));
    on(ok, &TRTFEditor::okClicked);
    QAction *cancel = addAction("ToolButton1", QStringLiteral("Cancel"), QStringLiteral("Cancel"),
                                s->standardIcon(QStyle::SP_DialogCancelButton));
    on(cancel, [this] { reject(); });
    for (QAction *a : {ok, cancel}) {
        if (auto *b = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(a)))
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }

    m_bar = m_formatBar;
    on(addAction("FontDlgBtn", QStringLiteral("Font..."), QStringLiteral("Font properties")),
       &TRTFEditor::fontDialogClicked);

    m_fontName = new QComboBox(m_formatBar);
    m_fontName->setObjectName(QStringLiteral("FontName"));
    m_fontName->setToolTip(QStringLiteral("Font name"));
    m_fontName->setStatusTip(QStringLiteral("Font name"));
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    m_fontName->addItems(families);
    m_fontName->setMinimumContentsLength(16);
    m_formatBar->addWidget(m_fontName);
    connect(m_fontName, &QComboBox::activated, this, guarded(this, [this](int index) {
                if (m_updating || index < 0)
                    return;
                QTextCharFormat f;
                f.setFontFamilies({m_fontName->itemText(index)});
                mergeFormat(f);
            }));

    m_fontSize = new QLineEdit(m_formatBar);
    m_fontSize->setObjectName(QStringLiteral("FontSize"));
    m_fontSize->setToolTip(QStringLiteral("Font size"));
    m_fontSize->setStatusTip(QStringLiteral("Font size"));
    m_fontSize->setFixedWidth(36);
    m_formatBar->addWidget(m_fontSize);
    connect(m_fontSize, &QLineEdit::returnPressed, this, guarded(this, &TRTFEditor::applyFontSize));
    auto step = [this](const char *name, Qt::ArrowType arrow, int by) {
        auto *b = new QToolButton(m_formatBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setArrowType(arrow);
        b->setAutoRaise(true);
        b->setFixedSize(14, 20);
        m_formatBar->addWidget(b);
        connect(b, &QToolButton::clicked, this, guarded(this, [this, by] {
                    const int size =
                        std::max(1, RtfEditorCore::fontSizeFrom(m_fontSize->text()) + by);
                    m_fontSize->setText(QString::number(size));
                    applyFontSize();
                }));
    };
    step("FontSizeUp", Qt::UpArrow, 1);
    step("FontSizeDown", Qt::DownArrow, -1);

    // Bold, italic and underline: a check button each, switching its look
    // of the selection or of what is typed next.
    struct Look
    {
        const char *name;
        QString text;
        QString hint;
        void (*showIn)(QFont &);
        void (*set)(QTextCharFormat &, bool);
    };
    const Look looks[] = {
        {"BoldButton", QStringLiteral("B"), QStringLiteral("Bold"),
         [](QFont &f) { f.setBold(true); },
         [](QTextCharFormat &c, bool on) { c.setFontWeight(on ? QFont::Bold : QFont::Normal); }},
        {"ItalicButton", QStringLiteral("I"), QStringLiteral("Italic"),
         [](QFont &f) { f.setItalic(true); },
         [](QTextCharFormat &c, bool on) { c.setFontItalic(on); }},
        {"UnderlineButton", QStringLiteral("U"), QStringLiteral("Underline"),
         [](QFont &f) { f.setUnderline(true); },
         [](QTextCharFormat &c, bool on) { c.setFontUnderline(on); }},
    };
    for (const Look &look : looks) {
        QAction *a = addAction(look.name, look.text, look.hint, QIcon(), true);
        QFont f = font();
        look.showIn(f);
        a->setFont(f);
        on(a, [this, set = look.set](bool checked) {
            if (m_updating)
                return;
            QTextCharFormat c;
            set(c, checked);
            mergeFormat(c);
        });
    }
    on(addAction("TextColorBtn", QStringLiteral("Colour"), QStringLiteral("Text colour")),
       [this] { colourClicked(false); });
    on(addAction("HighlightBtn", QStringLiteral("Highlight"), QStringLiteral("Highlight colour")),
       [this] { colourClicked(true); });
    m_formatBar->addSeparator();
    auto *alignments = new QActionGroup(this);
    const std::tuple<const char *, QString, Qt::Alignment> aligns[] = {
        {"LeftAlign", QStringLiteral("left alignment"), Qt::AlignLeft},
        {"CenterAlign", QStringLiteral("Center"), Qt::AlignHCenter},
        {"RightAlign", QStringLiteral("Right alignment"), Qt::AlignRight}};
    for (const auto &[name, hint, alignment] : aligns) {
        QAction *a = addAction(name, hint, hint, linesIcon(alignment), true);
        alignments->addAction(a);
        const Qt::Alignment to = alignment;
        on(a, [this, to] {
            if (!m_updating)
                setAlignment(to);
        });
    }
    m_formatBar->addSeparator();
    on(addAction("BulletsButton", QStringLiteral("Bullets"), QStringLiteral("Bullets"),
                 linesIcon(Qt::AlignLeft, true), true),
       [this](bool checked) {
           if (m_updating)
               return;
           QTextCursor c = m_editor->textCursor();
           RtfEditorCore::setBullets(c, checked);
           m_editor->setTextCursor(c);
           updateToolBar();
       });
}

bool TRTFEditor::EditLines(QStringList &lines, int mode)
{
    return m_core->editLines(lines, mode, [this] { return execute(); });
}

bool TRTFEditor::execute()
{
    m_editor->setReadOnly(m_core->isReadOnly());
    m_editor->moveCursor(QTextCursor::Start);
    setWindowState(windowState() | Qt::WindowMaximized);
    return exec() == QDialog::Accepted;
}

void TRTFEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_editor->setFocus();
    updatePaste();
    updateRuler();
}

void TRTFEditor::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    updateRuler();
}

bool TRTFEditor::event(QEvent *event)
{
    // Hints go into the status bar, as one panel while there is one.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        if (tip.isEmpty())
            m_statusBar->clearMessage();
        else
            m_statusBar->showMessage(tip);
        return true;
    }
    return QDialog::event(event);
}

void TRTFEditor::reject()
{
    bool leave = false;
    runGuarded(this, [&] { leave = m_core->canLeave(); });
    if (leave)
        QDialog::reject();
}

void TRTFEditor::okClicked()
{
    switch (m_core->ok()) {
    case RtfEditorCore::OkResult::Close:
        accept();
        break;
    case RtfEditorCore::OkResult::Cancel:
        QDialog::reject();
        break;
    case RtfEditorCore::OkResult::Keep:
        m_editor->setFocus();
        break;
    }
}

void TRTFEditor::updateToolBar()
{
    m_updating = true;
    const QTextCursor cursor = m_editor->textCursor();
    const RtfEditorCore::ToolbarState s = m_core->stateAt(cursor);
    action(QStringLiteral("BoldButton"))->setChecked(s.bold);
    action(QStringLiteral("ItalicButton"))->setChecked(s.italic);
    action(QStringLiteral("UnderlineButton"))->setChecked(s.underline);
    action(QStringLiteral("BulletsButton"))->setChecked(s.bullets);
    if (!m_fontSize->hasFocus())
        m_fontSize->setText(QString::number(s.size));
    // A face this machine lacks shows as the combo box's placeholder.
    m_fontName->setPlaceholderText(s.family);
    m_fontName->setCurrentIndex(m_fontName->findText(s.family, Qt::MatchFixedString));
    const char *align = (s.alignment & Qt::AlignHCenter) ? "CenterAlign"
                        : (s.alignment & Qt::AlignRight) ? "RightAlign"
                                                         : "LeftAlign";
    action(QString::fromLatin1(align))->setChecked(true);
    m_rowColumn->setText(RtfEditorCore::rowColumnText(s.row, s.column));
    action(QStringLiteral("CopyButton"))->setEnabled(s.hasSelection);
    action(QStringLiteral("CutButton"))->setEnabled(s.hasSelection && !m_editor->isReadOnly());
    updateRuler();
    m_updating = false;
}

void TRTFEditor::updateRuler()
{
    if (!m_ruler || !m_editor)
        return;
    const int margin = int(m_core->document().documentMargin());
    const QPoint viewport = m_editor->viewport()->mapTo(this, QPoint(0, 0));
    const int origin =
        viewport.x() - m_ruler->x() + margin - m_editor->horizontalScrollBar()->value();
    const int width = std::max(0, m_editor->viewport()->width() - 2 * margin);
    m_ruler->setGeometryOfText(origin, width, m_core->dpi());
    m_ruler->setMarks(RtfEditorCore::marksAt(m_editor->textCursor(), width));
}

void TRTFEditor::markerDropped(RtfEditorCore::Marker marker, int x)
{
    QTextCursor cursor = m_editor->textCursor();
    const int margin = int(m_core->document().documentMargin());
    RtfEditorCore::dropMarkerAt(cursor, marker, x,
                                std::max(0, m_editor->viewport()->width() - 2 * margin));
    m_editor->setTextCursor(cursor);
    updateToolBar();
}

void TRTFEditor::updateCaption()
{
    setWindowTitle(
        QStringLiteral("%1 - %2").arg(QFileInfo(m_core->fileName()).fileName(), programTitle()));
}

void TRTFEditor::updatePaste()
{
    action(QStringLiteral("PasteButton"))
        ->setEnabled(!m_editor->isReadOnly() && m_editor->canPaste());
}

void TRTFEditor::mergeFormat(const QTextCharFormat &format)
{
    m_editor->mergeCurrentCharFormat(format);
    m_editor->setFocus();
}

void TRTFEditor::setAlignment(Qt::Alignment alignment)
{
    m_editor->setAlignment(alignment);
    m_editor->setFocus();
    updateToolBar();
}

void TRTFEditor::applyFontSize()
{
    if (m_updating)
        return;
    const RtfEditorCore::ToolbarState s = m_core->stateAt(m_editor->textCursor());
    int size = s.size;
    try {
        size = RtfEditorCore::fontSizeFrom(m_fontSize->text());
    } catch (...) {
        // The size stays as it was.
        m_fontSize->setText(QString::number(s.size));
        throw;
    }
    QTextCharFormat f;
    f.setFontPointSize(size);
    mergeFormat(f);
}

void TRTFEditor::fontDialogClicked()
{
    bool ok = false;
    const QFont chosen =
        QFontDialog::getFont(&ok, m_editor->currentFont(), this, QStringLiteral("Font"));
    if (ok) {
        QTextCharFormat f;
        f.setFont(chosen, QTextCharFormat::FontPropertiesSpecifiedOnly);
        mergeFormat(f);
    }
    m_editor->setFocus();
}

void TRTFEditor::colourClicked(bool highlight)
{
    const QTextCharFormat current = m_editor->currentCharFormat();
    const QColor start = highlight ? current.background().color() : current.foreground().color();
    const QColor chosen = QColorDialog::getColor(start.isValid() ? start : QColor(Qt::black), this,
                                                 highlight ? QStringLiteral("Highlight colour")
                                                           : QStringLiteral("Text colour"));
    if (!chosen.isValid())
        return;
    QTextCharFormat f;
    if (highlight)
        f.setBackground(chosen);
    else
        f.setForeground(chosen);
    mergeFormat(f);
}

// Files ------------------------------------------------------------------------------

void TRTFEditor::newClicked()
{
    m_core->newDocument();
    m_editor->setReadOnly(m_core->isReadOnly());
    m_editor->setFocus();
}

void TRTFEditor::openClicked()
{
    if (!m_core->canLeave())
        return;
    QFileDialog dialog(this, QStringLiteral("Open"), documentsFolder(), kFileFilter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_core->loadFile(dialog.selectedFiles().constFirst());
    m_editor->setFocus();
}

void TRTFEditor::loadDroppedFile(const QString &path)
{
    runGuarded(this, [&] {
        if (!m_core->canLeave())
            return;
        m_core->loadFile(path);
        m_editor->setFocus();
    });
}

void TRTFEditor::printClicked()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_core->fileName());
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // Without a printer the document goes into a PDF file.
        QString path = m_pdfFileName;
        if (path.isEmpty()) {
            const QString base = QFileInfo(m_core->fileName()).completeBaseName();
            path = QFileDialog::getSaveFileName(this, QStringLiteral("Print to PDF file"),
                                                documentsFolder() + u'/' + base +
                                                    QStringLiteral(".pdf"),
                                                QStringLiteral("PDF files (*.pdf)"));
        }
        if (path.isEmpty())
            return;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            throw Error(
                QStringLiteral("Cannot write file \"%1\": %2").arg(path, probe.errorString()));
        probe.close();
    } else {
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintToFile);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    m_editor->print(&printer);
}

// Find and replace --------------------------------------------------------------------

void TRTFEditor::searchClicked()
{
    const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1280, 800);
    m_find->move(screen.width() - 360, screen.height() - 180);
    if (m_editor->textCursor().hasSelection() && m_find->findText().isEmpty())
        m_find->setFindText(m_editor->textCursor().selectedText());
    m_find->show();
    m_find->raise();
}

void TRTFEditor::findNextClicked()
{
    QTextCursor cursor = m_editor->textCursor();
    m_core->findNext(cursor, m_find->findText(), m_find->options());
    m_editor->setTextCursor(cursor);
    m_editor->setFocus();
}

void TRTFEditor::replaceClicked()
{
    QTextCursor cursor = m_editor->textCursor();
    if (!cursor.hasSelection()) {
        ConfirmBox(RtfEditorCore::notFoundMessage(m_find->findText()), QMessageBox::Critical,
                   QMessageBox::Ok, QMessageBox::Ok, this);
        return;
    }
    m_core->replace(cursor, m_find->findText(), m_find->replaceText());
    m_editor->setTextCursor(cursor);
}

void TRTFEditor::replaceAllClicked()
{
    m_core->replaceAll(m_find->findText(), m_find->replaceText(), m_find->options());
}

} // namespace dorvane
