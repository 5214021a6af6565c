#pragma once
// The files of one recording run. A run writes its raw file "Senvix_raw_<stamp>.csv" and, beside
// it in the same folder, more files named by the same stamp: "HR_<stamp>.csv",
// "HRV_<stamp>.csv" and whatever later versions add (a counts file, a sidecar, an export).
// Deleting a recording removes all of them, so the rule lives here, in one place.

#include <QString>
#include <QStringList>

namespace runFiles {

// The run's stamp (everything between "Senvix_raw_" and the extension, e.g. "20241024_065221"
// or "20241024_065221_2"); empty when the name is not a raw file name of a run.
QString runStamp(const QString& rawFileName);

// Paths of the regular files of the run that exist now, the raw file first: the raw file
// itself plus every file in its folder named "<PREFIX>_<stamp>.<ext>", where PREFIX is made of
// words of letters and digits joined by "_" (HR, HRV, Senvix_raw, Senvix_counts, ...). Files of
// another run (another stamp, or the same stamp with a further suffix) never match. A raw path
// whose name carries no stamp gives only that file.
QStringList filesOfRun(const QString& rawFilePath);

}  // namespace runFiles
