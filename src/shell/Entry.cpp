/*
 * Wraps the program body so that no exception leaves the entry, turning each failure into prompts
 * instead.
 */
#include "shell/Entry.h"

#include "platform/core/Error.h"
#include "platform/core/Prompts.h"

namespace velmora::shell {

int runEntry(const std::function<void()>& body)
{
    try {
        body();
    } catch (const velmora::Error& e) {
        prompts().message(QStringLiteral("Error Catch1"));
        prompts().error(e.message());
    } catch (...) {
        prompts().message(QStringLiteral("Error Catch2"));
        // An empty text, because a foreign exception carries no message this code can read.
        prompts().error(QString());
    }
    return 0;
}

} // namespace velmora::shell
