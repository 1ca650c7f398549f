/*
 * Holds the undo commands of the report designer. PropertyCommand writes the before or after
 * values of named properties, undoing what it wrote when a write throws; PlaceCommand takes a
 * component out of the report or puts it back through a HeldComponent it shares; ZOrderCommand
 * moves a control in its band's order; ElementStateCommand swaps whole saved states;
 * ClipboardCommand swaps clipboard contents. After a change the commands call their optional
 * callback so views can refresh. HeldComponent records where a taken-out component sat, and its
 * links, so it can be put back there.
 */
#include "reportdesigner/designcommands.h"

#include "querydoc/tolmardoc.h"
#include "report/controlproperties.h"
#include "report/ovqrchart.h"
#include "reportengine/report.h"
#include "reportengine/reportband.h"
#include "reportengine/reportprintable.h"

namespace dorvane {

// HeldComponent ---------------------------------------------------------------------

HeldComponent::HeldComponent(Report &report, TTolmarDoc *doc, ReportComponent *component)
    : m_report(report), m_doc(doc), m_component(component)
{}

// The component is deleted only while it is taken out; while in the report it is left alone.
HeldComponent::~HeldComponent()
{
    if (m_out)
        delete m_component;
}

// Charts are collected here so putBack() can add them to the document again.
void HeldComponent::unregister(ReportComponent *component)
{
    if (auto *chart = qobject_cast<TOvQRChart *>(component))
        m_charts.push_back(chart);
    component->setOwner(nullptr);
}

void HeldComponent::takeOut()
{
    // A second takeOut() without a putBack() does nothing, so the saved place and links are kept.
    if (m_out)
        return;
    m_links.clear();
    m_charts.clear();
    if (auto *band = qobject_cast<ReportBand *>(m_component)) {
        // The links of every band, this one included, are saved before removal, so putBack() can
        // restore both the other bands' links to it and its own.
        for (ReportBand *b : m_report.bands())
            m_links.push_back({b, b->linkBand(), b->footerBand(), b->childBand()});
        // The band's position, so putBack() inserts it where it was.
        m_index = int(m_report.bands().indexOf(band));
        m_report.removeBand(band);
        for (ReportPrintable *p : band->printables())
            unregister(p);
        // Leaving the registry drops every other band's link to it; it drops
        // its own links to the bands that stay.
        unregister(band);
        for (ReportBand *other : m_report.bands())
            band->componentRemoved(other);
    } else if (auto *control = qobject_cast<ReportPrintable *>(m_component)) {
        m_band = control->band();
        // A control without a band gets -1 and is only unregistered.
        m_index = m_band ? int(m_band->printables().indexOf(control)) : -1;
        if (m_band)
            m_band->removePrintable(control);
        unregister(control);
    }
    m_out = true;
}

void HeldComponent::putBack()
{
    if (!m_out)
        return;
    if (auto *band = qobject_cast<ReportBand *>(m_component)) {
        // The band and its controls get their owner back before the band is inserted, then every
        // saved link is set again.
        band->setOwner(&m_report);
        for (ReportPrintable *p : band->printables())
            p->setOwner(&m_report);
        m_report.insertBand(band, m_index);
        for (const Links &l : m_links) {
            l.band->setLinkBand(l.link);
            l.band->setFooterBand(l.footer);
            l.band->setChildBand(l.child);
        }
    } else if (auto *control = qobject_cast<ReportPrintable *>(m_component)) {
        control->setOwner(&m_report);
        if (m_band)
            m_band->insertPrintable(control, m_index);
    }
    // Charts go back to the document only when one was given.
    if (m_doc) {
        for (TOvQRChart *chart : m_charts)
            m_doc->AddChart(chart);
    }
    m_out = false;
}

// PropertyCommand -------------------------------------------------------------------

PropertyCommand::PropertyCommand(ReportComponent *component, std::vector<PropertyChange> changes,
                                 const QString &text, int mergeKind, QUndoCommand *parent,
                                 std::function<void()> changed)
    : QUndoCommand(text, parent), m_component(component), m_changes(std::move(changes)),
      m_mergeKind(mergeKind), m_changed(std::move(changed))
{}

void PropertyCommand::write(bool after)
{
    // done counts the writes made; if one throws, only those are written back, newest first. With
    // three changes and the third throwing, done is 2, so changes 1 and 0 get their other values
    // again.
    size_t done = 0;
    try {
        for (; done < m_changes.size(); ++done) {
            const PropertyChange &c = m_changes[done];
            controlprops::write(*m_component, c.property.constData(), after ? c.after : c.before);
        }
    } catch (...) {
        // Nothing half done: what was written goes back.
        while (done-- > 0) {
            const PropertyChange &c = m_changes[done];
            controlprops::write(*m_component, c.property.constData(), after ? c.before : c.after);
        }
        throw;
    }
    // The callback runs only when every change was written.
    if (m_changed)
        m_changed();
}

void PropertyCommand::redo()
{
    write(true);
}

void PropertyCommand::undo()
{
    write(false);
}

bool PropertyCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = dynamic_cast<const PropertyCommand *>(other);
    // Merges only commands of the same kind on the same component; NoMerge never merges.
    if (!next || next->m_mergeKind != m_mergeKind || m_mergeKind == NoMerge ||
        next->m_component != m_component)
        return false;
    // Merging keeps this command's before values: width 10 to 20 merged with width 20 to 30 and
    // height 5 to 6 gives width 10 to 30 and height 5 to 6, so one undo gives width 10.
    for (const PropertyChange &change : next->m_changes) {
        auto mine = std::find_if(m_changes.begin(), m_changes.end(), [&](const PropertyChange &c) {
            return c.property == change.property;
        });
        if (mine != m_changes.end())
            mine->after = change.after;
        else
            m_changes.push_back(change);
    }
    return true;
}

// PlaceCommand ----------------------------------------------------------------------

PlaceCommand::PlaceCommand(std::shared_ptr<HeldComponent> held, bool place, const QString &text,
                           StructureChanged changed, QUndoCommand *parent)
    : QUndoCommand(text, parent), m_held(std::move(held)), m_place(place),
      m_changed(std::move(changed))
{}

void PlaceCommand::set(bool placed)
{
    // The same held component serves placing and removing: m_place decides which of redo() and
    // undo() puts it back.
    if (placed)
        m_held->putBack();
    else
        m_held->takeOut();
    if (m_changed)
        m_changed();
}

void PlaceCommand::redo()
{
    set(m_place);
}

void PlaceCommand::undo()
{
    set(!m_place);
}

// ZOrderCommand ---------------------------------------------------------------------

ZOrderCommand::ZOrderCommand(ReportPrintable *control, bool toFront, StructureChanged changed,
                             QUndoCommand *parent)
    : QUndoCommand(toFront ? QStringLiteral("Bring to front") : QStringLiteral("Send to back"),
                   parent),
      m_control(control), m_toFront(toFront), m_changed(std::move(changed))
{}

void ZOrderCommand::redo()
{
    ReportBand *band = m_control->band();
    if (!band)
        return;
    // The position is read at each redo, so undo() reinserts the control where it was just before;
    // a control without a band changes nothing and calls no callback.
    m_before = int(band->printables().indexOf(m_control));
    if (m_toFront)
        band->bringToFront(m_control);
    else
        band->sendToBack(m_control);
    if (m_changed)
        m_changed();
}

void ZOrderCommand::undo()
{
    if (ReportBand *band = m_control->band())
        band->insertPrintable(m_control, m_before);
    if (m_changed)
        m_changed();
}

// ElementStateCommand ---------------------------------------------------------------

ElementStateCommand::ElementStateCommand(ReportComponent *component,
                                         std::unique_ptr<TWBasicCtrl> state,
                                         StructureChanged changed, QUndoCommand *parent)
    : QUndoCommand(QStringLiteral("Cancel changes of %1").arg(component->name()), parent),
      m_component(component), m_before(state->create()), m_after(std::move(state)),
      m_changed(std::move(changed))
{
    // The before state is a new state from create(), filled from the component as it is when the
    // command is made, so undo() goes back to that.
    m_before->GetFromControl(component);
}

void ElementStateCommand::redo()
{
    m_after->ApplyToControl(m_component);
    if (m_changed)
        m_changed();
}

void ElementStateCommand::undo()
{
    m_before->ApplyToControl(m_component);
    if (m_changed)
        m_changed();
}

// ClipboardCommand ------------------------------------------------------------------

ClipboardCommand::ClipboardCommand(DesignClipboard &clipboard, DesignClipboard content,
                                   std::function<void()> changed, QUndoCommand *parent)
    : QUndoCommand(parent), m_clipboard(clipboard), m_before(clipboard),
      m_after(std::move(content)), m_changed(std::move(changed))
{}

// The whole clipboard is replaced, then the callback runs; m_before was copied from the clipboard
// when the command was made.
void ClipboardCommand::set(const DesignClipboard &content)
{
    m_clipboard = content;
    if (m_changed)
        m_changed();
}

} // namespace dorvane
