#include "platform/core/Guarded.h"

#include <QString>
#include <exception>

namespace velmora {

void reportFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        prompts().error(QString::fromUtf8(e.what()));
    } catch (...) {
        prompts().error(QString());
    }
}

} // namespace velmora
