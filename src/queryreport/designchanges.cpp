/*
 * Records a report's components as element objects, compares a later state of the report against
 * that record, and replays or reverts the differences. TakeSnapshot captures every component that
 * has an element kind. ComputeChanges then uses up that snapshot: it emits changed and new
 * components plus name-only markers for the ones that are gone, and leaves the snapshot empty, so
 * a fresh snapshot is needed before the next comparison. ApplyChanges puts such a list onto a
 * report and recreates missing controls in their recorded bands. RevertElements restores chosen
 * names from a snapshot. Whole lists are compared by serializing them to bytes.
 */
#include "queryreport/designchanges.h"

#include "reportengine/report.h"
#include "reportengine/reportband.h"
#include "reportengine/reportprintable.h"

#include <QBuffer>
#include <QHash>
#include <QRegularExpression>

namespace dorvane {

namespace {

// A control or band placed in the report (a band in its band list, a
// control in a band).
bool isPlaced(const ReportComponent *c)
{
    // A printable control counts as placed only while it sits in a band. Any other component
    // counts as placed once it has a parent.
    if (const auto *p = qobject_cast<const ReportPrintable *>(c))
        return p->band() != nullptr;
    return c->parent() != nullptr;
}

// Returns the first element whose name matches, ignoring case, or end() when none does.
ElementList::iterator findElement(ElementList &list, const QString &name)
{
    return std::find_if(list.begin(), list.end(), [&name](const auto &e) {
        return e->Name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

ReportBand *bandNamed(const Report &report, const QString &name)
{
    // Null both when no component has the name and when the component found is not a band.
    return qobject_cast<ReportBand *>(report.findComponent(name));
}

// A new control of the element's class in the band, at its recorded place
// among the band's controls, with the element's state.
ReportPrintable *recreate(Report &report, const TWPrintable &element, ReportBand *band)
{
    auto *control =
        qobject_cast<ReportPrintable *>(CreateControlOfKind(&report, ElementKindOf(&element)));
    // A kind that does not give a printable control yields null, and nothing is inserted.
    if (!control)
        return nullptr;
    // The control is inserted before its state is applied. If applying throws, the control is
    // destroyed before the exception passes on, so no half-set control stays in the band.
    band->insertPrintable(control, element.ZOrder);
    try {
        element.ApplyToControl(control);
    } catch (...) {
        report.destroyComponent(control);
        throw;
    }
    return control;
}

} // namespace

ReportPrintable *RecreateControl(Report &report, const TWPrintable &element)
{
    // Null when the element's parent band no longer exists.
    ReportBand *band = bandNamed(report, element.ParentName);
    return band ? recreate(report, element, band) : nullptr;
}

void TakeSnapshot(const Report &report, ElementList &snapshot)
{
    // Clearing first makes the snapshot hold this report only. Components without an element kind
    // are skipped; other components are recorded whether or not they are placed.
    snapshot.clear();
    for (const ReportComponent *c : report.components()) {
        std::unique_ptr<TWBasicCtrl> element = CreateElement(ElementKindOfControl(c));
        if (!element)
            continue;
        element->GetFromControl(c);
        snapshot.push_back(std::move(element));
    }
}

namespace {

// Whether the controls a band had when generated and still has stand in the
// order they were generated in.  Then a control whose place among the
// band's controls moved only because another was added or deleted is no
// change of its own.
bool generatedOrderKept(const ReportBand &band, const ElementList &snapshot)
{
    // Only recorded controls of this band that still live in this same band take part. Controls
    // that were moved or deleted are left out.
    std::vector<const TWPrintable *> recorded;
    for (const auto &e : snapshot) {
        const auto *p = dynamic_cast<const TWPrintable *>(e.get());
        if (!p || p->ParentName.compare(band.name(), Qt::CaseInsensitive) != 0)
            continue;
        const auto *live = qobject_cast<const ReportPrintable *>(
            band.owner() ? band.owner()->findComponent(p->Name) : nullptr);
        if (live && live->band() == &band)
            recorded.push_back(p);
    }
    // The sort is stable, so equal ZOrders keep their snapshot order.
    std::stable_sort(
        recorded.begin(), recorded.end(),
        [](const TWPrintable *a, const TWPrintable *b) { return a->ZOrder < b->ZOrder; });
    size_t next = 0;
    // Walks the band's current controls, skipping unrecorded ones, and requires the recorded ones
    // to appear in sorted order. Example: recorded A, B, C with ZOrder 0, 1, 2. A current order of
    // A, X, B, C passes; A, X, C, B fails at C.
    for (const ReportPrintable *p : band.printables()) {
        const bool generated = std::any_of(recorded.begin(), recorded.end(), [p](const auto *e) {
            return e->Name.compare(p->name(), Qt::CaseInsensitive) == 0;
        });
        if (!generated)
            continue;
        if (next >= recorded.size() ||
            recorded[next]->Name.compare(p->name(), Qt::CaseInsensitive) != 0)
            return false;
        ++next;
    }
    // Every recorded control must also have been met.
    return next == recorded.size();
}

} // namespace

void ComputeChanges(const Report &report, ElementList &out, ElementList &snapshot)
{
    // Computed for all bands before the loop below, because that loop erases snapshot entries this
    // check reads.
    QHash<const ReportBand *, bool> orderKept;
    for (const ReportBand *band : report.bands())
        orderKept.insert(band, generatedOrderKept(*band, snapshot));
    for (const ReportComponent *c : report.components()) {
        if (!isPlaced(c))
            continue;
        std::unique_ptr<TWBasicCtrl> element = CreateElement(ElementKindOfControl(c));
        if (!element)
            continue;
        const auto found = findElement(snapshot, c->name());
        if (found != snapshot.end()) {
            const auto *p = qobject_cast<const ReportPrintable *>(c);
            auto *recorded = dynamic_cast<TWPrintable *>(found->get());
            // When the band kept its generated order, the recorded place becomes the control's
            // current index. In the A, X, B, C example, B and C then compare at 2 and 3, so a
            // shift caused only by X is not a change. A band missing from the hash reads as false.
            if (p && recorded && orderKept.value(p->band()))
                recorded->ZOrder = int(p->band()->printables().indexOf(p));
            // Each matched snapshot entry is removed, so it is compared only once and the entries
            // left afterwards are components that are no longer placed.
            const bool same = (*found)->SameAs(c);
            snapshot.erase(found);
            if (same)
                continue;
        }
        // Changed and new components are both appended with their current state. out is appended
        // to, never cleared.
        element->GetFromControl(c);
        out.push_back(std::move(element));
    }
    // Name-only base elements mark removed components. ApplyChanges recognises them by their
    // BasicCtrl kind.
    for (const auto &gone : snapshot) {
        auto marker = std::make_unique<TWBasicCtrl>();
        marker->Name = gone->Name;
        out.push_back(std::move(marker));
    }
    // The snapshot has been used up; take a new one before computing changes again.
    snapshot.clear();
}

bool IsGeneratedName(const QString &name)
{
    // Matches the whole name, ignoring case. For example "H_Price", "Band3", "CntDLabel2",
    // "TitleLabel" and "Logo1" match, but "Label1" does not.
    static const QRegularExpression forms(
        QStringLiteral("^(?:(?:H|D|SUM|MIN|MAX|AVG|CNT|L|Graph)_.+|Band\\d+|Cnt[HD]Label\\d+|"
                       "(?:Logo|TitleLabel|DateTimeLabel|PageNum_FooterBand|Footer_FooterBand)"
                       "\\d*)$"),
        QRegularExpression::CaseInsensitiveOption);
    return forms.match(name).hasMatch();
}

ReplayNotes ApplyChanges(Report &report, ElementList &list, bool removeDeleted,
                         bool dropUnmatchedMarkers)
{
    ReplayNotes notes;
    // An index loop is used because entries are erased in place. Each erase continues without
    // advancing i.
    size_t i = 0;
    while (i < list.size()) {
        TWBasicCtrl &element = *list[i];
        const bool marker = ElementKindOf(&element) == ElementKind::BasicCtrl;
        ReportComponent *control = report.findComponent(element.Name);
        if (!control) {
            const auto *printable = dynamic_cast<const TWPrintable *>(&element);
            ReportBand *band = printable ? bandNamed(report, printable->ParentName) : nullptr;
            // A marker whose control is already gone is kept, or removed from the list when
            // dropUnmatchedMarkers is set.
            if (marker) {
                if (dropUnmatchedMarkers) {
                    list.erase(list.begin() + qsizetype(i));
                    continue;
                }
                ++i;
                continue;
            }
            // A missing control with a generated name, in a band that still exists, is not
            // recreated. It is only listed in notes.skipped and stays in the list.
            if (band && IsGeneratedName(element.Name)) {
                notes.skipped << element.Name;
                ++i;
                continue;
            }
            // An element that is not printable, or whose band is gone, cannot be recreated. It
            // leaves the list and is noted as dropped.
            if (!band) {
                notes.dropped << element.Name;
                list.erase(list.begin() + qsizetype(i));
                continue;
            }
            control = recreate(report, *printable, band);
            if (!control) {
                notes.dropped << element.Name;
                list.erase(list.begin() + qsizetype(i));
                continue;
            }
            ++i;
            continue;
        }
        // An existing control with a marker is destroyed only when removeDeleted is set. Otherwise
        // the element's state is applied to the control.
        if (marker) {
            if (removeDeleted)
                report.destroyComponent(control);
        } else {
            element.ApplyToControl(control);
        }
        ++i;
    }
    // A second pass after all creations and deletions: each printable with a live control in a
    // band is inserted again at its recorded ZOrder, in list order.
    for (const auto &element : list) {
        const auto *printable = dynamic_cast<const TWPrintable *>(element.get());
        if (!printable)
            continue;
        auto *control = qobject_cast<ReportPrintable *>(report.findComponent(element->Name));
        if (control && control->band())
            control->band()->insertPrintable(control, printable->ZOrder);
    }
    return notes;
}

void RevertElements(Report &report, ElementList &snapshot, const QStringList &names)
{
    for (const QString &name : names) {
        const auto found = findElement(snapshot, name);
        TWBasicCtrl *element = found != snapshot.end() ? found->get() : nullptr;
        ReportComponent *control = report.findComponent(name);
        // Restores the snapshot state and then reads it back, so the snapshot entry matches what
        // the control actually took.
        if (element && control) {
            element->ApplyToControl(control);
            element->GetFromControl(control);
        } else if (control) {
            report.destroyComponent(control);
        } else if (const auto *printable = dynamic_cast<const TWPrintable *>(element)) {
            RecreateControl(report, *printable);
        }
    }
}

ElementList CopyElements(const ElementList &list)
{
    ElementList copy;
    copy.reserve(list.size());
    // A deep copy through clone, so the copy owns its own elements.
    for (const auto &element : list)
        copy.push_back(element->clone());
    return copy;
}

QByteArray ElementListBytes(const ElementList &list)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The buffer writes straight into bytes, which holds the whole serialized list once
    // WriteElements returns.
    WriteElements(list, buffer);
    return bytes;
}

bool IsModified(const ElementList &computed, const QByteArray &heldAtOpen)
{
    // Any difference in the serialized bytes counts as a modification.
    return ElementListBytes(computed) != heldAtOpen;
}

} // namespace dorvane
