/*
 * Turns a captured exception into text, taken from what() for a std::exception and empty
 * otherwise, and shows it in the prompt service's error box.
 */
#include "platform/core/Guarded.h"

#include <QString>
#include <exception>

namespace velmora {

QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString();
    }
}

void reportFailure(std::exception_ptr failure)
{
    prompts().error(failureText(failure));
}

} // namespace velmora
