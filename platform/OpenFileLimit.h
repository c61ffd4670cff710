#pragma once

#include <sys/resource.h>

// Raises the soft limit on open files to the hard limit for as long as it
// lives, then puts back the limit it found. A folder copy holds descriptors
// for every level of the tree, so the usual soft limit of 1024 would bound the
// depth of what can be copied; what the program starts (a web browser) gets
// the limit the user gave it.
class RaisedOpenFileLimit {
public:
    RaisedOpenFileLimit();
    ~RaisedOpenFileLimit();
    RaisedOpenFileLimit(const RaisedOpenFileLimit&) = delete;
    RaisedOpenFileLimit& operator=(const RaisedOpenFileLimit&) = delete;

private:
    struct rlimit m_found {};
    bool m_raised = false;
};

// How many more descriptors this process may open now: the soft limit less
// those open.
long FreeDescriptors();
