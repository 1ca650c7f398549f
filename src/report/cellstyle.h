#pragma once

#include "report/powers.h"

#include <QString>

class QIODevice;

namespace dorvane {

class ReportPrintable;

// The style of one report cell: a column's header, data or total cell, or a
// numbering cell.  The report factory gives it to the control it makes for
// the cell; an invisible cell gets no control at all.
//
// Stream: the frame, the art power, the gradient power, short strings
// DisplayFormat and EditFormat (in that order), bytes Transparent, Visible
// and UseMinHeight, float64 MinHeight.
class TCellStyle
{
public:
    TCellStyle();

    TOvFrame Frame;
    TArtPower ArtPower; // font "Arial", white background
    TGradPower GradPower;
    bool Transparent = false;
    QString EditFormat; // kept for the column; reports do not use it
    QString DisplayFormat;
    bool Visible = true;
    bool UseMinHeight = false;
    double MinHeight = 0; // millimetres

    void WriteToStream(QIODevice &stream) const;
    // All or nothing: a failed read leaves the style as it was.
    void ReadFromStream(int version, QIODevice &stream);

    // The look: frame, text look, gradient, Transparent and Visible.
    void AssignLook(const TCellStyle &other);
    // The look plus the formats and the minimum height.
    void Assign(const TCellStyle &other);

    // Gives a control of one of the element classes this style's look.  The
    // control's name, geometry, texts and bindings are reset on the way
    // (callers set them afterwards); a control of no element class is left
    // alone.
    void ApplyToPrintable(ReportPrintable *control) const;
    // Takes the look of a control into this style.
    void GetFromLabel(const ReportPrintable *label);
};

} // namespace dorvane
