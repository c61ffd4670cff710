#pragma once

// Raises the soft limit on open files to the hard limit. A folder copy holds
// one descriptor per level of the tree, so the usual soft limit of 1024 would
// otherwise bound the depth of what can be copied.
void RaiseOpenFileLimit();
