#pragma once

// The message the program's error an action raises carries, for tests that
// check refusals word for word.

#include "common/errors.h"

#include <QString>
#include <functional>

namespace dorvane::test {

// The message f raises (empty when it raises none).
inline QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

} // namespace dorvane::test
