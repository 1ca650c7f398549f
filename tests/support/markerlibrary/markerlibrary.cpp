// A shared library whose only deed is to leave a file when something loads
// it: the file $DORVANE_TEST_MARKER names.  Tests point outside input (a
// workspace naming a driver file) at it and look for the file.

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void leaveMarker()
{
    const char *path = std::getenv("DORVANE_TEST_MARKER");
    if (!path)
        return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

} // namespace
