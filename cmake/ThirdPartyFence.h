// Forced into every source of the libraries above the platform floor (the
// rules in src/common, the site and the windows) by velmora_library, which
// fences every library whose FLOOR is not platform, and into the program.
//
// ODBC, QCustomPlot and libgsf belong each to one platform
// library (data, chart, workbook), which links it PRIVATE. Their headers all
// sit in /usr/include, where any source could include them; so their key
// names are poisoned here: including one of their headers, or naming one of
// these names, fails to compile ("attempt to use poisoned ..."). A platform
// library's own public headers must therefore not name them either (use a
// forward-declared implementation class of our own instead).
#pragma once

// ODBC (platform/data)
#pragma GCC poison SQLAllocHandle SQLFreeHandle SQLHSTMT SQLHDBC SQLHENV SQLExecDirectW SQLFetch
// QCustomPlot (platform/chart)
#pragma GCC poison QCustomPlot QCPGraph QCPAxis QCPLayer
// libgsf (platform/workbook)
#pragma GCC poison GsfOutput GsfOutfile gsf_output_write gsf_init
