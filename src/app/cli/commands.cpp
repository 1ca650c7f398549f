#include "command.h"

namespace dorvane::cli {

const std::vector<Command> &commands()
{
    static const std::vector<Command> list = {};
    return list;
}

} // namespace dorvane::cli
