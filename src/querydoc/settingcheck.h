#pragma once

#include <QString>

namespace dorvane::querydoc {

// The checks the settings' setters share.  Each throws ConvertError naming
// the setting, so a dialog or a loader that hands in a bad value gets the
// refusal as it is and the object keeps its old value.

// value must lie in first..last.
void checkRange(const char *setting, int value, int first, int last);
// text must take at most 255 bytes in the program's code page: the document
// stream keeps such strings as short strings and would otherwise cut them.
void checkShortText(const char *setting, const QString &text);
// text must take at most 65535 bytes: the stream's long strings.
void checkLongText(const char *setting, const QString &text);

} // namespace dorvane::querydoc
