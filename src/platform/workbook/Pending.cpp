/*
 * Writers for the XLS, HTML and RTF formats that write nothing and fail each save through failSave
 * with the message "not available".
 */
#include "platform/workbook/Writers.h"
namespace velmora::workbook::detail {
void writeXls(const std::vector<Sheet>&, TempFile&, const QString& f) { failSave(f, QStringLiteral("not available")); }
void writeHtml(const std::vector<Sheet>&, TempFile&, const QString& f) { failSave(f, QStringLiteral("not available")); }
void writeRtf(const std::vector<Sheet>&, TempFile&, const QString& f) { failSave(f, QStringLiteral("not available")); }
}
