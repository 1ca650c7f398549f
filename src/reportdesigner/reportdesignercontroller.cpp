/*
 * Lets a user edit a report generated for a query document, then turns those edits back into the
 * document's change list. open() snapshots the generated report, records each component's
 * generated name, and replays the document's recorded changes. After that, every gesture becomes
 * an undo command on the single m_undo stack, built by setGeometry, setProperties, the clipboard
 * methods or revert. The selection is a QPointer that is checked again whenever the undo index
 * moves, because a command may take the selected component out of the report. accept() and
 * saveChanges() compute the change list afresh against the snapshot and mark the stack clean.
 */
#include "reportdesigner/reportdesignercontroller.h"

#include "common/errors.h"
#include "querydoc/tolmardoc.h"
#include "report/ovqrchart.h"
#include "reportdesigner/designgeometry.h"
#include "reportdesigner/designnames.h"
#include "reportdesigner/reportexport.h"
#include "reportengine/report.h"
#include "reportengine/reportband.h"
#include "reportengine/reportchart.h"
#include "reportengine/reportlabel.h"
#include "reportengine/reportprintable.h"

#include <algorithm>

namespace dorvane {

namespace dg = designgeometry;

namespace {

// Charts are kept out of copying and pasting, and a cut chart is not put on the clipboard.
bool isChart(const ReportComponent *c)
{
    return qobject_cast<const ReportChart *>(c) != nullptr;
}

// The report's placed bands and controls: bands in print order, each
// followed by its controls in drawing order.
std::vector<ReportComponent *> placedComponents(const Report &report)
{
    std::vector<ReportComponent *> out;
    for (ReportBand *band : report.bands()) {
        out.push_back(band);
        // Each band's controls follow it directly, so Tab walks through a band's controls before
        // it reaches the next band.
        for (ReportPrintable *p : band->printables())
            out.push_back(p);
    }
    return out;
}

// A component counts as placed only when this report owns it and it, or its band, is still in the
// report's band list. A band or control taken out by a cut or delete fails this test even though
// the report still owns it.
bool isPlacedIn(const Report &report, const ReportComponent *c)
{
    if (!c || c->owner() != &report)
        return false;
    if (const auto *p = qobject_cast<const ReportPrintable *>(c))
        return p->band() && report.bands().contains(p->band());
    if (const auto *b = qobject_cast<const ReportBand *>(c))
        return report.bands().contains(const_cast<ReportBand *>(b));
    // Any other kind of component is never placed, even one the report owns.
    return false;
}

} // namespace

const std::vector<ReportDesignerController::AddChoice> &ReportDesignerController::addChoices()
{
    // Built once on first call. The order is the menu's order; whether an entry is enabled is
    // decided by canAdd, not here.
    static const std::vector<AddChoice> choices{
        {ElementKind::ShadowRect, QStringLiteral("Shadow rectangle")},
        {ElementKind::ChkBox, QStringLiteral("DB check box")},
        {ElementKind::Label, QStringLiteral("Label")},
        {ElementKind::DBText, QStringLiteral("DB text")},
        {ElementKind::Expr, QStringLiteral("Expression")},
        {ElementKind::SysData, QStringLiteral("System data")},
        {ElementKind::RTF, QStringLiteral("RTF text")},
        {ElementKind::DBRTF, QStringLiteral("DB RTF text")},
        {ElementKind::Shape, QStringLiteral("Shape")},
        {ElementKind::Image, QStringLiteral("Image")},
        {ElementKind::DBImage, QStringLiteral("DB image")},
        {ElementKind::Graph, QStringLiteral("Chart")},
    };
    return choices;
}

ReportDesignerController::ReportDesignerController(TTolmarDoc &doc, Report &report,
                                                   Callbacks callbacks, QObject *parent)
    : QObject(parent), m_doc(doc), m_report(report), m_callbacks(std::move(callbacks))
{
    // Undo and redo move the index, and either may remove the selected component, so the selection
    // is checked again before the status is signalled.
    connect(&m_undo, &QUndoStack::indexChanged, this, [this] {
        refreshSelection();
        emit statusChanged();
    });
}

ReportDesignerController::~ReportDesignerController()
{
    // The commands go first: they hold what edits took out of the report.
    m_clipboard = DesignClipboard();
    m_undo.clear();
}

void ReportDesignerController::preview()
{
    if (m_callbacks.preview)
        m_callbacks.preview(m_report);
}

ReplayNotes ReportDesignerController::open()
{
    // The snapshot is taken before any replay, so it always describes the report as generated.
    TakeSnapshot(m_report, m_snapshot);
    m_generated.clear();
    // Names are recorded before the replay, which may rename components; isGenerated and
    // generatedName depend on these original names.
    for (ReportComponent *c : m_report.components()) {
        m_generated.insert(c, c->name());
        // A freed component's address may come back as a new one's.
        connect(c, &QObject::destroyed, this, [this, c] { m_generated.remove(c); });
    }
    ReplayNotes notes;
    // The returned notes gather the markers dropped by remapping, followed by what the replay
    // dropped or skipped.
    notes.dropped = m_doc.RemapChanges();
    const ReplayNotes replay = ApplyChanges(m_report, m_doc.MutableChangeList(), true, true);
    notes.dropped << replay.dropped;
    notes.skipped << replay.skipped;
    // These bytes are the baseline that accept() compares the new change list against to report
    // whether anything was modified.
    m_held = ElementListBytes(m_doc.ChangeList());
    // The replay is not undoable: the stack starts empty so undo cannot step back past the opening
    // state, and the selection is reset because replayed changes may have removed components.
    m_undo.clear();
    m_selection = nullptr;
    emit structureChanged();
    emit namesChanged();
    emit selectionChanged();
    return notes;
}

bool ReportDesignerController::isGenerated(const ReportComponent &component) const
{
    return m_generated.contains(&component);
}

QString ReportDesignerController::generatedName(const ReportComponent &component) const
{
    return m_generated.value(&component);
}

QStringList ReportDesignerController::controlEntries() const
{
    return designnames::controlEntries(m_report);
}

QStringList ReportDesignerController::bandEntries() const
{
    return designnames::bandEntries(m_report);
}

// Selection ------------------------------------------------------------------------

bool ReportDesignerController::isForbidden(const QString &name)
{
    // The comparison ignores case, so "reportbox" is forbidden as well.
    return name.compare(QLatin1String("ReportBox"), Qt::CaseInsensitive) == 0;
}

bool ReportDesignerController::select(ReportComponent *component)
{
    // A refusal leaves the current selection unchanged. Selecting the component that is already
    // selected returns true and emits nothing.
    if (!isPlacedIn(m_report, component) || isForbidden(component->name()))
        return false;
    if (component != m_selection) {
        m_selection = component;
        emit selectionChanged();
        emit statusChanged();
    }
    return true;
}

bool ReportDesignerController::selectName(const QString &name)
{
    // A list entry is turned back into a component name. An unknown name gives null, which select
    // refuses.
    return select(m_report.findComponent(designnames::entryName(name)));
}

void ReportDesignerController::clearSelection()
{
    if (!m_selection)
        return;
    m_selection = nullptr;
    emit selectionChanged();
    emit statusChanged();
}

bool ReportDesignerController::selectNext(bool backwards)
{
    std::vector<ReportComponent *> order = placedComponents(m_report);
    // Forbidden names are removed from the cycle, so Tab never lands on them.
    std::erase_if(order, [](ReportComponent *c) { return isForbidden(c->name()); });
    if (order.empty())
        return false;
    const auto at = std::find(order.begin(), order.end(), m_selection.data());
    const auto n = qsizetype(order.size());
    qsizetype index;
    // With no selection, or a selection outside the cycle, forward starts at the first entry and
    // backward at the last. Otherwise adding n-1 steps back without going negative. Example with n
    // = 4: forward from index 3 gives (3+1)%4 = 0, and backward from index 0 gives (0+3)%4 = 3.
    if (at == order.end())
        index = backwards ? n - 1 : 0;
    else
        index = ((at - order.begin()) + (backwards ? n - 1 : 1)) % n;
    return select(order[size_t(index)]);
}

void ReportDesignerController::refreshSelection()
{
    // Only selectionChanged is emitted here; the callers emit statusChanged themselves.
    if (m_selection && !isPlacedIn(m_report, m_selection)) {
        m_selection = nullptr;
        emit selectionChanged();
    }
}

DesignStatus ReportDesignerController::status() const
{
    // With no selection the status is three empty strings.
    if (!m_selection)
        return DesignStatus();
    return {dg::mmText(*m_selection), designnames::statusEntry(*m_selection),
            dg::pixelText(*m_selection, m_zoom)};
}

// Zoom -----------------------------------------------------------------------------

bool ReportDesignerController::setZoom(int zoom)
{
    // Both bounds are inclusive. A zoom outside them leaves m_zoom and the signals untouched.
    if (zoom < dg::kMinZoom || zoom > dg::kMaxZoom)
        return false;
    if (zoom != m_zoom) {
        m_zoom = zoom;
        emit zoomChanged(zoom);
        emit statusChanged();
    }
    return true;
}

// Geometry -------------------------------------------------------------------------

void ReportDesignerController::setGeometry(ReportComponent &component, double left, double top,
                                           double width, double height, const QString &text,
                                           int mergeKind)
{
    std::vector<PropertyChange> changes;
    // Only values that differ are recorded, so an edge that did not move is left out of the
    // command entirely.
    auto change = [&](const char *property, double now, double next) {
        if (now != next)
            changes.push_back({property, now, next});
    };
    // A band takes only its height; for a band, left, top and width are ignored, which is why the
    // band callers pass zeros.
    if (auto *p = qobject_cast<ReportPrintable *>(&component)) {
        change("left", p->left(), left);
        change("top", p->top(), top);
        change("width", p->width(), width);
        change("height", p->height(), height);
    } else if (auto *b = qobject_cast<ReportBand *>(&component)) {
        change("height", b->height(), height);
    }
    // When nothing changed, no command is pushed, so no empty undo step appears.
    if (changes.empty())
        return;
    // The merge kind is passed to the command, so consecutive steps of the same kind on the same
    // component can merge into one undo step.
    push(new PropertyCommand(&component, std::move(changes), text, mergeKind));
    emit statusChanged();
}

bool ReportDesignerController::nudge(int dx, int dy)
{
    auto *p = qobject_cast<ReportPrintable *>(m_selection.data());
    if (!p || (dx == 0 && dy == 0))
        return false;
    // The pixel offsets are converted to millimetres at the current zoom. Width and height are
    // passed unchanged, so a nudge only moves the control.
    setGeometry(*p, p->left() + dg::toMm(dx, m_zoom), p->top() + dg::toMm(dy, m_zoom), p->width(),
                p->height(), QStringLiteral("Move %1").arg(p->name()), PropertyCommand::Nudge);
    return true;
}

bool ReportDesignerController::resizeBy(int dw, int dh)
{
    if (!m_selection)
        return false;
    // The limit is measured in screen pixels at the current zoom. Example: a width of 5 px with dw
    // = -1 sets dw to 0, while growing is still allowed.
    const QRect px = dg::pixelRect(*m_selection, m_zoom);
    // Shrinking stops at a few pixels, where the grab points still fit.
    if (dw < 0 && px.width() <= 5)
        dw = 0;
    if (dh < 0 && px.height() <= 5)
        dh = 0;
    const QString text = QStringLiteral("Size %1").arg(m_selection->name());
    if (auto *p = qobject_cast<ReportPrintable *>(m_selection.data())) {
        // After clamping, if both deltas are zero there is nothing to do, and no step is made.
        if (dw == 0 && dh == 0)
            return false;
        setGeometry(*p, p->left(), p->top(), p->width() + dg::toMm(dw, m_zoom),
                    p->height() + dg::toMm(dh, m_zoom), text, PropertyCommand::KeySize);
        return true;
    }
    auto *b = qobject_cast<ReportBand *>(m_selection.data());
    // For a band only the height delta counts; dw is ignored.
    if (!b || dh == 0)
        return false;
    setGeometry(*b, 0, 0, 0, b->height() + dg::toMm(dh, m_zoom), text, PropertyCommand::KeySize);
    return true;
}

bool ReportDesignerController::dragTo(const QRect &from, const QRect &to)
{
    if (!m_selection || from == to)
        return false;
    // Snapping rounds the pixel position to the grid step before it is converted to millimetres.
    auto edge = [this](int pixels, int step) {
        return dg::toMm(snapToGrid ? dg::snapped(pixels, step) : pixels, m_zoom);
    };
    // One pixel at the current zoom is the smallest size a drag can leave, so edges that cross
    // still give a positive size.
    const double onePixel = dg::toMm(1, m_zoom);
    const QString text = QStringLiteral("Move %1").arg(m_selection->name());
    if (auto *b = qobject_cast<ReportBand *>(m_selection.data())) {
        if (to.height() == from.height())
            return false;
        setGeometry(*b, 0, 0, 0, std::max(onePixel, edge(to.height(), gridY)), text,
                    PropertyCommand::NoMerge);
        return true;
    }
    auto *p = qobject_cast<ReportPrintable *>(m_selection.data());
    if (!p)
        return false;
    double left = p->left();
    double top = p->top();
    double right = left + p->width();
    double bottom = top + p->height();
    // Equal sizes mean a move. Width and height then keep their millimetres, so pixel rounding
    // cannot change the size.
    const bool move = to.size() == from.size();
    if (to.left() != from.left())
        left = edge(to.left(), gridX);
    if (to.top() != from.top())
        top = edge(to.top(), gridY);
    if (move) {
        right = left + p->width();
        bottom = top + p->height();
    } else {
        // Only edges that moved are recomputed. Example: a drag from (10,10,50,20) to
        // (10,10,60,20) keeps left and top, and sets right to edge(70); the width becomes right -
        // left.
        if (to.left() + to.width() != from.left() + from.width())
            right = edge(to.left() + to.width(), gridX);
        if (to.top() + to.height() != from.top() + from.height())
            bottom = edge(to.top() + to.height(), gridY);
    }
    setGeometry(*p, left, top, move ? p->width() : std::max(onePixel, right - left),
                move ? p->height() : std::max(onePixel, bottom - top), text,
                PropertyCommand::NoMerge);
    return true;
}

void ReportDesignerController::checkRename(const ReportComponent &component,
                                           const QString &name) const
{
    // The general name rules run first, even when the name is unchanged.
    designnames::checkName(m_report, component, name);
    if (name == component.name())
        return;
    if (qobject_cast<const ReportBand *>(&component) && isGenerated(component))
        throw Error(QStringLiteral("Band %1 is made by the report and keeps its name")
                        .arg(component.name()));
    // A name of the generated form passes only if it is the component's own generated name,
    // compared ignoring case. A component that the report did not generate has no such name to
    // match.
    if (IsGeneratedName(name) && name.compare(generatedName(component), Qt::CaseInsensitive) != 0)
        throw Error(QStringLiteral("%1 has the form of the names the report gives its own "
                                   "components: choose another name")
                        .arg(name));
}

void ReportDesignerController::setProperties(ReportComponent &component,
                                             std::vector<PropertyChange> changes,
                                             const QString &text, int mergeKind)
{
    // Entries whose value does not change are dropped, so an edit that changes nothing pushes no
    // command.
    std::erase_if(changes, [](const PropertyChange &c) { return c.before == c.after; });
    if (changes.empty())
        return;
    bool renames = false;
    // Every new name is checked before anything is pushed. A refusal throws and leaves both the
    // report and the stack untouched.
    for (const PropertyChange &c : changes) {
        if (c.property == "name") {
            checkRename(component, c.after.toString());
            renames = true;
        }
    }
    // Only commands that rename get a callback, which emits namesChanged so the lists are filled
    // again.
    push(new PropertyCommand(&component, std::move(changes), text, mergeKind, nullptr,
                             renames ? std::function<void()>([this] { emit namesChanged(); })
                                     : std::function<void()>()));
    emit statusChanged();
}

// Adding, clipboard, order ---------------------------------------------------------

ReportBand *ReportDesignerController::targetBand() const
{
    if (auto *band = qobject_cast<ReportBand *>(m_selection.data()))
        return band;
    if (auto *p = qobject_cast<ReportPrintable *>(m_selection.data()))
        return p->band();
    return nullptr;
}

std::shared_ptr<HeldComponent> ReportDesignerController::hold(ReportComponent *component)
{
    return std::make_shared<HeldComponent>(m_report, &m_doc, component);
}

void ReportDesignerController::push(QUndoCommand *command)
{
    // QUndoStack takes ownership only once the push succeeds. If the push throws, the command is
    // deleted here and the exception passes on to the caller.
    try {
        m_undo.push(command);
    } catch (...) {
        delete command;
        throw;
    }
}

void ReportDesignerController::onStructureChanged()
{
    refreshSelection();
    emit structureChanged();
    emit namesChanged();
}

bool ReportDesignerController::canAdd(int code) const
{
    // The range check is on numeric codes, so which addChoices entries are enabled depends on
    // ElementKind's values, not on the menu's order.
    return targetBand() && code >= ElementKind::ShadowRect && code <= ElementKind::Expr;
}

ReportPrintable *ReportDesignerController::addControl(int code)
{
    if (!canAdd(code))
        return nullptr;
    ReportBand *band = targetBand();
    auto *control = qobject_cast<ReportPrintable *>(CreateControlOfKind(&m_report, code));
    if (!control)
        return nullptr;
    // If naming or inserting throws, the new control is destroyed so no stray component stays in
    // the report.
    try {
        const QString name =
            designnames::uniqueName(m_report, designnames::shortClassName(control->className()));
        control->setName(name);
        // Only a control whose kind is exactly Label gets its name as caption; other ReportLabel
        // kinds keep theirs.
        if (auto *label = qobject_cast<ReportLabel *>(control);
            label && ElementKindOfControl(control) == ElementKind::Label)
            label->setCaption(name);
        // Sizes in pixels of the screen at zoom 100.
        const int bandPixels = dg::toPixels(band->height(), 100);
        const int height = bandPixels - 1 <= 24 ? std::max(1, bandPixels - 1) : 20;
        control->setBounds(dg::toMm(2, 100), dg::toMm(2, 100), dg::toMm(100, 100),
                           dg::toMm(height, 100));
        band->insertPrintable(control);
    } catch (...) {
        m_report.destroyComponent(control);
        throw;
    }
    // The command is pushed after the control is already in its band, and the callback refreshes
    // the selection, structure and names on every undo and redo.
    push(new PlaceCommand(hold(control), true, QStringLiteral("Add %1").arg(control->name()),
                          [this] { onStructureChanged(); }));
    select(control);
    return control;
}

bool ReportDesignerController::canCut() const
{
    return m_selection != nullptr;
}

bool ReportDesignerController::canCopy() const
{
    return qobject_cast<ReportPrintable *>(m_selection.data()) && !isChart(m_selection);
}

bool ReportDesignerController::canPaste() const
{
    if (!m_selection || isChart(m_selection) || m_clipboard.isEmpty())
        return false;
    // A cut band can be pasted only while it is out of the report.
    return m_clipboard.control || m_clipboard.band->isOut();
}

bool ReportDesignerController::canOrder() const
{
    return qobject_cast<ReportPrintable *>(m_selection.data()) != nullptr;
}

std::shared_ptr<const TWBasicCtrl>
ReportDesignerController::recordedCopy(const ReportPrintable &control) const
{
    std::shared_ptr<TWBasicCtrl> state = CreateElement(ElementKindOfControl(&control));
    if (!state)
        return nullptr;
    state->GetFromControl(&control);
    // The name is cleared so that a paste never carries over the copied control's name;
    // makeControl gives it a new one.
    state->Name.clear();
    return state;
}

ReportPrintable *ReportDesignerController::makeControl(const TWBasicCtrl &state, ReportBand &band)
{
    auto *control =
        qobject_cast<ReportPrintable *>(CreateControlOfKind(&m_report, ElementKindOf(&state)));
    if (!control)
        return nullptr;
    try {
        // The control goes into the band before the state is applied. The recorded state is cloned
        // so it stays unchanged for later pastes.
        band.insertPrintable(control);
        std::unique_ptr<TWBasicCtrl> named = state.clone();
        named->Name =
            designnames::uniqueName(m_report, designnames::shortClassName(control->className()));
        named->ApplyToControl(control);
        // A new check box has no field for the element to replace: it takes
        // the copied one's.
        if (const auto *box = dynamic_cast<const TWChkBox *>(&state))
            control->setProperty("dataField", box->DataField);
    } catch (...) {
        m_report.destroyComponent(control);
        throw;
    }
    return control;
}

void ReportDesignerController::copy()
{
    if (!canCopy())
        return;
    m_clipboard =
        DesignClipboard{recordedCopy(*qobject_cast<ReportPrintable *>(m_selection.data())), {}};
    emit clipboardChanged();
}

void ReportDesignerController::cut()
{
    if (!canCut())
        return;
    ReportComponent *c = m_selection;
    std::shared_ptr<HeldComponent> held = hold(c);
    // The child commands take the macro as their parent and run as one undo step under the macro's
    // text.
    auto *macro = new QUndoCommand(QStringLiteral("Cut %1").arg(c->name()));
    // A chart is not kept for pasting: it belongs to the document's graphs.
    if (!isChart(c)) {
        DesignClipboard content;
        // A cut control is kept as a recorded copy, but a cut band is kept as the held band
        // itself, shared with the PlaceCommand below.
        if (auto *p = qobject_cast<ReportPrintable *>(c))
            content.control = recordedCopy(*p);
        else
            content.band = held;
        new ClipboardCommand(
            m_clipboard, content, [this] { emit clipboardChanged(); }, macro);
    }
    new PlaceCommand(
        held, false, QString(), [this] { onStructureChanged(); }, macro);
    push(macro);
}

void ReportDesignerController::paste()
{
    if (!canPaste())
        return;
    // The band itself goes back into the report, and the clipboard is emptied in the same step, so
    // a band can be pasted only once; undo restores both.
    if (m_clipboard.band) {
        std::shared_ptr<HeldComponent> band = m_clipboard.band;
        auto *macro = new QUndoCommand(QStringLiteral("Paste %1").arg(band->component()->name()));
        new PlaceCommand(
            band, true, QString(), [this] { onStructureChanged(); }, macro);
        new ClipboardCommand(
            m_clipboard, DesignClipboard(), [this] { emit clipboardChanged(); }, macro);
        push(macro);
        select(band->component());
        return;
    }
    ReportBand *band = targetBand();
    // Without a target band, or if the control cannot be made, nothing is pushed.
    ReportPrintable *control = band ? makeControl(*m_clipboard.control, *band) : nullptr;
    if (!control)
        return;
    auto *macro = new QUndoCommand(QStringLiteral("Paste %1").arg(control->name()));
    new PlaceCommand(
        hold(control), true, QString(), [this] { onStructureChanged(); }, macro);
    // If the pasted control reaches below its band, the band grows to its bottom plus 1 mm in the
    // same step. Example: top 30 and height 10 in a band 35 high give a band height of 41.
    const double bottom = control->top() + control->height();
    if (bottom > band->height())
        new PropertyCommand(band, {{"height", band->height(), bottom + 1.0}}, QString(),
                            PropertyCommand::NoMerge, macro);
    push(macro);
    select(control);
}

void ReportDesignerController::deleteSelection()
{
    if (!canDelete())
        return;
    ReportComponent *c = m_selection;
    // Unlike cut, deleting touches no clipboard, and charts are deleted as well.
    push(new PlaceCommand(hold(c), false, QStringLiteral("Delete %1").arg(c->name()),
                          [this] { onStructureChanged(); }));
}

void ReportDesignerController::bringToFront()
{
    if (canOrder())
        push(new ZOrderCommand(qobject_cast<ReportPrintable *>(m_selection.data()), true,
                               [this] { onStructureChanged(); }));
}

void ReportDesignerController::sendToBack()
{
    if (canOrder())
        push(new ZOrderCommand(qobject_cast<ReportPrintable *>(m_selection.data()), false,
                               [this] { onStructureChanged(); }));
}

// Closing --------------------------------------------------------------------------

bool ReportDesignerController::accept()
{
    ElementList computed;
    // accept passes m_snapshot itself, while saveChanges and currentChanges work from a copy.
    ComputeChanges(m_report, computed, m_snapshot);
    // The result compares the new list with the bytes held since opening or the last save, not
    // with the list just replaced.
    const bool modified = IsModified(computed, m_held);
    m_doc.MutableChangeList() = std::move(computed);
    m_doc.RememberChangeRoles();
    m_held = ElementListBytes(m_doc.ChangeList());
    // Marking the stack clean makes hasUnsavedEdits false until the next edit.
    m_undo.setClean();
    return modified;
}

void ReportDesignerController::saveChanges()
{
    m_doc.MutableChangeList() = currentChanges();
    m_doc.RememberChangeRoles();
    m_held = ElementListBytes(m_doc.ChangeList());
    m_undo.setClean();
    if (m_callbacks.save)
        m_callbacks.save();
}

ElementList ReportDesignerController::currentChanges() const
{
    ElementList snapshot = CopyElements(m_snapshot);
    ElementList changes;
    ComputeChanges(m_report, changes, snapshot);
    return changes;
}

void ReportDesignerController::revert(const QStringList &names)
{
    // The macro is owned here so that it is freed when no name gives a step, or when a throw
    // happens before the push.
    auto macro = std::make_unique<QUndoCommand>(QStringLiteral("Cancel changes"));
    const StructureChanged changed = [this] { onStructureChanged(); };
    for (const QString &name : names) {
        // Snapshot elements are matched by name, ignoring case.
        const auto found = std::find_if(m_snapshot.begin(), m_snapshot.end(), [&](const auto &e) {
            return e->Name.compare(name, Qt::CaseInsensitive) == 0;
        });
        const TWBasicCtrl *element = found != m_snapshot.end() ? found->get() : nullptr;
        ReportComponent *control = m_report.findComponent(name);
        // A name in both the snapshot and the report gets its generated state back. A name only in
        // the report is taken out. A printable only in the snapshot is made again and placed.
        if (element && control) {
            new ElementStateCommand(control, element->clone(), changed, macro.get());
        } else if (control) {
            new PlaceCommand(hold(control), false, QString(), changed, macro.get());
        } else if (const auto *printable = dynamic_cast<const TWPrintable *>(element)) {
            if (ReportPrintable *made = RecreateControl(m_report, *printable))
                new PlaceCommand(hold(made), true, QString(), changed, macro.get());
        }
    }
    // A macro with no children is not pushed, so reverting names that match nothing makes no undo
    // step.
    if (macro->childCount() > 0)
        push(macro.release());
}

void ReportDesignerController::exportDefinition(const QString &path) const
{
    exportReportDefinition(m_report, m_doc, path);
}

} // namespace dorvane
