#include "dataview/DataViewLogic.h"

#include "platform/workbook/Workbook.h"

namespace dataview {

void saveResult(const QString& fileName, const QString& sheetName, const velmora::data::ResultSet& result)
{
    // The result is read in place: it stays unchanged while the window saves.
    velmora::workbook::saveTable(fileName, sheetName, velmora::workbook::ResultSetTable(result));
}

} // namespace dataview
