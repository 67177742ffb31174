#pragma once
// What the program's entry does with anything that escapes start-up or the
// message loop: our own failures show "Error Catch1" and then the standard
// error box with their message; anything else shows "Error Catch2" and then
// the standard error box with no message. The entry ends with 0 either way.

#include <functional>

namespace velmora::shell {

int runEntry(const std::function<void()>& body);

} // namespace velmora::shell
