#pragma once

#include <QString>

namespace dorvane {

class Report;

// A report's layout as text, one line per band and one per control, for
// reading, comparing and exporting:
//
//   report NAME title "..." page 210x297 portrait margins L,T,R,B columns N gap G
//   band NAME TYPE height H [child X] [link X] [footer X] [expression "..."]
//        [reprint] [new-page] [new-column] [color $BBGGRR] [disabled] [tag T]
//        [hooks before,after]
//     CLASS NAME in BAND at LEFT,TOP size WIDTHxHEIGHT [font "FACE" SIZE [bold]]
//        [caption "..."] [data KIND] [text "..."] [field F] [expression "..."]
//        [mask "..."] [reset] [true "..." false "..."] [align right|center]
//        [to-band] [auto-size] [stretch] [color $BBGGRR] [disabled] [tag T]
//        [hooks print]
//       series TYPE field F [title "..."]
//
// Bands come in the report's band order with their controls in drawing
// order; controls the report owns outside any band come last under
// "unplaced".  Lengths are millimetres with up to three decimals; colours
// are $00BBGGRR values in hex (system colours with all eight digits); a colour shows only where it
// is painted (not on transparent controls).  Tags show as they are held (a number or a text). Hooks
// name the run-time handlers a band or control has.  The order of the words is fixed, so dumps
// compare as text.
QString dumpReport(const Report &report);

} // namespace dorvane
