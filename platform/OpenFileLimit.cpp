/*
 * Raises the soft limit on open files to the hard limit for the life of a RaisedOpenFileLimit and
 * restores only what it raised. FreeDescriptors estimates how many more descriptors the process
 * may still open.
 */
#include "OpenFileLimit.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

RaisedOpenFileLimit::RaisedOpenFileLimit() {
    // Nothing is done when the limit cannot be read or already equals the hard limit. m_raised
    // then stays false, so the destructor restores nothing.
    if (::getrlimit(RLIMIT_NOFILE, &m_found) != 0 || m_found.rlim_cur == m_found.rlim_max)
        return;
    struct rlimit raised = m_found;
    raised.rlim_cur = raised.rlim_max;
    m_raised = ::setrlimit(RLIMIT_NOFILE, &raised) == 0;
}

RaisedOpenFileLimit::~RaisedOpenFileLimit() {
    if (m_raised)
        (void)::setrlimit(RLIMIT_NOFILE, &m_found);
}

long FreeDescriptors() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    long open = 0;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        // Names starting with '.' are the '.' and '..' entries; every other entry is one open
        // descriptor.
        while (const dirent* entry = ::readdir(fds))
            open += entry->d_name[0] != '.';
        ::closedir(fds);
        --open; // the listing's own
    } else {
        // No /proc: the lowest free descriptor is a fair guess of how many are open.
        const int probe = ::open("/", O_RDONLY | O_CLOEXEC);
        open = probe < 0 ? 0 : probe;
        if (probe >= 0)
            ::close(probe);
    }
    // An unlimited soft limit leaves nothing to subtract from, so a large fixed count is returned
    // whatever is open.
    if (limit.rlim_cur == RLIM_INFINITY)
        return 1L << 30;
    return static_cast<long>(limit.rlim_cur) - open;
}
