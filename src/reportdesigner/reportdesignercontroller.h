#pragma once

#include "queryreport/designchanges.h"
#include "reportdesigner/designcommands.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <functional>
#include <vector>

namespace dorvane {

class Report;
class ReportBand;
class ReportComponent;
class ReportPrintable;
class TTolmarDoc;

// What the report designer's status bar shows: the selection's geometry in
// millimetres, its "name:class" and its geometry in screen pixels.
struct DesignStatus
{
    QString geometry;
    QString name;
    QString pixels;
};

// The report designer without its window: the generated report of a query
// document opened for editing (snapshot, then the document's recorded
// changes replayed), the selection, zoom, the edits as undo commands on one
// stack, the clipboard, and at the end the document's change list computed
// afresh against the snapshot.  The window shows what this says and passes
// every gesture on; the report model knows nothing of being designed.
//
// Geometry is the report's, in millimetres; gestures come in screen pixels
// at the zoom (96 per inch times zoom / 100) and change only the edges they
// move.  Refused edits raise the message the user reads and change nothing.
class ReportDesignerController : public QObject
{
    Q_OBJECT

public:
    // The caller's side: the document saved after "Save changes" stored the
    // list, and the preview of the report (none: no Preview button).
    struct Callbacks
    {
        std::function<void()> save;
        std::function<void(Report &report)> preview;
    };

    // The codes of the controls "Add new component" offers, in its menu's
    // order, with their captions.  The chart (19) is offered but never
    // enabled: charts come from the document's graph settings.
    struct AddChoice
    {
        int code;
        QString caption;
    };
    static const std::vector<AddChoice> &addChoices();

    // The report as the factory generated it for the document; open()
    // replays the document's changes onto it.
    ReportDesignerController(TTolmarDoc &doc, Report &report, Callbacks callbacks = Callbacks(),
                             QObject *parent = nullptr);
    ~ReportDesignerController() override;

    TTolmarDoc &doc() const { return m_doc; }
    Report &report() const { return m_report; }
    QUndoStack &undoStack() { return m_undo; }
    bool canPreview() const { return bool(m_callbacks.preview); }
    void preview();

    // Takes the snapshot of the generated report and replays the document's
    // change list onto it (deleted controls removed, unmatched markers
    // dropped); what the replay left out is returned.
    ReplayNotes open();
    // The elements of the report as generated.
    const ElementList &snapshot() const { return m_snapshot; }
    // Whether the component was made by the report factory (it has the name
    // it was generated with in generatedName).
    bool isGenerated(const ReportComponent &component) const;
    QString generatedName(const ReportComponent &component) const;

    // The lists ------------------------------------------------------------------
    QStringList controlEntries() const;
    QStringList bandEntries() const;

    // Selection ------------------------------------------------------------------
    ReportComponent *selection() const { return m_selection; }
    // Selects a placed band or control of the report; refuses (false, the
    // selection kept) anything else: none, a component of another report or
    // out of it, a forbidden name.
    bool select(ReportComponent *component);
    bool selectName(const QString &name);
    void clearSelection();
    // Tab and Shift+Tab: the next or previous of the bands, each followed by
    // its controls, round the end.
    bool selectNext(bool backwards = false);
    // Names that are never selected ("ReportBox", the window's own).
    static bool isForbidden(const QString &name);
    DesignStatus status() const;

    // Zoom -----------------------------------------------------------------------
    int zoom() const { return m_zoom; }
    // 80 to 300; anything else is ignored (false).
    bool setZoom(int zoom);

    // Geometry -------------------------------------------------------------------
    bool snapToGrid = false;
    int gridX = 6;
    int gridY = 6;
    // Ctrl+arrow: the selected control moves by pixels; one step of one
    // control merges with the step before.
    bool nudge(int dx, int dy);
    // Shift+arrow: the selected control's width or height changes by
    // pixels, shrinking only while the size is above 5 pixels; a band's
    // height only.
    bool resizeBy(int dw, int dh);
    // A drag of the selection's pixel rectangle (relative to its band) from
    // from to to: each edge that moved takes its new place (snapped to the
    // grid when snapping is on); the others keep their millimetres.  A band
    // takes the height only.
    bool dragTo(const QRect &from, const QRect &to);
    // Sets a component's settings as one step.  A new name is checked first
    // (checkRename).
    void setProperties(ReportComponent &component, std::vector<PropertyChange> changes,
                       const QString &text = QStringLiteral("Properties"),
                       int mergeKind = PropertyCommand::NoMerge);
    // Raises the message the user reads when the component cannot take the
    // name: the rules of designnames::checkName, and a generated band keeps
    // its name, and no component takes a name of the generated forms but
    // its own generated name.
    void checkRename(const ReportComponent &component, const QString &name) const;

    // Adding, clipboard, order ---------------------------------------------------
    bool canAdd(int code) const;
    // A new control of the code in the selected band (or the selected
    // control's band), named after its class, at (2, 2) pixels, 100 wide and
    // 20 high (the band's height less one pixel when that is 24 or less);
    // it becomes the selection.
    ReportPrintable *addControl(int code);
    bool canCut() const;
    bool canCopy() const;
    bool canPaste() const;
    bool canDelete() const { return canCut(); }
    bool canOrder() const;
    const DesignClipboard &clipboard() const { return m_clipboard; }
    void copy();
    void cut();
    void paste();
    void deleteSelection();
    void bringToFront();
    void sendToBack();

    // Closing --------------------------------------------------------------------
    // Edits made since the designer opened or last saved.
    bool hasUnsavedEdits() const { return !m_undo.isClean(); }
    // OK: the document's change list becomes the changes against the
    // snapshot; whether it differs from the list held when the designer
    // opened or last saved.
    bool accept();
    // "Save changes": the same against a copy of the snapshot, then the
    // caller's save.
    void saveChanges();
    // The changes against a copy of the snapshot, as "Changes review" shows
    // them.
    ElementList currentChanges() const;
    // Cancels the changes of the named bands and controls (one step).
    void revert(const QStringList &names);

    // "Export report definition" (reportexport.h).
    void exportDefinition(const QString &path) const;

signals:
    void selectionChanged();
    // Bands or controls came, went or changed their order.
    void structureChanged();
    // A name changed: the lists are filled again.
    void namesChanged();
    void zoomChanged(int zoom);
    void statusChanged();
    void clipboardChanged();

private:
    void push(QUndoCommand *command);
    void onStructureChanged();
    void refreshSelection();
    ReportBand *targetBand() const;
    // A copy of the printable's recorded state without its name.
    std::shared_ptr<const TWBasicCtrl> recordedCopy(const ReportPrintable &control) const;
    // A new control from a recorded state, named as new, in the band.
    ReportPrintable *makeControl(const TWBasicCtrl &state, ReportBand &band);
    std::shared_ptr<HeldComponent> hold(ReportComponent *component);
    void setGeometry(ReportComponent &component, double left, double top, double width,
                     double height, const QString &text, int mergeKind);

    TTolmarDoc &m_doc;
    Report &m_report;
    Callbacks m_callbacks;
    QUndoStack m_undo;
    ElementList m_snapshot;
    QByteArray m_held; // the change list's bytes at opening or the last save
    QHash<const ReportComponent *, QString> m_generated;
    QPointer<ReportComponent> m_selection;
    int m_zoom = 80;
    DesignClipboard m_clipboard;
};

} // namespace dorvane
