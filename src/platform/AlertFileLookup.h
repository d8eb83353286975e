// Where an alert sound or clip named by the user is found on disk.
#pragma once

#include <QString>

// A bare file name (no folder part, such as the default "EMail1.wav") is looked for in the
// program's data folders only (next to the executable, the per-user and system data folders, the
// install's share/vantro): never in the working folder, where whoever chose the folder the
// program was started in would choose the file it plays. A name with a folder part is taken as
// it is, relative to the working folder. The absolute path of an existing file; empty when there
// is none.
QString locateAlertFile(const QString &fileName);
