#pragma once
// Event handlers throw freely; Qt must never see an exception cross a signal
// or an event. Each handler connection goes through guarded(): a failure shows
// the standard error box with its own message and the handler ends there.

#include "platform/core/Prompts.h"

#include <QString>

#include <exception>
#include <utility>

namespace velmora {

// A failure's own message (empty when it has none).
QString failureText(std::exception_ptr failure);

// Shows the standard error box with the failure's own message.
void reportFailure(std::exception_ptr failure);

// Runs f now; a failure is reported and swallowed. True when f completed.
template <class F>
bool runGuarded(F&& f)
{
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        reportFailure(std::current_exception());
        return false;
    }
}

// Wraps a handler for QObject::connect.
template <class F>
auto guarded(F f)
{
    return [f = std::move(f)](auto&&... args) mutable {
        runGuarded([&] { f(std::forward<decltype(args)>(args)...); });
    };
}

} // namespace velmora
