#pragma once

#include <QString>

// The data root, ending in '/': "C:/KESTROVA/ORBIS_VIEWER/" on Windows, "KESTROVA/ORBIS_VIEWER/" under
// the user's data folder elsewhere; ORBIS_VIEWER_DATA_ROOT, when set, replaces it everywhere. It lives
// down here because the file access class keeps its work file there; AppPaths::dataRoot hands it on.
QString dataRootPath();
