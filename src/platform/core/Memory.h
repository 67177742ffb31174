#pragma once
// Memory the program has freed, given back to the system. The C library
// keeps freed blocks for reuse, so after a large result has gone (a reload
// of a year of readings frees the year before) the process would stay as
// large as it ever was; this returns the free pages at once (a few
// milliseconds for a heap of some hundred megabytes).

namespace velmora {

void releaseFreedMemory();

} // namespace velmora
