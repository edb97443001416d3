#include "LinkStats.h"

#include "platform/Streams.h"
#include "settings/Settings.h"

#include <sys/stat.h>

namespace kvelo {
namespace {

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

void RecordLinksAfterSave(const std::string& title) {
    Settings& s = AppSettings();
    if (s.LinksAdded <= 0 || !s.LinkStatsFile || !fileExists(s.LinkStatsFile->FileName())) return;
    const std::string key = title.substr(0, 100);
    // Another copy of the program may have counted in the meantime.
    s.LinkStatsFile->Reload();
    const int stored = s.LinkStatsFile->ReadInteger(s.TodayText, key, 0);
    try {
        s.LinkStatsFile->WriteInteger(s.TodayText, key, stored + s.LinksAdded);
    } catch (const EStreamError&) {
        // The statistics are a convenience; a read-only file only loses them.
    }
    s.LinksAdded = 0;
}

} // namespace kvelo
