#include "dataview/DataViewLogic.h"

#include "platform/core/Error.h"

namespace dataview {

void saveResult(const QString&, const QString&, const velmora::data::ResultSet&)
{
    throw velmora::Error("The workbook writer is not available in this build.");
}

} // namespace dataview
