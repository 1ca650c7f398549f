#pragma once

namespace dorvane {

// What kind of database something is.  The numbers are the program's own
// and are stored in documents; several commands behave by kind.
enum DatabaseKind : int {
    dkOther = 0,
    dkStandard = 1, // directories of Paradox and dBASE tables
    dkMsAccess = 2,
    dkInterBase = 3,
    dkSybase = 4,
    dkOracle = 5,
    dkInformix = 6,
    dkAscii = 7,
    dkFoxPro = 8,
    dkSpreadsheet = 9, // a file kind only: no driver opens it
    dkMsSql = 11,
};

} // namespace dorvane
