#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <functional>

class QMimeData;
class QTextBlockFormat;
class QTextCursor;

namespace dorvane {

// What the rich text editor asks and tells the user: its window answers
// with its dialogs, tests with their scripts.
class RtfEditorPrompts
{
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~RtfEditorPrompts() = default;
    // "Text format": 0 rich text format, 1 plain text, -1 cancelled;
    // preselected is the choice selected first.
    virtual int askTextFormat(int preselected) = 0;
    // "This text holds PARTS, which the editor cannot keep. Save without
    // them?"; true for Yes.
    virtual bool askSaveWithout(const QString &parts) = 0;
    // "Save changes to FILE?", Yes the default.
    virtual Answer askSaveChanges(const QString &fileName) = 0;
    // "Overwrite FILE", No the default; true for Yes.
    virtual bool askOverwrite(const QString &fileName) = 0;
    // The file to save to (empty: cancelled); starts at current.
    virtual QString askSaveFileName(const QString &current) = 0;
    virtual void showError(const QString &message) = 0;
    virtual void showInformation(const QString &message) = 0;
};

// The text an OK hands over: RTF (7-bit, in lines) or plain text (lines
// ending in "\n").  changed: the document was edited, or the format chosen
// is not the one the text was held in.
struct EditedText
{
    bool rich = false;
    QString text;
    bool changed = false;
};

// The rich text editor without its window: the document it edits, what it
// was loaded from, OK's questions and hand-over, find and replace, the
// ruler's geometry, the tool bar's state, files and paste.  The window is a
// view of it; tests drive it without one.
class RtfEditorCore : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kUntitled = "Untitled";

    explicit RtfEditorCore(RtfEditorPrompts &prompts, QObject *parent = nullptr);
    ~RtfEditorCore() override;

    QTextDocument &document() { return m_doc; }
    const QTextDocument &document() const { return m_doc; }
    RtfEditorPrompts &prompts() const { return m_prompts; }

    // The resolution the document is laid out at (the editor's logical
    // dots per inch): indents are pixels of it.  Set before loading.
    double dpi() const { return m_dpi; }
    void setDpi(double dpi);

    // Loading a text to edit: RTF shows formatted, anything else as plain
    // text.  Bytes that are not RTF are in the system code page.  The
    // document is not modified afterwards.
    void loadText(const QString &text);
    void loadBytes(const QByteArray &bytes);
    // The loaded text was RTF.
    bool heldRich() const { return m_heldRich; }
    // What reading it left out (see RtfDropped).
    const QStringList &dropped() const { return m_dropped; }
    // "pictures, tables and hidden text".
    static QString partList(const QStringList &parts);

    // Opened by an edit operation: closing never asks to save to a file.
    bool openedByEdit() const { return m_openedByEdit; }
    void setOpenedByEdit(bool on) { m_openedByEdit = on; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

    // OK ----------------------------------------------------------------
    // How OK hands the text over, set by the edit call that shows the
    // window.  format: 0 always RTF, 1 always plain text, -1 the "Text
    // format" question decides.  store throws the message the user reads
    // to keep the window open (the document as it is, Save As still there).
    struct Commit
    {
        int format = -1;
        std::function<void(const EditedText &)> store;
    };
    void setCommit(Commit commit) { m_commit = std::move(commit); }
    enum class OkResult { Close, Keep, Cancel };
    // OK pressed: a modified text that lost parts asks first (No keeps the
    // window), then the format, then the text is stored.  Cancel: the
    // format question was cancelled.
    OkResult ok();
    // The format "Text format" starts at: the one the text was held in; a
    // plain text stays plain unless formatted.
    int preselectedFormat() const;

    // One edit of a string list in place.  exec shows the window and says
    // whether it closed with OK.  mode 0 and 1 give plain text, mode 2 asks.
    // A report text keeps its lines as short strings: plain text with a line
    // longer than kRtfMaxLineBytes bytes is refused, RTF is written in
    // short lines.
    bool editLines(QStringList &lines, int mode, const std::function<bool()> &exec);

    // Find and replace --------------------------------------------------
    struct FindOptions
    {
        bool wholeWords = false;
        bool matchCase = false;
    };
    // From the end of the selection, or from the start of the text when
    // nothing is selected, to the end: the cursor then selects what was
    // found.  Throws "Cannot find "TEXT"" when nothing is.
    void findNext(QTextCursor &cursor, const QString &text, FindOptions options) const;
    // Replaces the selection; throws "Cannot find "TEXT"" when nothing is
    // selected.
    void replace(QTextCursor &cursor, const QString &text, const QString &replacement) const;
    // Replaces every occurrence from the start, each next search going on
    // after the text put in (so a replacement that holds the text ends
    // too), as one undo step; tells and returns the count.
    int replaceAll(const QString &text, const QString &replacement, FindOptions options);
    static QString notFoundMessage(const QString &text);

    // Formatting --------------------------------------------------------
    // Switches bullets of the paragraphs the cursor touches.
    static void setBullets(QTextCursor &cursor, bool on);
    // A typed font size; throws the conversion message for text that is no
    // whole number, and a range message outside 1 to 1638.
    static int fontSizeFrom(const QString &text);

    // The tool bar and status bar as the caret and selection say.
    struct ToolbarState
    {
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool bullets = false;
        QString family;
        int size = 0;
        Qt::Alignment alignment = Qt::AlignLeft;
        int row = 1;    // the caret's paragraph, from 1
        int column = 1; // in it, from 1
        bool hasSelection = false;
    };
    ToolbarState stateAt(const QTextCursor &cursor) const;
    static QString rowColumnText(int row, int column);

    // The ruler ---------------------------------------------------------
    // Markers are x positions from the left edge of the text, in the
    // document's pixels; width is the width text is laid out in.
    enum class Marker { First, Left, Right };
    struct RulerMarks
    {
        int first = 0;
        int left = 0;
        int right = 0;
    };
    static RulerMarks rulerMarks(const QTextBlockFormat &format, int width);
    // A marker dropped at x: the first line's indent moves alone, the left
    // marker moves the other lines (the first keeps its place), the right
    // marker the right indent.  Positions are kept inside the width.
    static void dropMarker(Marker marker, int x, int width, QTextBlockFormat &format);
    // The same for the cursor's paragraph, whose list (if any) moves its
    // text by the list's indent; a drop sets the paragraphs the cursor
    // touches, as one undo step.
    static RulerMarks marksAt(const QTextCursor &cursor, int width);
    static void dropMarkerAt(QTextCursor &cursor, Marker marker, int x, int width);

    // Files -------------------------------------------------------------
    QString fileName() const { return m_fileName; }
    // New: "Untitled", an empty document, not modified.
    void newDocument();
    // Reads a file (RTF, or plain text in UTF-8 or the system code page);
    // the message names the file when it cannot, and nothing changes.
    void loadFile(const QString &path);
    // Writes the document: a ".txt" file as plain text (the system code
    // page when it holds every character, else UTF-8 with its byte order
    // mark), any other as RTF; whole or not at all.
    void saveFile(const QString &path);
    // Save: Save As for "Untitled".  False when cancelled.
    bool save();
    // Save As: asks the file name, and before overwriting one.
    bool saveAs();
    // Before a load and when the window closes: a modified document not
    // opened by an edit operation asks whether to save first.  False: stay.
    bool canLeave();

    // Paste keeps what the editor keeps: RTF and HTML through the writer
    // and reader (pictures dropped, tables as tabbed lines, links as text),
    // plain text as it is.
    void paste(QTextCursor &cursor, const QMimeData &data) const;

signals:
    void fileNameChanged(const QString &fileName);

private:
    void setFileName(const QString &name);
    void readInto(const QByteArray &bytes);

    RtfEditorPrompts &m_prompts;
    QTextDocument m_doc;
    double m_dpi = 96;
    bool m_heldRich = false;
    QStringList m_dropped;
    bool m_openedByEdit = false;
    bool m_readOnly = false;
    Commit m_commit;
    QString m_fileName = QString::fromLatin1(kUntitled);
};

} // namespace dorvane
